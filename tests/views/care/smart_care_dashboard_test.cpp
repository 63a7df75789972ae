/*
 * Drives the Smart Clean dashboard and its manifest sheet over the engine of a fixture home
 * folder, comparing labels, scores and badges with the engine's figures and with the files left on
 * disk. The first showing starts a scan, the scan fills the summary, the Smart Clean button opens
 * the sheet over that summary, and Execute hands the ticked categories to the engine. Scans and
 * cleans end asynchronously, so the tests check the state right after a click and then wait for
 * the engine. Rows and cards are addressed by index: 0 developer junk, 1 orphaned residue, 2
 * caches, 3 logs, 4 Trash.
 */
#include "views/care/smart_clean_dashboard_view.h"

#include "care_test_support.h"
#include "platform/formatters.h"
#include "theme/app_theme.h"
#include "views/care/care_rules.h"
#include "views/care/care_widgets.h"
#include "views/care/dry_run_manifest_sheet.h"
#include "views/care/score_ring.h"
#include "views/care/smart_care_panels.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

using care_testing::CareHome;
using care_testing::click;
using care_testing::kMiB;
using testing_support::spin;
using testing_support::waitUntil;

namespace {

// Each test gets a home of its own and a page that is built but still hidden. Fakes, files and
// counters can therefore be put in place before the first showing starts a scan.
class DashboardTest : public ::testing::Test {
 protected:
  // The cache folder is a constructor argument because home is a member and exists before SetUp
  // runs; a derived fixture can still choose another folder this way. The default keeps the class
  // constructible without arguments, as TEST_F needs.
  explicit DashboardTest(const std::string& cacheHome = "home/.cache") : home(cacheHome) {}
  void SetUp() override {
    home.theme.setCurrentThemeName("Obsidian Dark");
    page = std::make_unique<SmartCleanDashboardView>(home.engine.get(), &home.theme);
    page->resize(1000, 800);
  }
  // A sheet left open by a test is dismissed while its page still exists, then the page goes
  // before the home it points into. Both scanners are waited for, as a test may end with either of
  // them still at work.
  void TearDown() override {
    if (DryRunManifestSheetView* sheet = page->manifestSheet()) sheet->reject();
    page.reset();
    waitUntil([&] { return !home.junk->isScanning() && !home.apps->isScanning(); });
  }

  // show() must have started the engine's scan by the time it returns; without that check the wait
  // could pass on an engine that had not begun.
  void showAndScan() {
    page->show();
    ASSERT_TRUE(home.engine->isScanning());
    ASSERT_TRUE(waitUntil([&] { return !home.engine->isScanning(); }));
  }
  // Returns what the page holds after the click, which is null if no sheet was opened, so callers
  // assert on it.
  DryRunManifestSheetView* openManifest() {
    click(page->smartCleanButton());
    return page->manifestSheet();
  }
  // Counts the scans and cleans that the engine starts.
  void countStarts() {
    // The signal is sent for both changes of the flag, and the test of isScanning() leaves the
    // starts. Tests that call this after showAndScan() do not count the initial scan.
    QObject::connect(home.engine.get(), &SmartCleanEngine::isScanningChanged, [this] {
      if (home.engine->isScanning()) ++scans;
    });
    // Same pattern for cleans. A click on a disabled Execute button must leave this counter alone,
    // which several tests rely on.
    QObject::connect(home.engine.get(), &SmartCleanEngine::isCleaningChanged, [this] {
      if (home.engine->isCleaning()) ++cleans;
    });
  }

  // Declared before the page so that it outlives it; the page is given pointers to the engine and
  // the theme in here.
  CareHome home;
  std::unique_ptr<SmartCleanDashboardView> page;
  int scans = 0;
  int cleans = 0;
};

// The cache home at ~/Library/Caches ($XDG_CACHE_HOME may name it): its folders are user caches and
// orphaned residue at once.
class LibraryCachesDashboardTest : public DashboardTest {
 protected:
  // Puts the cache home inside Library, so that one folder is found by more than one category.
  LibraryCachesDashboardTest() : DashboardTest("home/Library/Caches") {}
};

}  // namespace

TEST_F(DashboardTest, TheFirstShowingOfAFreshEngineStartsOneScanAndLaterShowingsNone) {
  // Connected before show(), since the scan to be counted starts inside that call.
  countStarts();
  page->show();
  EXPECT_EQ(scans, 1);
  page->hide();
  page->show();  // while the first scan runs
  EXPECT_EQ(scans, 1);
  // Waits for the engine's record of a finished first scan, which is what later showings have to
  // respect.
  ASSERT_TRUE(waitUntil([&] { return home.engine->hasScannedInitial(); }));
  page->hide();
  page->show();
  // A second page over the same engine shows that the memory of the first scan lies with the
  // engine and not with the page.
  SmartCleanDashboardView again(home.engine.get(), &home.theme);  // the section chosen anew
  again.show();
  // Gives the event loop time to run, so that a scan started with a delay would be counted too.
  spin(std::chrono::milliseconds(30));
  EXPECT_EQ(scans, 1);
  EXPECT_FALSE(home.engine->isScanning());
}

