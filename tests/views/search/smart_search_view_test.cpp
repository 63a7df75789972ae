/*
 * Drives the search page as a user would, over temporary folder trees: showing it starts a walk,
 * waitUntil lets the walk end, and then clicks and filter changes are checked against the page,
 * its list model and the recorded Trash or file manager requests. The fixture owns the trees, the
 * Trash substitute, the theme and the page. Button positions come from the list's layout, so the
 * rows must be laid out before a click. Gated file managers hold a walk at a chosen folder to test
 * what happens while it runs, and the last tests use the system's Trash and the filter bar alone.
 */
#include "views/search/smart_search_view.h"

#include "engines/large_file_search.h"
#include "platform/trash.h"
#include "sparse_files.h"
#include "test_support.h"
#include "theme/theme_manager.h"
#include "ui_test_support.h"
#include "views/search/search_filter_bar.h"
#include "views/search/search_result_row.h"
#include "views/search/search_results_list.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>

using search_rules::ContentState;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::sparseFile;
using testing_support::waitUntil;

namespace {

// The smallest size the search reports, itself included: the first file made by addFiles has
// exactly this size and is counted.
constexpr int64_t kFloor = large_file_search::kLargeFileThreshold;

// A fixture home with a Trash substitute, and the page over it.
class SearchPageTest : public ::testing::Test {
 protected:
  // The substitute puts its files under `bin`, a tree apart from the searched home.
  void SetUp() override { trash = std::make_shared<FolderTrash>(bin.root()); }
  void TearDown() override {
    // The page goes first, which stops a walk still under way. The wait then keeps that walk from
    // reaching into the next test, where the number of running walks is compared with exact
    // values.
    page.reset();
    EXPECT_TRUE(waitUntil([] { return large_file_search::runningCount() == 0; }));
  }

  // Files of the given count in Downloads, sizes rising from the floor (so the list is largest first).
  void addFiles(int count, const std::string& folder = "Downloads") {
    // With 201 files, file200.bin is the largest and takes row 0, while file0.bin comes last. No
    // two sizes are equal, so the order is fixed.
    for (int i = 0; i < count; ++i)
      sparseFile(home.path(folder + "/file" + std::to_string(i) + ".bin"), kFloor + i);
  }

  // Returns while the walk may still be running. Without a target the home itself is searched;
  // `files` lets a test put a gate in the walk's way.
  SmartSearchView& open(std::optional<platform::Path> target = std::nullopt,
                        std::shared_ptr<platform::FileManager> files = nullptr) {
    page = std::make_unique<SmartSearchView>(&theme, target ? target : std::optional(home.root()),
                                             testing_support::fixtureEnvironment(home.root(), trash, files));
    page->resize(1000, 720);
    // Showing the page is what starts the search; no test needs to call startSearch for the first
    // one.
    page->show();
    return *page;
  }

  SmartSearchView& openAndWait() {
    open();
    EXPECT_TRUE(waitUntil([&] { return !page->isSearching(); }));
    // Item views put their layout off to the event loop. Doing it now gives the rows and their
    // buttons real rectangles to click.
    list()->doItemsLayout();
    return *page;
  }

  // Both pointers belong to the current page and must not be kept across page.reset() or another
  // open().
  SearchResultsList* list() const { return page->content()->list(); }
  SearchResultsModel* rows() const { return list()->rowModel(); }

  void click(const QRect& rect) {
    // An empty rectangle would send the click to a meaningless point. The ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
  }

  FixtureTree home;
  FixtureTree bin;
  std::shared_ptr<FolderTrash> trash;
  ThemeManager theme;
  // Declared last so that it is destroyed first: the page holds a pointer to `theme`.
  std::unique_ptr<SmartSearchView> page;
};

}  // namespace

