/*
 * Drives the duplicate finder page end to end with real files: a scanner searches a scoped home
 * folder, the view shows the groups, simulated clicks change the selection, and a fixture folder
 * stands in for the Trash. The scanner owns the groups and the selection, so tests act through the
 * page and then check both the scanner's state and the page's labels. Files must be laid out
 * before the page opens, because showing it starts the search. Replies to alerts are likewise set
 * up before the click that raises them. The last test skips the disk and feeds synthetic groups
 * straight to the scanner to time the list.
 */
#include "engines/duplicate_scanner.h"
#include "platform/formatters.h"
#include "theme/theme_manager.h"
#include "views/duplicates/duplicate_finder_view.h"
#include "views/duplicates/duplicate_group_section.h"
#include "views/duplicates/duplicate_selection.h"

#include "bundle_fixtures.h"
#include "gate.h"
#include "named_alerts.h"
#include "sparse_files.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

using platform::Path;
using namespace testing_support;

namespace {

constexpr int64_t kMiB = 1'048'576;

// Sets access and modification time to the same whole second, so the keep-oldest and keep-newest
// checks don't depend on when the fixture was written. A failed ASSERT returns from this helper
// only; the calling test carries on.
void setModificationTime(const Path& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A Trash that holds every move until released, then moves into a fixture folder.
class GateTrash : public platform::Trash {
 public:
  explicit GateTrash(Path bin) : inner_(std::move(bin)) {}
  bool trashItem(const platform::ListedItem& item) override {
    // Blocks the calling thread here while the gate is closed, before anything has moved, so a
    // test can look at the page in the middle of a trash.
    gate_.pass();
    return inner_.trashItem(item);
  }
  void close() { gate_.close(); }
  void release() { gate_.open(); }
  bool reached() { return gate_.reached(); }

 private:
  FolderTrash inner_;
  // Starts open, so tests that never call close() run their moves straight through.
  Gate gate_{Gate::Open};
};

class DuplicatePageTest : public ::testing::Test {
 protected:
  // The members already exist when this body runs. The scanner is built later, from env, so a test
  // may still replace a service in env until it calls openPage().
  DuplicatePageTest() {
    env.fileManager = files;
    env.trash = trash;
    env.scriptRunner = std::make_shared<InertScriptRunner>();
  }
  // Runs before the members are destroyed, so a move still held at the gate, for example after a
  // failed ASSERT, is let go before the scanner goes away.
  ~DuplicatePageTest() override { trash->release(); }

  // Two copies of 2 MiB (Downloads, Documents), three of 1 MiB (Desktop, Pictures, Documents).
  void layOutFixture() {
    pairOld = home.tree().fileOfSize("Downloads/movie.bin", 2 * kMiB, 'm');
    pairNew = home.tree().fileOfSize("Documents/movie copy.bin", 2 * kMiB, 'm');
    tripleA = home.tree().fileOfSize("Desktop/photo.raw", kMiB, 'p');
    tripleB = home.tree().fileOfSize("Pictures/photo.raw", kMiB, 'p');
    tripleC = home.tree().fileOfSize("Documents/photo (1).raw", kMiB, 'p');
    // The dates rise within each set, so keeping the oldest or the newest has a known result. The
    // last two copies of the triple share a date on purpose, to exercise the tie.
    setModificationTime(pairOld, 1'000'000'000);
    setModificationTime(pairNew, 1'100'000'000);
    setModificationTime(tripleA, 1'200'000'000);
    setModificationTime(tripleB, 1'300'000'000);
    setModificationTime(tripleC, 1'300'000'000);
  }

  // Showing the page starts the search, and the wait ends when the scanner reports it finished.
  // Call it after the fixture files and any replaced services are in place.
  void openPage() {
    scanner = std::make_unique<DuplicateScanner>(env);
    page = std::make_unique<DuplicateFinderView>(scanner.get(), &theme);
    page->resize(1100, 720);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
  }

  DuplicateGroupList* list() const { return page->groupList(); }
  DuplicateRowModel* rows() const { return list()->rowModel(); }
  // Clicks through the viewport like a user would. The row is scrolled into view first, because
  // the check box rectangle depends on the scroll position and a click outside the viewport would
  // miss it. The ASSERT stops a click on a copy the list doesn't hold.
  void clickCheckBox(int group, int file) {
    const int row = rows()->rowOf(group, file);
    ASSERT_GE(row, 0);
    list()->scrollTo(rows()->index(row));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->checkBoxRect(row).center());
  }
  // Reads the scanner's own groups, not the painted row, so it shows whether a click got all the
  // way through. Both indexes must exist: a negative one would turn into a huge size_t.
  bool selected(int group, int file) const {
    return scanner->duplicateGroups()[size_t(group)].files()[size_t(file)].isSelected();
  }
  // Pass a null result when no closing alert is expected, as after Cancel. Both replies are
  // registered before the click so they are ready when the alerts open, and a non-empty title is
  // the sign that an alert was seen.
  void trashThroughAlerts(AlertSeen* confirmation, AlertSeen* result, const QString& answer = QStringLiteral("Move to Trash")) {
    answerAlertNamed(QStringLiteral("trashConfirmation"), answer, confirmation);
    if (result) answerAlertNamed(QStringLiteral("trashResult"), QStringLiteral("OK"), result);
    page->trashButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !confirmation->title.isEmpty(); }));
    if (result) {
      ASSERT_TRUE(waitUntil([&] { return !result->title.isEmpty(); }));
    }
    spin(std::chrono::milliseconds(20));
  }

  // Declaration order matters: the initializers of trash and env below read bin and home, so those
  // two must come first.
  ScopedHome home;
  FixtureTree bin;
  std::shared_ptr<StuckFileManager> files = std::make_shared<StuckFileManager>();
  std::shared_ptr<GateTrash> trash = std::make_shared<GateTrash>(bin.path("trash"));
  Environment env = Environment::withHome(home.home());
  std::unique_ptr<DuplicateScanner> scanner;
  ThemeManager theme;
  // Holds plain pointers to the scanner and the theme, so it is declared after both and destroyed
  // before them.
  std::unique_ptr<DuplicateFinderView> page;
  Path pairOld, pairNew, tripleA, tripleB, tripleC;
};

// Synthetic groups (no files behind them) for the list's own behaviour and timing.
std::vector<DuplicateGroup> syntheticGroups(int count, int copies) {
  std::vector<DuplicateGroup> groups;
  groups.reserve(size_t(count));
  // Sizes fall as g grows: with 5000 groups the first has files of 5000 MiB and the last of 1 MiB.
  // Each further copy is dated an hour later and all but copy 0 are selected, so copy 0 is the
  // oldest and the kept one.
  for (int g = 0; g < count; ++g) {
    std::vector<DuplicateFileItem> files;
    for (int f = 0; f < copies; ++f) {
      const std::string name = "file-" + std::to_string(g) + "-" + std::to_string(f) + ".bin";
      const std::string path = "/home/user/Documents/folder " + std::to_string(f) + "/" + name;
      files.emplace_back(path, name, path, int64_t(count - g) * kMiB,
                         QDateTime::fromSecsSinceEpoch(1'600'000'000 + f * 3600), f != 0);
    }
    groups.emplace_back(int64_t(count - g) * kMiB, std::move(files));
  }
  return groups;
}

}  // namespace

TEST_F(DuplicatePageTest, AppearingScansTheDefaultFoldersOnlyWithNothingToShow) {
  layOutFixture();
  scanner = std::make_unique<DuplicateScanner>(env);
  int scans = 0;
  // Connected before the page exists so the first start is counted. Only changes to scanning add
  // one; the end of a search adds nothing.
  QObject::connect(scanner.get(), &DuplicateScanner::isScanningChanged, [&] { scans += scanner->isScanning() ? 1 : 0; });
  page = std::make_unique<DuplicateFinderView>(scanner.get(), &theme);
  page->show();
  EXPECT_EQ(scans, 1);
  // Checked right after show() with no wait in between, so the search must have begun inside
  // show() itself.
  EXPECT_EQ(page->content(), DuplicateFinderView::Content::scanning);
  EXPECT_FALSE(page->scanButton()->isEnabled());
  EXPECT_EQ(page->findChild<QLabel*>("statusText")->text(), scanner->statusMessage());
  DuplicateFinderView second(scanner.get(), &theme);  // shown while the search runs
  second.show();
  EXPECT_EQ(scans, 1);
  ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
  EXPECT_EQ(page->content(), DuplicateFinderView::Content::results);
  EXPECT_TRUE(page->scanButton()->isEnabled());
  DuplicateFinderView third(scanner.get(), &theme);  // groups from an earlier search
  third.show();
  EXPECT_EQ(scans, 1);
}

TEST_F(DuplicatePageTest, ToolbarFollowsEveryToggleWithoutResettingTheList) {
  layOutFixture();
  openPage();
  ASSERT_EQ(scanner->duplicateGroups().size(), 2u);
  // Largest waste first: the 1 MiB triple (2 MiB wasted) ties the 2 MiB pair; both preselected.
  const int64_t preselected = duplicate_selection::totalWastedBytes(scanner->duplicateGroups());
  // Two spare copies of 1 MiB plus one spare copy of 2 MiB make 4 MiB.
  EXPECT_EQ(preselected, 4 * kMiB);
  EXPECT_EQ(page->setsLabel()->text(), "2 Duplicate Sets");
  EXPECT_EQ(page->wastedLabel()->text(), "Selected wasted space: " + platform::formatFileBytes(4 * kMiB));
  EXPECT_EQ(page->trashButton()->text(), "Trash Selected (" + platform::formatFileBytes(4 * kMiB) + ")");
  EXPECT_TRUE(page->trashButton()->isEnabled());

  // Both spies cover the rest of the test: toggles must arrive as dataChanged, and the reset count
  // must still be zero at the end.
  QSignalSpy resets(rows(), &QAbstractItemModel::modelReset);
  QSignalSpy changes(rows(), &QAbstractItemModel::dataChanged);
  // Both sets waste 2 MiB, so their order isn't relied on; the triple is found by its number of
  // copies.
  const int triple = scanner->duplicateGroups()[0].files().size() == 3 ? 0 : 1;
  const int pair = 1 - triple;

  clickCheckBox(pair, 0);  // the only kept copy: refused, nothing announced
  EXPECT_FALSE(selected(pair, 0));
  EXPECT_EQ(changes.count(), 0);
  clickCheckBox(pair, 1);  // uncheck: applied
  EXPECT_FALSE(selected(pair, 1));
  EXPECT_EQ(changes.count(), 1);
  // Only the two spare copies of the triple are still selected, 2 x 1 MiB.
  EXPECT_EQ(page->wastedLabel()->text(), "Selected wasted space: " + platform::formatFileBytes(2 * kMiB));
  clickCheckBox(pair, 0);  // now another copy stays kept
  EXPECT_TRUE(selected(pair, 0));
  // These three clicks clear every remaining selection, which must also disable the button.
  clickCheckBox(triple, 1);
  clickCheckBox(triple, 2);
  clickCheckBox(pair, 0);
  EXPECT_EQ(page->wastedLabel()->text(), "Selected wasted space: " + platform::formatFileBytes(0));
  EXPECT_EQ(page->trashButton()->text(), "Trash Selected (" + platform::formatFileBytes(0) + ")");
  EXPECT_FALSE(page->trashButton()->isEnabled());

  page->keepOldestButton()->click();
  for (int file = 0; file < 3; ++file) EXPECT_EQ(selected(triple, file), file != 0);
  page->keepNewestButton()->click();  // two copies share the latest date: the first of them stays
  EXPECT_EQ((std::vector<bool>{selected(triple, 0), selected(triple, 1), selected(triple, 2)}),
            (std::vector<bool>{true, false, true}));
  // The newer copy of the pair is at index 1, so keeping the newest selects index 0.
  EXPECT_EQ((std::vector<bool>{selected(pair, 0), selected(pair, 1)}), (std::vector<bool>{true, false}));
  EXPECT_EQ(resets.count(), 0);
  EXPECT_TRUE(std::filesystem::exists(pairOld));  // selection only: nothing moved
}

// A toggle carries a position and the id of the copy expected there, and takes effect only when
// both match. Otherwise a request made against an older list could change the wrong file.
TEST_F(DuplicatePageTest, StaleRequestsChangeNothing) {
  layOutFixture();
  openPage();
  int notices = 0;
  QObject::connect(scanner.get(), &DuplicateScanner::duplicateGroupsChanged, [&] { ++notices; });
  const QUuid first = scanner->duplicateGroups()[0].files()[1].id();
  // With two sets of at most three copies, group 5, file 9 and group -1 are all out of range,
  // although the id itself is real.
  page->toggleFile(5, 0, false, first);
  page->toggleFile(0, 9, false, first);
  page->toggleFile(-1, 0, false, first);
  page->toggleFile(1, 1, false, first);  // a position that holds another copy now
  EXPECT_EQ(notices, 0);
  // The same id at its true position is accepted, with exactly one notice.
  page->toggleFile(0, 1, false, first);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(selected(0, 1));
}

TEST_F(DuplicatePageTest, TrashReportsTheMovesAndTheLastGroupLeavesTheEmptyState) {
  layOutFixture();
  openPage();
  AlertSeen cancel;
  // Cancel must leave the files and the scanner untouched, so no result alert is awaited.
  trashThroughAlerts(&cancel, nullptr, QStringLiteral("Cancel"));
  EXPECT_EQ(cancel.title, "Trash Selected Duplicates?");
  EXPECT_EQ(cancel.buttons, (QStringList{"Cancel", "Move to Trash"}));
  EXPECT_FALSE(scanner->isTrashPending());
  EXPECT_TRUE(std::filesystem::exists(pairNew));

  AlertSeen confirmation, result;
  int scans = 0;
  // Connected after the opening search has ended, so any count here would come from the trash.
  QObject::connect(scanner.get(), &DuplicateScanner::isScanningChanged, [&] { scans += scanner->isScanning() ? 1 : 0; });
  trashThroughAlerts(&confirmation, &result);
  EXPECT_EQ(result.title, "Duplicate File Hunter");
  EXPECT_EQ(result.buttons, QStringList{"OK"});
  EXPECT_EQ(result.informativeText, page->trashResultMessage());
  // Two copies of the triple and one of the pair move: 3 files, 2 x 1 MiB + 2 MiB = 4 MiB. One
  // copy remains of each set, so neither is a duplicate set any more and the page turns empty.
  EXPECT_EQ(result.informativeText,
            "Successfully moved 3 duplicate files (" + platform::formatFileBytes(4 * kMiB) + ") to Trash.");
  EXPECT_EQ(result.icon, QMessageBox::Information);
  EXPECT_FALSE(std::filesystem::exists(pairNew));
  EXPECT_TRUE(std::filesystem::exists(pairOld));
  EXPECT_TRUE(std::filesystem::exists(tripleA));
  EXPECT_EQ(page->content(), DuplicateFinderView::Content::empty);
  EXPECT_EQ(page->findChild<QLabel*>("emptyTitle")->text(), "No Duplicates Found");
  EXPECT_EQ(scans, 0);  // no search after a trash
}

TEST_F(DuplicatePageTest, CopiesThatCannotMoveAreCountedAndStayUnselected) {
  layOutFixture();
  // Every fallback refuses the newer copy of the pair, and the Trash does too.
  env.trash = std::make_shared<FolderTrash>(bin.path("refusing"));
  std::static_pointer_cast<FolderTrash>(env.trash)->refusePath = [this](const Path& p) { return p == pairNew; };
  files->addStuck(pairNew);
  openPage();
  AlertSeen confirmation, result;
  trashThroughAlerts(&confirmation, &result);
  // Three copies were selected and the 2 MiB one is refused, which leaves 2 x 1 MiB moved. The
  // triple shrinks to a single copy and drops out of the list.
  EXPECT_EQ(result.informativeText, "Moved 2 duplicate files (" + platform::formatFileBytes(2 * kMiB) +
                                        ") to Trash. 1 file could not be moved.");
  EXPECT_EQ(result.icon, QMessageBox::Warning);
  ASSERT_EQ(scanner->duplicateGroups().size(), 1u);  // the pair stays, both copies unselected
  EXPECT_FALSE(selected(0, 0));
  EXPECT_FALSE(selected(0, 1));
  EXPECT_EQ(page->content(), DuplicateFinderView::Content::results);
  EXPECT_EQ(page->setsLabel()->text(), "1 Duplicate Set");
  EXPECT_FALSE(page->trashButton()->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(pairNew));
}

TEST_F(DuplicatePageTest, TrashButtonWaitsForAPendingTrashAndALeftPageHearsNothing) {
  layOutFixture();
  openPage();
  // Must be closed before the click, or the moves could finish before the checks below run.
  trash->close();
  answerAlertNamed(QStringLiteral("trashConfirmation"), QStringLiteral("Move to Trash"));
  page->trashButton()->click();
  // Waits until a move is really standing at the gate, so the pending state is observed during the
  // work.
  ASSERT_TRUE(waitUntil([&] { return trash->reached(); }));
  EXPECT_TRUE(scanner->isTrashPending());
  EXPECT_FALSE(page->trashButton()->isEnabled());
  page->confirmTrash();  // asked again meanwhile: nothing is raised or queued
  EXPECT_FALSE(anyAlertOpen());

  // The section is left and shown again while the scanner works: the new page knows too.
  page.reset();
  // This page didn't exist when the trash began, so it has to take the pending state from the
  // scanner when it is built or shown.
  page = std::make_unique<DuplicateFinderView>(scanner.get(), &theme);
  page->show();
  EXPECT_FALSE(page->trashButton()->isEnabled());
  page.reset();  // and left again before the trash ends

  trash->release();
  ASSERT_TRUE(waitUntil([&] { return !scanner->isTrashPending(); }));
  // Gives a late alert time to appear; checking at once could pass too early.
  spin(std::chrono::milliseconds(50));
  EXPECT_FALSE(anyAlertOpen());
  EXPECT_FALSE(std::filesystem::exists(pairNew));
  // The scanner updates its groups by itself, with no page listening.
  EXPECT_TRUE(scanner->duplicateGroups().empty());
}

TEST_F(DuplicatePageTest, RevealShowsTheCopyAndHeadersCountEveryCopy) {
  layOutFixture();
  auto workspace = std::make_shared<RecordingWorkspace>();
  platform::setWorkspace(workspace);
  openPage();
  const int row = rows()->rowOf(0, 1);
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->revealRect(row).center());
  // The workspace is global, so it is put back right after the click, before any check can fail.
  platform::setWorkspace(nullptr);
  EXPECT_EQ(workspace->revealed, std::vector<Path>{scanner->duplicateGroups()[0].files()[1].url()});
  EXPECT_TRUE(selected(0, 1));  // revealing changes no selection

  // File index -1 asks for the header row of the group.
  const int header = rows()->rowOf(0, -1);
  EXPECT_EQ(rows()->data(rows()->index(header), Qt::DisplayRole).toString(),
            "Each file: " + scanner->duplicateGroups()[0].formattedSize());
  const auto g = DuplicateGroupSection::geometry(list()->visualRect(rows()->index(header)), *rows(), header);
  EXPECT_FALSE(g.headerCount.isEmpty());
  EXPECT_EQ(duplicate_selection::copiesText(scanner->duplicateGroups()[0].files().size()),
            QString::number(scanner->duplicateGroups()[0].files().size()) + " copies");
}

TEST_F(DuplicatePageTest, RevealActsOncePerGestureAndEachClickOfACheckBoxCounts) {
  layOutFixture();
  ScopedWorkspace workspace;
  openPage();
  const int triple = scanner->duplicateGroups()[0].files().size() == 3 ? 0 : 1;
  // The second row only supplies another place for the pointer, and its copy must keep its
  // selection in every case.
  const int row = rows()->rowOf(triple, 1), other = rows()->rowOf(triple, 2);
  enum Target { reveal, checkBox };
  const struct {
    Target target;
    Gesture gesture;
    int acts;  // reveals, or toggles of the pressed copy
  } cases[] = {
      {reveal, Gesture::click, 1},   {reveal, Gesture::doubleClick, 1},   {reveal, Gesture::releasedElsewhere, 0},
      {checkBox, Gesture::click, 1}, {checkBox, Gesture::doubleClick, 2}, {checkBox, Gesture::releasedElsewhere, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target == reveal ? "reveal " : "check box ") + gestureName(c.gesture));
    const auto rectOf = [&](int at) { return c.target == reveal ? list()->revealRect(at) : list()->checkBoxRect(at); };
    workspace->revealed.clear();
    // Taken anew for each case because the selection carries over: copy 1 starts selected, the
    // click clears it, and the double click toggles it twice, back to cleared. Copy 0 stays kept
    // throughout, so no toggle is refused for being the last kept copy.
    const bool wasSelected = selected(triple, 1), otherWasSelected = selected(triple, 2);
    perform(c.gesture, list()->viewport(), rectOf(row).center(), rectOf(other).center());
    if (c.target == reveal) {
      // Expects the same path repeated acts times, which is an empty list when acts is 0.
      EXPECT_EQ(workspace->revealed,
                std::vector<Path>(size_t(c.acts), scanner->duplicateGroups()[size_t(triple)].files()[1].url()));
      EXPECT_EQ(selected(triple, 1), wasSelected);
    } else {
      EXPECT_TRUE(workspace->revealed.empty());
      EXPECT_EQ(selected(triple, 1), c.acts % 2 ? !wasSelected : wasSelected);
    }
    EXPECT_EQ(selected(triple, 2), otherWasSelected);
  }
}

TEST_F(DuplicatePageTest, ANewScanShowsItsListFromTheTop) {
  // The extra g bytes keep the sizes apart. With equal sizes the zero-filled files would all match
  // and form one set of 32 copies.
  for (int g = 0; g < 16; ++g)  // sixteen pairs of zero-filled copies, each pair its own size
    for (const char* folder : {"Downloads", "Documents"})
      sparseFile(home.home() / folder / ("copy" + std::to_string(g) + ".bin"), kMiB + g);
  openPage();
  ASSERT_EQ(scanner->duplicateGroups().size(), 16u);
  QScrollBar* bar = list()->verticalScrollBar();
  // Without room to scroll, the final check for position 0 would pass without proving anything.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  page->scanButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
  ASSERT_EQ(scanner->duplicateGroups().size(), 16u);
  QApplication::processEvents();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(list()->indexAt(QPoint(4, 4)).row(), 0);  // the largest set's header is the top row
}

// Not a pass/fail measure: prints how long the page takes with 5,000 groups.
TEST_F(DuplicatePageTest, FiveThousandGroupsOpenScrollAndToggle) {
  scanner = std::make_unique<DuplicateScanner>(env);
  // Set before the page is shown: groups that are already there keep it from starting a search.
  scanner->setDuplicateGroups(syntheticGroups(5000, 3));
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

  const auto openStart = clock::now();
  page = std::make_unique<DuplicateFinderView>(scanner.get(), &theme);
  page->resize(1100, 720);
  page->show();
  // Painting and pending events are part of the measured time, so the figure covers a page that is
  // really drawn.
  page->repaint();
  QApplication::processEvents();
  const double openMs = ms(clock::now() - openStart);
  // One header and three copies for each group: 5000 x 4 rows.
  ASSERT_EQ(rows()->rowCount(), 20000);

  QScrollBar* bar = list()->verticalScrollBar();
  const int steps = 100;
  const auto scrollStart = clock::now();
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the maximum. The int product
    // stays in range while the maximum is below about 21 million.
    bar->setValue(bar->maximum() * i / steps);
    list()->viewport()->repaint();
  }
  const double scrollMs = ms(clock::now() - scrollStart) / steps;
  EXPECT_EQ(bar->value(), bar->maximum());

  // The last group is already near the view after the scrolling above, and it has the most rows
  // before it.
  const int lastGroup = 4999;
  const auto toggleStart = clock::now();
  clickCheckBox(lastGroup, 1);
  list()->viewport()->repaint();
  const double toggleMs = ms(clock::now() - toggleStart);
  EXPECT_FALSE(selected(lastGroup, 1));

  const auto keepStart = clock::now();
  page->keepNewestButton()->click();
  list()->viewport()->repaint();
  const double keepMs = ms(clock::now() - keepStart);
  // Copy 2 has the latest date, so it is kept and copy 1 is selected again.
  EXPECT_TRUE(selected(lastGroup, 1));
  EXPECT_FALSE(selected(lastGroup, 2));
  EXPECT_EQ(bar->value(), bar->maximum());  // the scroll position stays

  std::printf("[ timing ] 5000 groups / 20000 rows: open %.1f ms, scroll step %.2f ms, toggle %.2f ms, "
              "keep newest %.1f ms\n",
              openMs, scrollMs, toggleMs, keepMs);
}