TEST_F(DashboardTest, TheHeroCardFollowsTheEnginesPhases) {
  // Before the first scan: all zero.
  EXPECT_EQ(page->conditionLabel()->text(), "System Condition: Optimal");
  // This text and the ones around it come from a summary without any bytes, before a scan has run;
  // the page has not even been shown.
  EXPECT_EQ(page->descriptionLabel()->text(), "Your computer is currently running lean and optimized.");
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (Zero KB)");
  EXPECT_FALSE(page->smartCleanButton()->isEnabled());
  // isHidden() asks for the badge's own flag. isVisible() would be false here in any case, because
  // the page around the badge is not shown yet.
  EXPECT_FALSE(page->savedBadge()->isHidden());
  EXPECT_EQ(page->savedBadge()->text(), "System Clean");
  EXPECT_EQ(page->scoreRing()->scoreText(), "98%");
  EXPECT_EQ(page->scanAgainButton()->property("symbolName").toString(), "sparkles");

  page->show();  // starts the scan
  EXPECT_FALSE(page->scanAgainButton()->isEnabled());
  EXPECT_EQ(page->scanAgainButton()->property("symbolName").toString(), "arrow.triangle.2.circlepath");
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isScanning(); }));

  // A reference into the engine, so the expected texts below are formed from the same figures the
  // page is showing.
  const SmartCleanSummary& summary = home.engine->summary();
  // Requires bytes in all five categories; with one of them at zero, the checks on its card would
  // say little.
  ASSERT_GT(summary.logBytes, 0);
  ASSERT_GT(summary.trashBytes, 0);
  ASSERT_GT(summary.orphanedResidueBytes, 0);
  ASSERT_GT(summary.systemCacheBytes, 0);
  ASSERT_GT(summary.developerJunkBytes, 0);
  EXPECT_TRUE(page->scanAgainButton()->isEnabled());
  EXPECT_EQ(page->scanAgainButton()->property("symbolName").toString(), "sparkles");
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (" + summary.formattedTotal() + ")");
  EXPECT_TRUE(page->smartCleanButton()->isEnabled());
  EXPECT_TRUE(page->savedBadge()->isHidden());
  EXPECT_EQ(page->descriptionLabel()->text(),
            "You can reclaim " + summary.formattedTotal() + " of safe-to-delete caches, leftovers, and logs.");
  // The expected verdict comes from the shared rule and the engine's score, so the test does not
  // fix a score that depends on the machine's disk.
  EXPECT_EQ(page->conditionLabel()->text(), care::conditionText(home.engine->healthScore(), 1));
  EXPECT_EQ(page->scoreRing()->scoreText(), QString::number(home.engine->healthScore()) + "%");

  // The breakdown's byte cards read the summary; the sixth shows no count.
  EXPECT_EQ(page->breakdown()->card(3)->sizeText(), platform::formatFileBytes(summary.logBytes));
  EXPECT_EQ(page->breakdown()->card(3)->sizeColor(), QColor(Qt::white));
  EXPECT_EQ(page->breakdown()->card(4)->sizeText(), platform::formatFileBytes(summary.trashBytes));
  EXPECT_TRUE(page->breakdown()->card(5)->sizeText().isEmpty());

  // During a rescan the button stays enabled and opens the manifest over the last summary.
  home.engine->runSmartScan();
  // The rescan has just begun and the last summary still stands, which is why the sheet can
  // already show a total.
  EXPECT_TRUE(page->smartCleanButton()->isEnabled());
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->calculatedSelectedBytes(), summary.totalReclaimableBytes());
}