TEST_F(SearchPageTest, ShowingThePageSearchesOnceAndShowsTheResults) {
  addFiles(3);
  sparseFile(home.path("Documents/report.pdf"), 2 * kFloor);
  open();
  // The first showing starts the walk at once.
  EXPECT_TRUE(page->isSearching());
  // While the walk runs the page shows progress and the drive button is off; both are undone when
  // it ends.
  EXPECT_EQ(page->content()->state(), ContentState::progress);
  EXPECT_EQ(page->content()->statusLabel()->text(), QStringLiteral("Scanning directories for large files..."));
  EXPECT_FALSE(page->scanDriveButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  EXPECT_TRUE(page->scanDriveButton()->isEnabled());
  EXPECT_EQ(page->statusText(), QStringLiteral("Scan finished: found 4 large files"));
  EXPECT_EQ(page->content()->state(), ContentState::results);
  ASSERT_EQ(page->results().size(), 4u);
  // At twice the floor the report outweighs the three Downloads files, which exceed the floor by 2
  // bytes at most, so it comes first.
  EXPECT_EQ(page->results()[0].name(), "report.pdf");
  EXPECT_EQ(page->content()->countLabel()->text(), QStringLiteral("Showing 4 files"));
  EXPECT_EQ(rows()->rowCount(), 4);
  // A fresh page: "All Sizes" chosen, the menu reads "All Categories".
  EXPECT_TRUE(page->filterBar()->sizeChips()[0]->isChecked());
  for (size_t i = 1; i < page->filterBar()->sizeChips().size(); ++i)
    EXPECT_FALSE(page->filterBar()->sizeChips()[i]->isChecked());
  EXPECT_EQ(page->filterBar()->categoryButton()->text(), QStringLiteral("All Categories"));
  // Hiding and showing the same page again starts nothing.
  page->hide();
  page->show();
  EXPECT_FALSE(page->isSearching());
}

TEST_F(SearchPageTest, ASearchThatFindsNothingShowsTheEmptyStateAndItsButtonSearchesAgain) {
  open();
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  EXPECT_EQ(page->content()->state(), ContentState::empty);
  EXPECT_EQ(page->statusText(), QStringLiteral("Scan finished: found 0 large files"));
  // The file appears after the first search ended, so only a new walk can find it.
  addFiles(1);
  QTest::mouseClick(page->content()->scanHomeButton(), Qt::LeftButton);
  EXPECT_TRUE(page->isSearching());
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  EXPECT_EQ(page->content()->state(), ContentState::results);
  EXPECT_EQ(page->results().size(), 1u);
}

TEST_F(SearchPageTest, ShowAllAppearsBeyondTwoHundredAndLiftsTheLimitToTheFilteredCount) {
  addFiles(350);
  openAndWait();
  EXPECT_EQ(page->content()->countLabel()->text(), QStringLiteral("Showing 350 files"));
  EXPECT_EQ(rows()->resultCount(), 200);
  // Rows 0 to 199 are results and row 200 is the Show All row, which names the full filtered count
  // and not the number of hidden rows.
  ASSERT_EQ(rows()->showAllCount(), std::optional<int>(350));
  EXPECT_EQ(rows()->data(rows()->index(200), Qt::DisplayRole).toString(), QStringLiteral("Show All (350 Files)"));
  // The row lies far below the visible part, and a click on the viewport reaches it only once it
  // is scrolled into view.
  list()->scrollToBottom();
  click(list()->showAllButtonRect());
  EXPECT_EQ(page->maxDisplayCount(), 350);
  EXPECT_EQ(rows()->resultCount(), 350);
  EXPECT_FALSE(rows()->showAllCount());
  // A narrower filter and a new search keep the raised limit.
  page->searchField()->setText(QStringLiteral("file1"));
  // "file1" passes 111 files (file1, file10 to file19, file100 to file199). The limit stays at 350
  // and does not sink to that count.
  EXPECT_EQ(page->maxDisplayCount(), 350);
  page->searchField()->setText(QString());
  page->startSearch();
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  EXPECT_EQ(page->maxDisplayCount(), 350);
  EXPECT_EQ(rows()->resultCount(), 350);
}

// The limit itself still fits: the extra row begins at 201 results, as the next test shows.
TEST_F(SearchPageTest, ExactlyTwoHundredHaveNoShowAllRow) {
  addFiles(200);
  openAndWait();
  EXPECT_EQ(rows()->resultCount(), 200);
  EXPECT_EQ(rows()->rowCount(), 200);
  EXPECT_FALSE(rows()->showAllCount());
}

TEST_F(SearchPageTest, TrashingAShownRowOfTwoHundredAndOneBringsTheLastIntoView) {
  addFiles(201);
  openAndWait();
  ASSERT_EQ(rows()->resultCount(), 200);
  ASSERT_TRUE(rows()->showAllCount());
  // Copies, not references: the click removes the first result from the page's vector and shifts
  // the others.
  const SearchResultItem first = page->results()[0];
  const SearchResultItem last = page->results()[200];
  click(list()->trashButtonRect(0));
  ASSERT_EQ(trash->calls, std::vector<platform::Path>{first.url()});
  EXPECT_FALSE(std::filesystem::exists(first.url()));
  EXPECT_EQ(page->results().size(), 200u);
  EXPECT_EQ(rows()->resultCount(), 200);
  EXPECT_FALSE(rows()->showAllCount());
  // The result at index 200 has moved up to 199. With 200 left nothing is hidden any more, so Show
  // All goes as well.
  EXPECT_EQ(rows()->itemAt(199)->id(), last.id());
  EXPECT_EQ(page->content()->countLabel()->text(), QStringLiteral("Showing 200 files"));
}

TEST_F(SearchPageTest, ARefusedTrashChangesNothingAndTrashingTheLastShowsTheEmptyState) {
  addFiles(2);
  openAndWait();
  const QString total = page->content()->totalLabel()->text();
  trash->refuse = true;
  click(list()->trashButtonRect(1));
  // The refused request is recorded too. The row, the results and the total stay as they were,
  // because a result leaves the page only after the Trash took its file.
  EXPECT_EQ(trash->calls.size(), 1u);
  EXPECT_EQ(page->results().size(), 2u);
  EXPECT_EQ(rows()->resultCount(), 2);
  EXPECT_EQ(page->content()->totalLabel()->text(), total);
  trash->refuse = false;
  click(list()->trashButtonRect(1));
  EXPECT_EQ(page->results().size(), 1u);
  // The first result is still at row 0 after row 1 went. Removing it empties the results
  // themselves, which gives the empty state; a filter that passes nothing does not.
  click(list()->trashButtonRect(0));
  EXPECT_TRUE(page->results().empty());
  EXPECT_EQ(page->content()->state(), ContentState::empty);
}

TEST_F(SearchPageTest, FiltersNarrowTheListAndZeroPassingStillShowsTheResultsState) {
  sparseFile(home.path("Videos/holiday.mp4"), 3 * kFloor);
  sparseFile(home.path("Documents/Quarterly report.pdf"), 2 * kFloor);
  sparseFile(home.path("Downloads/disk.iso"), kFloor);
  openAndWait();
  SearchFilterBar* bar = page->filterBar();

  page->searchField()->setText(QStringLiteral(" Report "));
  EXPECT_EQ(rows()->resultCount(), 1);
  EXPECT_EQ(rows()->itemAt(0)->name(), "Quarterly report.pdf");
  page->searchField()->setText(QStringLiteral("   "));
  EXPECT_EQ(rows()->resultCount(), 3);
  // Blanks filter nothing, yet the field has text in it, so its clear button is shown.
  EXPECT_FALSE(page->searchField()->clearButton()->isHidden());
  QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
  EXPECT_EQ(page->searchQuery(), QString());
  EXPECT_TRUE(page->searchField()->clearButton()->isHidden());

  // "> 100 MB": no file here is that large, yet the results state stays, with 0 and Zero KB.
  QTest::mouseClick(bar->sizeChips()[1], Qt::LeftButton);
  // 100 times 1'048'576 bytes.
  EXPECT_EQ(page->selectedSizeFilter(), 104'857'600);
  EXPECT_TRUE(bar->sizeChips()[1]->isChecked());
  EXPECT_FALSE(bar->sizeChips()[0]->isChecked());
  QTest::mouseClick(bar->sizeChips()[1], Qt::LeftButton);  // pressed again: still chosen
  EXPECT_TRUE(bar->sizeChips()[1]->isChecked());
  EXPECT_EQ(page->content()->state(), ContentState::results);
  EXPECT_EQ(page->content()->countLabel()->text(), QStringLiteral("Showing 0 files"));
  EXPECT_EQ(page->content()->totalLabel()->text(), QStringLiteral("Total: Zero KB"));
  EXPECT_EQ(rows()->rowCount(), 0);
  // Back to "All Sizes" before the category checks, since the filters add up and would leave no
  // video to show.
  QTest::mouseClick(bar->sizeChips()[0], Qt::LeftButton);

  // The category menu: its items in order, the label following the choice.
  QStringList titles;
  for (QAction* action : bar->categoryMenu()->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"All Categories", "Developer", "Applications", "Videos", "Images", "Audio",
                                 "Documents", "Archives", "System Data", "Other"}));
  // The index follows the titles above: 0 is "All Categories", 3 is "Videos", 8 is "System Data".
  bar->categoryMenu()->actions()[3]->trigger();
  EXPECT_EQ(page->selectedCategory(), FileCategory::video);
  EXPECT_EQ(bar->categoryButton()->text(), QStringLiteral("Videos"));
  EXPECT_EQ(rows()->resultCount(), 1);
  bar->categoryMenu()->actions()[8]->trigger();  // "System Data": the walk never gives it
  EXPECT_EQ(page->content()->state(), ContentState::results);
  EXPECT_EQ(rows()->resultCount(), 0);
  bar->categoryMenu()->actions()[0]->trigger();
  // "All Categories" is the absence of a category and not a value of its own.
  EXPECT_FALSE(page->selectedCategory());
  EXPECT_EQ(bar->categoryButton()->text(), QStringLiteral("All Categories"));
  EXPECT_EQ(rows()->resultCount(), 3);
  EXPECT_EQ(page->results().size(), 3u);  // filters never change the results
}