TEST_F(DashboardTest, TheHeroTextColumnKeepsItsSpacingCentredBesideTheRing) {
  showAndScan();
  // The page's first width, a narrower one and a wider one, because the description wraps and its
  // height changes with the width.
  for (int width : {1000, 800, 1600}) {
    SCOPED_TRACE(width);
    page->resize(width, 800);
    // Lets the layout take in the new size before any geometry is read.
    QApplication::processEvents();
    // Maps a widget's rectangle into page coordinates. The widgets may have different parents, so
    // their own positions could not be compared.
    auto rect = [&](QWidget* widget) { return QRect(widget->mapTo(page.get(), QPoint(0, 0)), widget->size()); };
    // The verdict label and the Parameters button share a row; their union is that row's extent.
    const QRect condition = rect(page->conditionLabel()).united(rect(page->parametersButton()));
    const QRect description = rect(page->descriptionLabel());
    const QRect button = rect(page->smartCleanButton());
    const QRect ring = rect(page->scoreRing());
    // Each row at its own height, not stretched to the ring's.
    EXPECT_EQ(condition.height(),
              std::max(page->conditionLabel()->sizeHint().height(), page->parametersButton()->sizeHint().height()));
    // A wrapped label has no single right height, so the expected one is asked for at the width it
    // really got.
    EXPECT_EQ(description.height(), page->descriptionLabel()->heightForWidth(description.width()));
    EXPECT_EQ(button.height(), page->smartCleanButton()->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a row with top 100
    // and height 20 has its bottom at 119, and a description starting at 128 gives 128 - 119 - 1 =
    // 8.
    EXPECT_EQ(description.top() - condition.bottom() - 1, 8);
    EXPECT_EQ(button.top() - description.bottom() - 1, 8 + 4);  // the clean row's own inset
    EXPECT_LT(button.bottom() - condition.top(), ring.height());
    // The text column's middle has to meet the ring's middle. The tolerance of 1.5 absorbs halves
    // lost when odd heights are centred on whole pixels.
    EXPECT_NEAR((condition.top() + button.bottom()) / 2.0, ring.center().y(), 1.5);
  }
}

TEST_F(DashboardTest, TheParametersButtonShowsAndHidesThePanelAnimated) {
  showAndScan();
  // The container changes its height around the panel, so a height of 0 is how the closed state
  // shows.
  care::RevealContainer* reveal = page->parametersReveal();
  EXPECT_FALSE(page->isShowingParametersInfo());
  EXPECT_EQ(reveal->height(), 0);

  click(page->parametersButton());
  // The flag flips within the click while the panel has barely begun to open; the progress below
  // 1.0 tells an animation from a jump.
  EXPECT_TRUE(page->isShowingParametersInfo());
  EXPECT_TRUE(reveal->isAnimating());
  EXPECT_EQ(reveal->durationMs(), 200);
  EXPECT_LT(reveal->progress(), 1.0);  // it grows over the animation, not at once
  // The limit of 1000 ms is five times the animation's 200, which leaves room on a slow machine.
  ASSERT_TRUE(waitUntil([&] { return !reveal->isAnimating(); }, std::chrono::milliseconds(1000)));
  EXPECT_EQ(reveal->progress(), 1.0);
  EXPECT_GT(reveal->height(), 24);
  EXPECT_EQ(page->parametersButton()->text(), "Parameters");

  ParametersPanel* panel = page->parametersPanel();
  // The panel repeats the engine's figures: the total out of 100, the clutter part out of 60 and
  // the disk part out of 25.
  EXPECT_EQ(panel->scoreText(), "Score: " + QString::number(home.engine->healthScore()) + "/100");
  EXPECT_EQ(panel->tile(0)->tile().score, QString::number(home.engine->clutterScore()) + "/60");
  EXPECT_EQ(panel->tile(0)->tile().detail, home.engine->summary().formattedTotal() + " Clutter");
  EXPECT_EQ(panel->tile(1)->tile().score, QString::number(home.engine->diskScore()) + "/25");

  click(page->parametersButton());
  EXPECT_FALSE(page->isShowingParametersInfo());
  EXPECT_TRUE(reveal->isAnimating());
  // Just after the closing click the progress is still above 0, so the panel also shrinks
  // gradually.
  EXPECT_GT(reveal->progress(), 0.0);
  ASSERT_TRUE(waitUntil([&] { return !reveal->isAnimating(); }, std::chrono::milliseconds(1000)));
  EXPECT_EQ(reveal->progress(), 0.0);
  EXPECT_EQ(page->parametersButton()->text(), "Parameters");
}

TEST_F(DashboardTest, ExecuteCleansOnceWithTheTickedCategoriesAndAnUntickedTrashSurvives) {
  showAndScan();
  // Connected after the first scan, so both counters describe what Execute sets off.
  countStarts();
  // A copy on purpose: the clean changes the engine's summary, and the figures from before it are
  // needed for the checks at the end.
  const SmartCleanSummary summary = home.engine->summary();
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(page->isShowingDryRunManifest());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->size(), QSize(580, 600));
  EXPECT_EQ(sheet->calculatedSelectedBytes(), summary.totalReclaimableBytes());
  EXPECT_EQ(sheet->executeButton()->text(), "Execute Cleanup (" + summary.formattedTotal() + ")");

  // Untick the Trash: the total and the label follow at once.
  click(sheet->row(4)->checkBox());
  EXPECT_FALSE(sheet->row(4)->isChecked());
  // Plain subtraction is exact because no other row counts the Trash bytes in this home. With
  // overlapping categories it would not be, as the shared cache test further down shows.
  const int64_t withoutTrash = summary.totalReclaimableBytes() - summary.trashBytes;
  EXPECT_EQ(sheet->calculatedSelectedBytes(), withoutTrash);
  EXPECT_EQ(sheet->totalLabel()->text(), platform::formatFileBytes(withoutTrash));
  EXPECT_EQ(sheet->executeButton()->text(), "Execute Cleanup (" + platform::formatFileBytes(withoutTrash) + ")");

  // The click returns with the clean under way, so the disabled buttons and "Cleaning..." can be
  // checked before the first wait.
  click(sheet->executeButton());
  EXPECT_FALSE(page->isShowingDryRunManifest());
  EXPECT_TRUE(home.engine->isCleaning());
  EXPECT_EQ(page->smartCleanButton()->text(), "Cleaning...");
  EXPECT_FALSE(page->smartCleanButton()->isEnabled());
  EXPECT_FALSE(page->scanAgainButton()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  // The flag for the sheet falls at once, but the sheet object goes later, once the event loop has
  // run.
  ASSERT_TRUE(waitUntil([&] { return page->manifestSheet() == nullptr; }));
  EXPECT_EQ(cleans, 1);

  EXPECT_TRUE(home.exists(".local/share/Trash/files/old.bin"));  // unticked: left alone
  // The record beside the trashed file has to survive as well, since a restore depends on it.
  EXPECT_TRUE(home.exists(".local/share/Trash/info/old.bin.trashinfo"));
  EXPECT_FALSE(home.exists("Library/Logs/app.log"));
  EXPECT_FALSE(home.exists(".cache/bigcache"));
  EXPECT_FALSE(home.exists("Library/Developer/Xcode/DerivedData"));
  EXPECT_FALSE(home.exists("Library/Application Support/DeadApp"));
  // node_modules starts deselected in the scanner, so ticking developer junk in the sheet does not
  // take it.
  EXPECT_TRUE(home.exists("Projects/site/node_modules"));
  // Freed bytes, badge and sheet must agree: what was promised without the Trash is what was
  // removed.
  EXPECT_EQ(home.engine->cleanedBytesLastRun(), withoutTrash);
  EXPECT_FALSE(page->savedBadge()->isHidden());
  EXPECT_EQ(page->savedBadge()->text(), "Saved " + platform::formatFileBytes(withoutTrash));
  // The Trash left alone is still there to reclaim.
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (" + platform::formatFileBytes(summary.trashBytes) + ")");
  EXPECT_TRUE(page->smartCleanButton()->isEnabled());
  EXPECT_EQ(page->breakdown()->card(4)->sizeText(), platform::formatFileBytes(summary.trashBytes));
  EXPECT_EQ(page->breakdown()->card(3)->sizeText(), "Zero KB");
}

// The banner promises an undoable clean only while the ticked rows take nothing from the Trash.
TEST_F(DashboardTest, TheSafetyBannerSaysWhenTrashItemsGoForGood) {
  showAndScan();
  // With an empty Trash the row's check box would be disabled, and the clicks below would change
  // nothing.
  ASSERT_GT(home.engine->summary().trashBytes, 0);
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  // The part of the text common to both states; the sentence on lasting removal is added to it
  // while the Trash row is ticked.
  const QString note =
      "All selected caches and leftovers are moved into the freedesktop Trash. You can restore any "
      "item using your file manager's 'Restore' at any time.";
  EXPECT_EQ(sheet->safetyHeading()->text(), "Trash Safety Net");
  EXPECT_EQ(sheet->safetyNote()->text(), note + " Items already in the Trash are removed for good.");
  // Unticking takes the Trash out of the clean, and the stronger heading may appear. The second
  // click puts it back, so the text has to change in both directions.
  click(sheet->row(4)->checkBox());
  EXPECT_EQ(sheet->safetyHeading()->text(), "100% Undoable Trash Safety Net");
  EXPECT_EQ(sheet->safetyNote()->text(), note);
  click(sheet->row(4)->checkBox());
  EXPECT_EQ(sheet->safetyHeading()->text(), "Trash Safety Net");
}

// After a clean, the sentence under the verdict tells of junk the Trash did not take.
TEST_F(DashboardTest, TheCleanedDashboardTellsOfJunkRemovedForGood) {
  showAndScan();
  // Set after the scan, so the cache is found as usual and is refused when the clean tries to move
  // it.
  home.trash->refusePath = [&](const platform::Path& path) { return path == home.path(".cache/bigcache"); };
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  // Refused by the Trash and yet gone: such an item is deleted directly, and the sentence checked
  // next is there to say so.
  EXPECT_FALSE(home.exists(".cache/bigcache"));
  EXPECT_EQ(page->descriptionLabel()->text(),
            "Your computer is currently running lean and optimized. 1 item could not be moved to the Trash and was "
            "removed for good.");
  // A scan that finds junk again speaks of that instead.
  home.tree.fileOfSize("home/Library/Logs/new.log", 2 * kMiB);
  // The button can still be disabled just after the clean, and a click on it would then be lost.
  ASSERT_TRUE(waitUntil([&] { return page->scanAgainButton()->isEnabled(); }));
  click(page->scanAgainButton());
  // Waits for the start before waiting for the end. With the second wait alone, the test could go
  // on before the new scan had begun.
  ASSERT_TRUE(waitUntil([&] { return home.engine->isScanning(); }));
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isScanning(); }));
  // A function and not a stored text, so each poll below compares against the summary of that
  // moment.
  const auto expected = [&] {
    return care::reclaimDescription(home.engine->summary().totalReclaimableBytes(),
                                    home.engine->summary().formattedTotal());
  };
  // The result of this wait is not asserted; the comparison after it fails in its place and prints
  // both texts.
  waitUntil([&] { return page->descriptionLabel()->text() == expected(); });  // the page follows the engine's signal
  EXPECT_EQ(page->descriptionLabel()->text().toStdString(), expected().toStdString());
}