TEST_F(SearchPageTest, RevealHandsTheStoredPathToTheFileManager) {
  addFiles(1);
  auto workspace = std::make_shared<testing_support::RecordingWorkspace>();
  // The workspace is shared by the whole program, so the recorder is installed for this test and
  // taken out again after the click.
  platform::setWorkspace(workspace);
  openAndWait();
  const platform::Path path = page->results()[0].url();
  std::filesystem::remove(path);  // gone since the search: the request is still made
  click(list()->revealButtonRect(0));
  platform::setWorkspace(nullptr);
  EXPECT_EQ(workspace->revealed, std::vector<platform::Path>{path});
  EXPECT_TRUE(trash->calls.empty());
}

TEST_F(SearchPageTest, EachGestureOnARowButtonActsAtMostOnceOnThePressedResult) {
  using testing_support::Gesture;
  testing_support::ScopedWorkspace workspace;
  // Two of the cases trash a file, so six files leave four for the later ones. Each case needs
  // rows 0 and 1.
  addFiles(6);
  openAndWait();
  enum Button { reveal, trashButton };
  const struct {
    Button button;
    Gesture gesture;
    bool acts;
  } cases[] = {
      {trashButton, Gesture::click, true},
      {trashButton, Gesture::doubleClick, true},
      {trashButton, Gesture::releasedElsewhere, false},
      {reveal, Gesture::click, true},
      {reveal, Gesture::doubleClick, true},
      {reveal, Gesture::releasedElsewhere, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button == reveal ? "reveal " : "trash ") + testing_support::gestureName(c.gesture));
    // An earlier case may have removed a row; the rectangles must match the present rows.
    list()->doItemsLayout();
    ASSERT_GE(rows()->resultCount(), 3);
    // Copied before the gesture, because afterwards row 0 may hold the next result.
    const platform::Path pressed = rows()->itemAt(0)->url();
    const auto rectOf = [&](int row) {
      return c.button == reveal ? list()->revealButtonRect(row) : list()->trashButtonRect(row);
    };
    trash->calls.clear();
    workspace->revealed.clear();
    // The second point is the same button one row down, where the mouse is let go in the
    // releasedElsewhere cases. In a double click on Trash the next result moves under the pointer
    // after the first click, and it must stay.
    testing_support::perform(c.gesture, list()->viewport(), rectOf(0).center(), rectOf(1).center());
    const std::vector<platform::Path> expected = c.acts ? std::vector{pressed} : std::vector<platform::Path>{};
    EXPECT_EQ(c.button == reveal ? workspace->revealed : trash->calls, expected);
    // The other button's recorder must stay empty, so a press never triggers the neighbouring
    // action.
    EXPECT_TRUE((c.button == reveal ? trash->calls : workspace->revealed).empty());
  }
}

TEST_F(SearchPageTest, AnotherTargetIsWalkedAlone) {
  addFiles(2);
  FixtureTree other;
  // Three levels down, so the walk has to descend. The two files in the home must not turn up in
  // the count of one.
  const platform::Path inside = sparseFile(other.path("deep/down/big.dmg"), kFloor);
  open(other.root());
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  ASSERT_EQ(page->results().size(), 1u);
  EXPECT_EQ(page->results()[0].url(), inside);
  // A new target takes effect with the next search.
  page->setTargetFolder(home.root());
  page->startSearch();
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  // The new search replaces the earlier results: two files from the home and not three in all.
  EXPECT_EQ(page->results().size(), 2u);
}

TEST_F(SearchPageTest, ASecondStartWhileOneRunsIsIgnored) {
  addFiles(1);
  auto gate = std::make_shared<testing_support::GateFileManager>(home.path("Downloads"));
  // Bound to this scope, so that a failed ASSERT does not leave the walk held while TearDown waits
  // for it to end.
  testing_support::GateRelease release{gate};
  open(std::nullopt, gate);
  ASSERT_TRUE(page->isSearching());
  EXPECT_EQ(large_file_search::runningCount(), 1);
  page->startSearch();
  // The button is off during a search, so the click tests one way in and the direct startSearch
  // call the other.
  QTest::mouseClick(page->scanDriveButton(), Qt::LeftButton);
  EXPECT_EQ(large_file_search::runningCount(), 1);
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return !page->isSearching(); }));
  EXPECT_EQ(page->results().size(), 1u);
}