// Junk left behind does not hide the note on what went for good.
TEST_F(DashboardTest, ACleanThatLeftJunkStillTellsOfJunkRemovedForGood) {
  showAndScan();
  // The reverse of the test before: the Trash takes app.log and refuses all other paths.
  home.trash->refusePath = [&](const platform::Path& path) { return path != home.path("Library/Logs/app.log"); };
  // A path in `fixed` stays even when the Trash has refused it. Together with the refusal above
  // this gives three outcomes in one clean: moved to the Trash, deleted for good, and left behind.
  home.files->fixed.insert(home.path("Library/Logs/other.log"));
  home.files->fixed.insert(home.path("Library/Application Support/DeadApp"));
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  EXPECT_TRUE(home.exists("Library/Logs/other.log"));
  const SmartCleanSummary& left = home.engine->summary();
  ASSERT_GT(left.totalReclaimableBytes(), 0);
  // What remains in this category is other.log alone, at 3 MiB; app.log was taken.
  EXPECT_EQ(left.logBytes, 3 * kMiB);
  // Both sentences are expected, joined by a space: first what can still be reclaimed, then what
  // went for good.
  EXPECT_EQ(page->descriptionLabel()->text(),
            care::reclaimDescription(left.totalReclaimableBytes(), left.formattedTotal()) + " " +
                JunkScanner::removedForGoodText(home.engine->removedForGoodLastRun()));
  EXPECT_GT(home.engine->removedForGoodLastRun(), 1);
  EXPECT_FALSE(page->savedBadge()->isHidden());  // it freed something
}