// A gate that also records which paths were tested for existence.
class RecordingGate : public testing_support::GateFileManager {
 public:
  using GateFileManager::GateFileManager;
  // Both overloads are recorded, so it makes no difference which one the walk calls. The path is
  // noted before the base is asked, as that call may block at the gate.
  bool fileExists(const platform::Path& path) const override {
    record(path);
    return GateFileManager::fileExists(path);
  }
  bool fileExists(const platform::Path& path, bool* isDirectory) const override {
    record(path);
    return GateFileManager::fileExists(path, isDirectory);
  }
  bool asked(const platform::Path& path) const {
    // Called from the test while the walk is held in another thread, hence the lock.
    std::lock_guard lock(mutex_);
    return std::find(asked_.begin(), asked_.end(), path) != asked_.end();
  }

 private:
  void record(const platform::Path& path) const {
    // The lock ends with this function, before the base class is entered. Held across a call that
    // waits at the gate, it would block asked() and with it the test.
    std::lock_guard lock(mutex_);
    asked_.push_back(path);
  }
  // Mutable because the overridden functions are const and still have to record.
  mutable std::mutex mutex_;
  mutable std::vector<platform::Path> asked_;
};

TEST_F(SearchPageTest, APageDeletedMidWalkStopsItAndReceivesNothing) {
  addFiles(1);
  sparseFile(home.path("Documents/later.bin"), kFloor);
  auto gate = std::make_shared<RecordingGate>(home.path("Downloads"));
  testing_support::GateRelease release{gate};
  open(std::nullopt, gate);
  ASSERT_TRUE(page->isSearching());
  // Becomes null when the page is destroyed, which proves that reset() deletes it at once and does
  // not put it off.
  QPointer<SmartSearchView> watch(page.get());
  bool finished = false;
  QObject::connect(page.get(), &SmartSearchView::searchFinished, [&] { finished = true; });
  ASSERT_TRUE(waitUntil([&] { return gate->asked(home.path("Downloads")); }));  // held at the gate
  // The walk is still held here and the gate opens only afterwards, so a destructor that waited
  // for the walk would hang.
  page.reset();
  EXPECT_TRUE(watch.isNull());
  gate->release();
  EXPECT_TRUE(waitUntil([] { return large_file_search::runningCount() == 0; }));
  // Gives the event loop time to deliver anything still queued; without it a late signal would go
  // unnoticed.
  testing_support::spin(std::chrono::milliseconds(30));
  EXPECT_FALSE(finished);
  // The walk stopped where it was held: the roots after Downloads were never looked at.
  EXPECT_FALSE(gate->asked(home.path("Documents")));
}

namespace {
// True when some pixel of the rectangle has exactly the colour.
bool holdsColour(const QImage& image, const QRect& rect, const QColor& colour) {
  // QRect's bottom() and right() are the last row and column inside it, hence <=. An empty
  // rectangle runs no iteration and gives false. The rectangle must lie within the image.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
  return false;
}
}  // namespace

TEST_F(SearchPageTest, AThemeChangeRecoloursTheSizesTheTotalAndTheChosenChip) {
  addFiles(1);
  openAndWait();
  // Two themes in turn on the same page, so the second has to replace colours already painted with
  // the first.
  for (AppTheme chosen : {AppTheme::forest, AppTheme::aurora}) {
    theme.setCurrentThemeName(app_theme::rawValue(chosen));
    const QColor secondaryAccent = app_theme::secondaryAccent(chosen);
    EXPECT_EQ(page->content()->totalLabel()->palette().color(QPalette::WindowText), secondaryAccent);
    const QImage rowsImage = list()->viewport()->grab().toImage();
    const SearchResultsModel::Texts& texts = rows()->textsAt(0);
    // The area of the size text comes from the row's own geometry function, fed with the same
    // texts, and is widened to whole pixels. One exact pixel is enough, as the edges of letters
    // are blended with the background.
    const QRect size = SearchResultRow::geometry(QRectF(list()->visualRect(rows()->index(0))), texts.size, texts.date)
                           .size.toAlignedRect();
    EXPECT_TRUE(holdsColour(rowsImage, size, secondaryAccent)) << app_theme::rawValue(chosen).toStdString();
    // The first chip is the chosen one, because nothing has changed the size filter of this page.
    const QImage chip = page->filterBar()->sizeChips()[0]->grab().toImage();
    EXPECT_TRUE(holdsColour(chip, chip.rect(), app_theme::accent(chosen))) << app_theme::rawValue(chosen).toStdString();
  }
}