TEST_F(DashboardTest, ACleanWhoseItemsVanishedFirstReadsSystemClean) {
  showAndScan();
  // Removed behind the engine's back after the scan, so the sheet still offers the old figures and
  // Execute is enabled.
  std::filesystem::remove_all(home.path("Library"));
  std::filesystem::remove_all(home.path(".cache"));
  std::filesystem::remove_all(home.path(".local/share/Trash/files"));
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  EXPECT_TRUE(home.engine->hasCompletedClean());
  // The clean counts as completed although it freed nothing. With no bytes to name, the badge
  // reads "System Clean" and not "Saved".
  EXPECT_EQ(home.engine->cleanedBytesLastRun(), 0);
  EXPECT_FALSE(page->savedBadge()->isHidden());
  EXPECT_EQ(page->savedBadge()->text(), "System Clean");
}

// Every item refused: nothing is freed, each card keeps its bytes, the Smart Clean button offers
// them again, and no badge calls the system clean.
TEST_F(DashboardTest, ACleanThatRemovedNothingKeepsItsBytesAndClaimsNoSuccess) {
  showAndScan();
  // Copied so that the summary after the clean can be compared with it as a whole.
  const SmartCleanSummary scanned = home.engine->summary();
  // Refusing alone would not keep the files, since refused items are deleted instead. The loops
  // below therefore also mark each found path as one that cannot be removed.
  home.trash->refuse = true;
  for (const JunkGroup& group : home.junk->junkGroups())
    for (const JunkItem& item : group.items) home.files->fixed.insert(item.path);
  // Orphans are listed by the app scanner and not among the junk groups, so they need a loop of
  // their own.
  for (const AssociatedItem& orphan : home.apps->orphanedLeftovers()) home.files->fixed.insert(orphan.url());
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  // The junk scanner may still be rescanning when the engine has finished, and the cards are read
  // after that.
  ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));

  EXPECT_TRUE(home.exists("Library/Logs/app.log"));
  EXPECT_TRUE(home.exists(".local/share/Trash/files/old.bin"));
  EXPECT_EQ(home.engine->cleanedBytesLastRun(), 0);
  EXPECT_EQ(home.engine->summary(), scanned);
  // Listed in the order of the cards, so the index in the loop below serves for both.
  const QString sizes[] = {platform::formatFileBytes(scanned.developerJunkBytes),
                           platform::formatFileBytes(scanned.orphanedResidueBytes),
                           platform::formatFileBytes(scanned.systemCacheBytes),
                           platform::formatFileBytes(scanned.logBytes), platform::formatFileBytes(scanned.trashBytes)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page->breakdown()->card(i)->sizeText(), sizes[i]) << i;
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (" + scanned.formattedTotal() + ")");
  EXPECT_TRUE(page->smartCleanButton()->isEnabled());
  // The freed total is 0 here as in the test before, yet the badge is hidden: what decides is that
  // junk is still there.
  EXPECT_TRUE(page->savedBadge()->isHidden());
  EXPECT_EQ(page->descriptionLabel()->text(),
            care::reclaimDescription(scanned.totalReclaimableBytes(), scanned.formattedTotal()));
}