// The Trash button with the system's Trash, after the found file's folder changed: a folder swapped
// for a link to another one, or for another folder, each holding a file of the same name. The
// other file stays where it is and the row stays listed.
TEST(SearchTrashAfterASwap, OnlyTheFileTheSearchFoundGoes) {
  enum class Swap { none, linkToAnotherFolder, anotherFolder };
  // The run without a swap is the control: it shows that the same click does trash the file when
  // the folder is unchanged.
  for (const Swap swap : {Swap::linkToAnotherFolder, Swap::anotherFolder, Swap::none}) {
    SCOPED_TRACE(static_cast<int>(swap));
    testing_support::ScopedHome scoped;
    FixtureTree& home = scoped.tree();
    const platform::Path found = sparseFile(home.path("Documents/big/huge.bin"), kFloor);
    // The three files differ by one byte each (floor, +1, +2), so a size tells which file lies at
    // a path. This one is large enough to be found, but the search is expected to give a single
    // result.
    const platform::Path other = sparseFile(home.path("elsewhere/huge.bin"), kFloor + 1);
    ThemeManager theme;
    SmartSearchView page(
        &theme, home.root(),
        testing_support::fixtureEnvironment(home.root(), std::make_shared<platform::FreedesktopTrash>()));
    page.resize(1000, 720);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.isSearching(); }));
    ASSERT_EQ(page.results().size(), 1u);
    SearchResultsList* list = page.content()->list();
    list->doItemsLayout();
    if (swap != Swap::none) {
      // The found file still exists under big-old, but its stored path now leads to another file
      // or folder entry.
      std::filesystem::rename(home.path("Documents/big"), home.path("Documents/big-old"));
      if (swap == Swap::linkToAnotherFolder) {
        std::filesystem::create_directory_symlink(home.path("elsewhere"), home.path("Documents/big"));
      } else {
        std::filesystem::create_directory(home.path("Documents/big"));
        sparseFile(home.path("Documents/big/huge.bin"), kFloor + 2);
      }
    }
    const QRect button = list->trashButtonRect(0);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    // The home's Trash in the freedesktop layout keeps the trashed files in its `files` folder
    // under their own names.
    const platform::Path trashed = home.path(".local/share/Trash/files/huge.bin");
    if (swap == Swap::none) {
      EXPECT_FALSE(std::filesystem::exists(found));
      EXPECT_TRUE(std::filesystem::exists(trashed));
      EXPECT_TRUE(page.results().empty());
    } else {
      EXPECT_FALSE(std::filesystem::exists(trashed));
      // A refused request leaves the row listed, as with the substitute Trash.
      EXPECT_EQ(page.results().size(), 1u);
      EXPECT_EQ(std::filesystem::file_size(other), static_cast<uintmax_t>(kFloor + 1));
      if (swap == Swap::anotherFolder) {
        EXPECT_EQ(std::filesystem::file_size(home.path("Documents/big/huge.bin")), static_cast<uintmax_t>(kFloor + 2));
      }
    }
    page.hide();
  }
  // The pages are gone by now; no walk may outlive the test.
  EXPECT_TRUE(waitUntil([] { return large_file_search::runningCount() == 0; }));
}

// The chosen size chip is set bolder without growing: choosing one moves no other chip.
TEST(SearchFilterBar, ChoosingASizeMovesNoChip) {
  ThemeManager themes;
  SearchFilterBar bar(&themes);
  bar.resize(900, 40);
  bar.show();
  const auto geometries = [&] {
    // Lets a pending layout pass take place, or the rectangles read would still be those from
    // before the change.
    QApplication::processEvents();
    std::vector<QRect> rects;
    for (const ui::PillButton* chip : bar.sizeChips()) rects.push_back(chip->geometry());
    return rects;
  };
  // Taken before any call to showChoice, so each choice is compared with the untouched bar and not
  // just with the one before it.
  const std::vector<QRect> first = geometries();
  const auto& options = search_rules::sizeOptions();
  for (const auto& option : options) {
    bar.showChoice(option.threshold, std::nullopt);
    EXPECT_EQ(geometries(), first) << option.threshold;
  }
}