TEST_F(DashboardTest, TheSheetOpensAfreshAndItsDismissalsCleanNothing) {
  showAndScan();
  countStarts();
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  // Two ticks are removed and the info section is opened, so that a sheet which kept its state
  // would be noticed when it opens again.
  click(sheet->row(0)->checkBox());
  click(sheet->row(4)->checkBox());
  click(sheet->disclosureButton());
  EXPECT_TRUE(sheet->isShowingAPFSInfo());
  EXPECT_EQ(sheet->disclosureButton()->property("chevron").toString(), "chevron.up");

  // Cancel, the close button and Escape each dismiss the sheet and call nothing.
  auto dismissals = std::vector<std::function<void(DryRunManifestSheetView*)>>{
      [](DryRunManifestSheetView* s) { click(s->cancelButton()); },
      [](DryRunManifestSheetView* s) { click(s->closeButton()); },
      [](DryRunManifestSheetView* s) { QTest::keyClick(s, Qt::Key_Escape); },
  };
  // The first round dismisses the altered sheet and the later rounds a fresh one. The sheet opened
  // in the last round is left to TearDown.
  for (size_t i = 0; i < dismissals.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(sheet, nullptr);
    dismissals[i](sheet);
    EXPECT_FALSE(page->isShowingDryRunManifest());
    // Without this wait the next openManifest() could hand back the sheet that is just going away.
    ASSERT_TRUE(waitUntil([&] { return page->manifestSheet() == nullptr; }));
    sheet = openManifest();
    ASSERT_NE(sheet, nullptr);
    for (bool tick : sheet->ticks()) EXPECT_TRUE(tick);
    EXPECT_FALSE(sheet->isShowingAPFSInfo());
    EXPECT_EQ(sheet->disclosureButton()->property("chevron").toString(), "chevron.down");
    // The section is closed from the start in a new sheet, not in the middle of folding.
    EXPECT_EQ(sheet->apfsInfo()->progress(), 0.0);
  }
  // Covers all three dismissals at once, since the counter was connected before the first of them.
  EXPECT_EQ(cleans, 0);
  EXPECT_TRUE(home.exists("Library/Logs/app.log"));
}

TEST_F(DashboardTest, ExecuteIsDisabledDuringAScanAndACleanThenDoesNothing) {
  showAndScan();
  countStarts();
  // The summary of the first scan still stands, so the sheet can be opened during this second one.
  home.engine->runSmartScan();
  ASSERT_TRUE(home.engine->isScanning());
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->executeButton()->isEnabled());
  EXPECT_EQ(sheet->executeButton()->text(), "Waiting for Smart Scan...");
  // A click on the disabled button must neither start a clean nor close the sheet.
  click(sheet->executeButton());
  EXPECT_TRUE(page->isShowingDryRunManifest());
  EXPECT_EQ(cleans, 0);
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isScanning(); }));
  // The same sheet is still open: its button has to follow the engine without being opened again.
  EXPECT_TRUE(sheet->executeButton()->isEnabled());
  EXPECT_EQ(sheet->executeButton()->text(), "Execute Cleanup (" + home.engine->summary().formattedTotal() + ")");
  click(sheet->executeButton());
  EXPECT_EQ(cleans, 1);
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
}

// A page's own rescan of the junk or the app scanner keeps the clean from starting: Execute is
// disabled meanwhile and says why, so no confirmed clean is dropped; it cleans once the scan ends.
TEST_F(DashboardTest, ExecuteWaitsForAPagesRescanAndSaysWhy) {
  showAndScan();
  countStarts();
  // Two rounds, first with the junk scanner busy and then with the app scanner; either one alone
  // has to block the clean.
  for (const bool junkRescan : {true, false}) {
    SCOPED_TRACE(junkRescan ? "junk rescan" : "apps rescan");
    // Reset because each round expects exactly one clean of its own.
    cleans = 0;
    DryRunManifestSheetView* sheet = openManifest();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->executeButton()->isEnabled());
    if (junkRescan)
      home.junk->scan();
    else
      home.apps->scanApps();
    // The scan was started directly on a scanner and not by the engine, so the sheet has to watch
    // the scanners too.
    EXPECT_FALSE(sheet->executeButton()->isEnabled());
    EXPECT_EQ(sheet->executeButton()->text(), junkRescan ? "Waiting for Junk Scan..." : "Waiting for App Scan...");
    click(sheet->executeButton());
    EXPECT_TRUE(page->isShowingDryRunManifest());
    EXPECT_EQ(cleans, 0);

    // Waits for both scanners, although each round starts one, so the check on the button holds
    // for either round.
    ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning() && !home.apps->isScanning(); }));
    EXPECT_TRUE(sheet->executeButton()->isEnabled());
    EXPECT_TRUE(sheet->executeButton()->text().startsWith("Execute Cleanup ("));
    click(sheet->executeButton());
    EXPECT_FALSE(page->isShowingDryRunManifest());
    EXPECT_EQ(cleans, 1);
    EXPECT_EQ(page->smartCleanButton()->text(), "Cleaning...");
    ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
    ASSERT_TRUE(waitUntil([&] { return page->manifestSheet() == nullptr; }));
    EXPECT_FALSE(home.exists("Library/Logs/app.log"));
    ASSERT_TRUE(waitUntil([&] { return !home.junk->isScanning(); }));
    // The first round has removed this log. It is written again and scanned, so that the next
    // round has bytes to offer and a file whose removal can be checked.
    home.tree.fileOfSize("home/Library/Logs/app.log", 2 * kMiB);
    home.smartScanAndWait();
  }
}

TEST_F(DashboardTest, UntickingAllRowsGivesNoItemsAndAnEmptyCategoryIsDimmed) {
  showAndScan();
  countStarts();
  // Empty the Trash category: its row dims and its check box is disabled but keeps its tick.
  for (const JunkGroup& group : home.junk->junkGroups())
    if (group.type == JunkType::trash) home.junk->toggleGroupSelection(group.id);
  // The Trash group was deselected in the scanner before this sheet opens, so its row is built
  // with a size of 0.
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  ManifestCategoryRow* trash = sheet->row(4);
  EXPECT_EQ(trash->size(), 0);
  // Ticked and disabled at once: the tick is the default, while the size decides whether it can be
  // changed.
  EXPECT_TRUE(trash->isChecked());
  EXPECT_FALSE(trash->checkBox()->isEnabled());
  EXPECT_EQ(trash->look().opacity, 0.5);
  click(trash->checkBox());
  EXPECT_TRUE(trash->isChecked());

  // Unticks the other four rows. The Trash row keeps its tick, but with 0 bytes it does not count
  // as a selected item, so the button reads "No Items Selected".
  for (int i = 0; i < 4; ++i) click(sheet->row(i)->checkBox());
  EXPECT_EQ(sheet->calculatedSelectedBytes(), 0);
  EXPECT_EQ(sheet->totalLabel()->text(), "Zero KB");
  EXPECT_EQ(sheet->executeButton()->text(), "No Items Selected");
  EXPECT_FALSE(sheet->executeButton()->isEnabled());
  click(sheet->executeButton());
  EXPECT_EQ(cleans, 0);
  EXPECT_TRUE(page->isShowingDryRunManifest());
}

TEST_F(DashboardTest, AZeroKbTrashRowLeavesTheTrashAsItWas) {
  // A Trash of empty files and folders only: its row holds nothing, is dimmed and stays ticked.
  std::filesystem::remove(home.path(".local/share/Trash/files/old.bin"));
  // The record goes together with its file, so the fixture's own entry is fully gone before the
  // empty ones are added.
  std::filesystem::remove(home.path(".local/share/Trash/info/old.bin.trashinfo"));
  // An entry of 0 bytes with its record; the folder below is the second entry. Both take part in
  // the scan without adding to the size.
  care_testing::trashEntry(home.tree, "home/.local/share/Trash", "empty.txt", 0);
  home.tree.folder("home/.local/share/Trash/files/empty folder");
  home.tree.file("home/.local/share/Trash/info/empty folder.trashinfo", "[Trash Info]\nPath=/tmp/empty folder\n");
  showAndScan();
  const JunkGroup* trash = home.group(JunkType::trash);
  ASSERT_NE(trash, nullptr);
  ASSERT_EQ(trash->items.size(), 2u);
  // The scanner does list the two entries and has them selected, so the size of the row is what
  // must keep the clean away from them.
  ASSERT_TRUE(trash->allSelected());

  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->row(4)->sizeLabel()->text(), "Zero KB");
  EXPECT_TRUE(sheet->row(4)->isChecked());
  EXPECT_FALSE(sheet->row(4)->checkBox()->isEnabled());
  // The Trash row is ticked but disabled, and the engine must not be given its category.
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));

  EXPECT_FALSE(home.exists("Library/Logs/app.log"));  // the enabled rows were cleaned
  EXPECT_TRUE(home.exists(".local/share/Trash/files/empty.txt"));
  EXPECT_TRUE(home.exists(".local/share/Trash/files/empty folder"));
  // Files and records are checked separately, because losing either half would break the entry.
  EXPECT_TRUE(home.exists(".local/share/Trash/info/empty.txt.trashinfo"));
  EXPECT_TRUE(home.exists(".local/share/Trash/info/empty folder.trashinfo"));
}

TEST_F(LibraryCachesDashboardTest, ThePromisedFiguresCountASharedCacheOnceAndTheCleanFreesThem) {
  // The CocoaPods cache is developer junk, a user cache and an orphan; a removed app's cache
  // folder is a user cache and an orphan.
  home.tree.fileOfSize("home/Library/Caches/CocoaPods/Specs/blob", 12 * care_testing::kMiB);
  // The two sizes differ and are large, so counting either folder twice would show clearly in the
  // total.
  home.tree.fileOfSize("home/Library/Caches/GoneApp/blob", 11 * care_testing::kMiB);
  showAndScan();
  const SmartCleanSummary& summary = home.engine->summary();
  // Adds up the categories one by one, which counts a shared folder once for each category it
  // belongs to.
  int64_t fields = 0;
  for (SmartCleanCategory category : smart_clean_category::allCases()) fields += summary.bytes(category);

  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  const int64_t promised = sheet->calculatedSelectedBytes();
  // CocoaPods lies in three categories and is counted twice too often, 2 x 12 MiB; GoneApp lies in
  // two and adds 11 MiB. The plain sum is thus about 35 MiB too high, and 20 is a bound with room
  // to spare.
  ASSERT_LT(promised, fields - 20 * care_testing::kMiB);  // the shared caches are counted once
  const QString text = platform::formatFileBytes(promised);
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (" + text + ")");
  EXPECT_EQ(sheet->totalLabel()->text(), text);
  EXPECT_EQ(sheet->executeButton()->text(), "Execute Cleanup (" + text + ")");
  EXPECT_EQ(page->parametersPanel()->tile(0)->tile().detail, text + " Clutter");
  // The rows may add up to more than the total: each shows its full category, and the overlap is
  // taken out in the total alone.
  EXPECT_EQ(sheet->row(2)->size(), summary.systemCacheBytes);  // each row keeps its own category's size

  // Without the orphans row the shared caches still count, through the caches row.
  int64_t deadApp = 0;
  // DeadApp lies outside the cache folder, so it is the orphan whose bytes no other row covers.
  for (const AssociatedItem& orphan : home.apps->orphanedLeftovers())
    if (orphan.url() == home.path("Library/Application Support/DeadApp")) deadApp = orphan.size();
  ASSERT_GT(deadApp, 0);
  // Unticking the orphans row lowers the total by DeadApp alone. The second click restores the
  // tick, so the clean below runs with the full selection.
  click(sheet->row(1)->checkBox());
  EXPECT_EQ(sheet->calculatedSelectedBytes(), promised - deadApp);
  click(sheet->row(1)->checkBox());

  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  EXPECT_FALSE(home.exists("Library/Caches/CocoaPods"));
  EXPECT_FALSE(home.exists("Library/Caches/GoneApp"));
  // The freed bytes have to equal the promise, which means that a folder reached through several
  // categories is also credited once.
  EXPECT_EQ(home.engine->cleanedBytesLastRun(), promised);
  EXPECT_EQ(page->savedBadge()->text(), "Saved " + text);
}

TEST_F(DashboardTest, TheSummaryFollowsTheJunkSelectionInTheOpenSheetAndOnTheDashboard) {
  showAndScan();
  // Kept to show later that changing the selection does not move the health score, though it does
  // change the summary.
  const int health = home.engine->healthScore();
  DryRunManifestSheetView* sheet = openManifest();
  ASSERT_NE(sheet, nullptr);
  const JunkGroup* logs = home.group(JunkType::logs);
  ASSERT_NE(logs, nullptr);
  ASSERT_EQ(logs->items.size(), 2u);
  const int64_t before = home.engine->summary().logBytes;
  // Size and total are copied before the toggle; both are needed to work out the new figure.
  const int64_t unticked = logs->items[0].size;
  // Changed on the scanner while the sheet is open. The sheet, the button and the card all have to
  // take up the new summary without a scan.
  home.junk->toggleItemSelection(logs->id, logs->items[0].id);

  EXPECT_EQ(sheet->row(3)->size(), before - unticked);
  EXPECT_EQ(sheet->calculatedSelectedBytes(), home.engine->summary().totalReclaimableBytes());
  EXPECT_EQ(page->smartCleanButton()->text(), "Smart Clean (" + home.engine->summary().formattedTotal() + ")");
  EXPECT_EQ(page->breakdown()->card(3)->sizeText(), platform::formatFileBytes(before - unticked));
  EXPECT_EQ(home.engine->healthScore(), health);

  // The clean takes what the sheet shows: the unticked log stays.
  const platform::Path kept = logs->items[0].path;
  // The path in `kept` was copied before this click, so it stays usable whatever the clean does to
  // the groups.
  click(sheet->executeButton());
  ASSERT_TRUE(waitUntil([&] { return !home.engine->isCleaning(); }));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(home.exists(".local/share/Trash/files/old.bin"));
  EXPECT_FALSE(home.exists(".local/share/Trash/info/old.bin.trashinfo"));
}

TEST_F(DashboardTest, AThemeChangeRecoloursTheThemedPartsOnly) {
  showAndScan();
  // Switched after the page is built and scanned, so existing widgets have to be recoloured, not
  // just new ones.
  home.theme.setCurrentThemeName("Aurora Borealis");
  const ui::ThemeColors aurora = ui::colorsOf(AppTheme::aurora);
  EXPECT_EQ(page->scoreRing()->style().gradientEnd, aurora.accent);
  EXPECT_EQ(page->breakdown()->card(1)->card().color, aurora.accent);
  EXPECT_EQ(page->breakdown()->card(2)->card().color, aurora.secondaryAccent);
  // Cards 0 and 4 use system colours that do not belong to a theme, so they must look the same
  // under any theme.
  EXPECT_EQ(page->breakdown()->card(0)->card().color, ui::system_color::orange());
  EXPECT_EQ(page->breakdown()->card(4)->card().color, ui::system_color::red());
  home.theme.setCurrentThemeName("Obsidian Dark");
}

TEST_F(DashboardTest, TheTransparencyNoteShowsTwoParagraphsWithoutMarks) {
  // Read without a scan or a showing, since the note's text is there as soon as the page is built.
  const QString text = page->breakdown()->note()->text();
  EXPECT_FALSE(text.contains("**"));
  EXPECT_FALSE(text.contains('`'));
  EXPECT_TRUE(text.contains("File-System Snapshots"));
  EXPECT_TRUE(text.contains("its .trashinfo record"));
  // One separator means two paragraphs; section 1 on the next line is the part after it.
  EXPECT_EQ(text.count(QChar::LineSeparator), 1);
  EXPECT_TRUE(text.section(QChar::LineSeparator, 1).startsWith("• Safety First"));
  // What the Trash held, and what it refuses, goes for good: the note does not promise every undo.
  EXPECT_TRUE(text.endsWith("items already in the Trash, or refused by it, are removed for good."))
      << text.toStdString();
  // The bare word is enough to fail the test, so a later wording has to avoid it altogether in
  // lower case.
  EXPECT_FALSE(text.contains("undo"));
}
