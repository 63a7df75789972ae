/*
 * Drives the uninstaller page against a fixture home folder and checks the widgets as well as the
 * files on disk. A test lays out bundles and leftovers, creates the scanner and opens the page,
 * whose appearance starts the scan; after that it clicks rows, tabs and buttons and answers the
 * alerts. That order matters, because the scan finds only what exists when it runs and the page
 * points to a scanner it does not own. Refused moves are arranged through one file manager, shared
 * by the environment and the trash. Results can arrive through the event loop, so tests wait for a
 * condition, or let the loop run for a moment where nothing may happen.
 */
#include "engines/app_scanner.h"
#include "platform/formatters.h"
#include "theme/theme_manager.h"
#include "views/uninstaller/app_detail_pane.h"
#include "views/uninstaller/app_row.h"
#include "views/uninstaller/app_uninstaller_view.h"
#include "views/uninstaller/installed_apps_tab.h"
#include "views/uninstaller/orphaned_residues_tab.h"
#include "views/uninstaller/residue_row.h"
#include "views/uninstaller/uninstaller_state.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/fields.h"
#include "widgets/labels.h"
#include "widgets/paint.h"

#include "bundle_fixtures.h"
#include "focus_ring_support.h"
#include "gate.h"
#include "named_alerts.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

using platform::Path;
using namespace testing_support;

namespace {

// Holds every size measurement until released, so a scan stays in flight.
class HeldAppScanner : public AppScanner {
 public:
  using AppScanner::AppScanner;
  // Runs before the gate and the base class are destroyed, so a measurement still waiting is let
  // through instead of staying blocked for good.
  ~HeldAppScanner() override { release(); }
  // Blocks its caller while the gate is closed. The scan must therefore measure away from the main
  // thread, where the test that holds it goes on running.
  int64_t calculateSize(const Path& url) const override {
    gate_.pass();
    return AppScanner::calculateSize(url);
  }
  void hold() { gate_.close(); }
  void release() { gate_.open(); }

 private:
  // Mutable because the const calculateSize() passes through it. It starts open, so scans run
  // freely unless a test calls hold().
  mutable Gate gate_{Gate::Open};
};

// The constructor fills only the environment and leaves the scanner and the page null, so that
// each test can lay out its files first. The row and pane helpers look through `page`, so they
// work only after it has been created.
class UninstallerPageTest : public ::testing::Test {
 protected:
  UninstallerPageTest() {
    env.homeDirectory = home.home();
    env.applicationFolders = {home.home() / "Applications"};
    env.fileManager = files;
    // The lambda holds its own reference to the file manager. A path given to addStuck() later in
    // a test is refused from then on, as the trash asks at each move.
    trash->refusePath = [files = files](const Path& path) { return files->isStuck(path); };
    env.trash = trash;
    env.scriptRunner = std::make_shared<InertScriptRunner>();
  }

  // Alpha (XML information, two leftovers), Beta (binary information, no version, no leftovers),
  // two orphans of removed applications.
  void layOutFixture() {
    alpha = appBundle(home.tree(), "Applications/Alpha.app", "com.example.alpha", 400'000, "2.1");
    // The path kept is the folder around the file, because the whole folder is the leftover that
    // is listed and moved.
    alphaCache = home.tree().fileOfSize("Library/Caches/com.example.alpha/data", 20'000).parent_path();
    alphaLogs = home.tree().fileOfSize("Library/Logs/Alpha/log", 10'000).parent_path();
    beta = appBundle(home.tree(), "Applications/Beta.app", "com.example.beta", 100'000, {}, /*binaryPlist=*/true);
    // 300,000 bytes against the 200,000 of the next one: the sizes decide which of the two orphans
    // is listed first.
    oldTool = home.tree().fileOfSize("Library/Caches/Old Tool/blob", 300'000).parent_path();
    goneApp = home.tree().fileOfSize("Library/Application Support/Gone App/x", 200'000).parent_path();
  }

  // Needs `scanner` to be set and at least one application on disk. An idle scanner alone would
  // not show that the scan found something, so the wait also asks for a non-empty list, and with
  // no application it would time out.
  void openPage() {
    page = std::make_unique<AppUninstallerView>(scanner.get(), &theme);
    page->resize(1200, 760);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning() && !scanner->installedApps().empty(); }));
  }

  InstalledAppsTab* tab() const { return page->installedAppsTab(); }
  AppList* list() const { return tab()->list(); }
  AppRowModel* rows() const { return list()->rowModel(); }
  // Follows the rows as shown, after the search filter, and not the scanner's full list.
  std::vector<std::string> rowNames() const {
    std::vector<std::string> names;
    for (const AppInfoPtr& app : rows()->apps()) names.push_back(app->name());
    return names;
  }
  // Gives -1 for an application that is filtered out or gone. A row number is good only until the
  // next search, scan or removal.
  int rowOfName(const std::string& name) const {
    for (int row = 0; row < rows()->rowCount(); ++row)
      if (rows()->appAt(row)->name() == name) return row;
    return -1;
  }
  // The click goes to the viewport, since that is the widget that receives an item view's mouse
  // events, and visualRect() is in its coordinates. The check stops a -1 from rowOfName().
  void clickRow(int row) {
    ASSERT_GE(row, 0);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(rows()->index(row)).center());
  }
  // Null when no application is selected, since there is no pane then, and also when the pane has
  // no button of that name.
  QAbstractButton* paneButton(const char* name) const {
    return tab()->detailPane() ? tab()->detailPane()->findChild<QAbstractButton*>(name) : nullptr;
  }
  // The pane's uninstall button pressed, the confirmation answered with `answer` and, when it
  // confirms, the result alert answered with "OK".
  void uninstallThroughAlerts(const QString& answer, AlertSeen* confirmation, AlertSeen* result) {
    // The answers are set up before the press, because the press is what opens the alerts. Both
    // records have to come in with empty titles: a title that gets filled is the sign that the
    // alert was seen. `result` is null when the answer is Cancel, as no second alert follows then.
    answerAlertNamed(QStringLiteral("uninstallConfirmation"), answer, confirmation);
    if (result) answerAlertNamed(QStringLiteral("uninstallResult"), QStringLiteral("OK"), result);
    QAbstractButton* button = paneButton("uninstallButton");
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return !confirmation->title.isEmpty(); }));
    if (result) {
      ASSERT_TRUE(waitUntil([&] { return !result->title.isEmpty(); }));
    }
    // Gives the page time to finish what follows the last answer before the caller looks at files
    // and rows.
    spin(std::chrono::milliseconds(20));
  }
  // Qt takes a single ampersand in a button's text as a shortcut mark. The doubled one is shown as
  // one, and text() returns it doubled, so comparisons need this form.
  static QString confirmButton() { return QStringLiteral("Move App && Leftovers to Trash"); }

  // The order of these members matters. `env` is built from `home` and `trash` from `bin`, so they
  // have to come first, and `page` stands after `scanner` and `theme` so that it is destroyed
  // before the objects it points to.
  ScopedHome home;
  FixtureTree bin;
  std::shared_ptr<StuckFileManager> files = std::make_shared<StuckFileManager>();
  std::shared_ptr<FolderTrash> trash = std::make_shared<FolderTrash>(bin.path("trash"));
  Environment env = Environment::withHome(home.home());
  std::unique_ptr<HeldAppScanner> scanner;
  ThemeManager theme;
  std::unique_ptr<AppUninstallerView> page;
  Path alpha, alphaCache, alphaLogs, beta, oldTool, goneApp;
};

}  // namespace

// The page's width in the smallest window (1040) and in one of 1280, and between and beyond: the title
// keeps one line and the subtitle every word; the controls sit beside the titles or under them, inside
// the header and clear of the titles.
TEST_F(UninstallerPageTest, TheHeaderKeepsTheTitleOnOneLineAndTheSubtitleWhole) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  auto* titles = page->findChild<ui::PageTitles*>();
  QWidget* header = page->findChild<QWidget*>("uninstallerHeader");
  ASSERT_TRUE(titles && header);
  // 810 comes twice so that the way back from a wide header to a narrow one is checked as well,
  // when the controls have to move below the titles again.
  const struct {
    int width;
    bool controlsBelow;
  } cases[] = {{810, true}, {900, true}, {1050, false}, {1400, false}, {810, true}};
  for (const auto& c : cases) {
    page->resize(c.width, 680);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(titles->title()->lineCount(), 1) << c.width;
    // A height under heightForWidth() would cut the line off even though it is a single one.
    EXPECT_GE(titles->title()->height(), titles->title()->heightForWidth(titles->title()->width())) << c.width;
    // The shown text equals the full text only when nothing was shortened.
    EXPECT_EQ(titles->subtitle()->shownText(), titles->subtitle()->text()) << c.width;
    // The titles and the controls are both mapped into the header, so that their rectangles can be
    // compared whatever their direct parents are.
    const QRect titlesRect(titles->mapTo(header, QPoint()), titles->size());
    for (QWidget* control : {static_cast<QWidget*>(page->tabPicker()), static_cast<QWidget*>(page->scanButton())}) {
      const QRect rect(control->mapTo(header, QPoint()), control->size());
      EXPECT_TRUE(header->rect().contains(rect)) << c.width;
      EXPECT_FALSE(rect.intersects(titlesRect)) << c.width;
      // QRect::bottom() is top + height - 1, so a control directly under the titles counts as
      // below. One beside them has to start higher than that.
      EXPECT_EQ(rect.top() >= titlesRect.bottom(), c.controlsBelow) << c.width;
    }
  }
}

TEST_F(UninstallerPageTest, AppearingStartsOneScanOnlyWhileNothingWasFound) {
  scanner = std::make_unique<HeldAppScanner>(env);  // no applications yet
  int scans = 0;
  // The signal comes at the start and at the end of a scan; only the change to scanning is
  // counted.
  QObject::connect(scanner.get(), &AppScanner::isScanningChanged, [&] { scans += scanner->isScanning() ? 1 : 0; });
  // Each call is a new appearance: a fresh page on the same scanner, destroyed once the scanner is
  // idle. The scan starts inside show(), so the wait cannot pass before it has begun.
  auto show = [&] {
    auto view = std::make_unique<AppUninstallerView>(scanner.get(), &theme);
    view->show();
    EXPECT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
  };
  show();
  EXPECT_EQ(scans, 1);
  show();  // the scan found nothing: the next appearance scans again
  EXPECT_EQ(scans, 2);

  layOutFixture();
  // Closed before the page appears, so the scan stops at its first size measurement and the page
  // can be looked at in the middle of it. The files were laid out just before, so this third scan
  // is the first to find applications.
  scanner->hold();
  {
    AppUninstallerView view(scanner.get(), &theme);
    view.show();
    ASSERT_TRUE(scanner->isScanning());
    AppUninstallerView second(scanner.get(), &theme);  // appears while the scan runs
    second.show();
    // Three and not four: the second page joins the scan that is already running.
    EXPECT_EQ(scans, 3);
    EXPECT_FALSE(view.scanButton()->isEnabled());
    EXPECT_TRUE(view.scanButton()->isSpinning());
    EXPECT_EQ(view.installedAppsTab()->listState(), InstalledAppsTab::ListState::progress);
    EXPECT_EQ(view.installedAppsTab()->findChild<QLabel*>("progressText")->text(),
              "Discovering installed applications...");
    // The gate has to open before the wait, or the scan could never end.
    scanner->release();
    ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
    EXPECT_TRUE(view.scanButton()->isEnabled());
    EXPECT_FALSE(view.scanButton()->isSpinning());
  }
  show();  // applications found: nothing starts
  EXPECT_EQ(scans, 3);
}

// The search changes the rows and never the counts on the tabs, which come from the scanner. The
// match ignores case and looks at the identifier as well as the name.
TEST_F(UninstallerPageTest, TabCountsAreTheScannersAndTheSearchFiltersRowsOnly) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(page->tabPicker()->button(0)->text(), "Installed Apps (2)");
  EXPECT_EQ(page->tabPicker()->button(1)->text(), "Orphaned Residues (2)");

  ui::SearchField* search = tab()->searchField();
  search->lineEdit()->setText(QStringLiteral("BETA"));
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Beta"}));
  EXPECT_EQ(page->tabPicker()->button(0)->text(), "Installed Apps (2)");
  search->lineEdit()->setText(QStringLiteral("com.example.alpha"));  // the identifier matches
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alpha"}));
  // Blanks alone filter nothing, but the field is not empty, so its clear button has to be there.
  search->lineEdit()->setText(QStringLiteral("   "));
  EXPECT_TRUE(search->clearButton()->isVisibleTo(search));
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  search->lineEdit()->setText(QStringLiteral("nothing like it"));
  EXPECT_EQ(tab()->listState(), InstalledAppsTab::ListState::empty);
  EXPECT_EQ(tab()->findChild<QLabel*>("emptyText")->text(), "No applications found");

  // The binary information list gave Beta its identifier; no version gives "1.0".
  search->clearButton()->click();
  EXPECT_EQ(page->state()->searchText(), "");
  // The row is looked up again after the search was cleared, since the filter had changed the row
  // numbers.
  clickRow(rowOfName("Beta"));
  ASSERT_TRUE(tab()->detailPane());
  EXPECT_EQ(tab()->detailPane()->findChild<ui::ElidedTextLabel*>("bundleIdentifier")->text(), "com.example.beta");
  EXPECT_EQ(tab()->detailPane()->findChild<QLabel*>("appVersion")->text(), "v1.0");

  page->tabPicker()->button(1)->click();
  EXPECT_EQ(page->selectedTab(), 1);
  EXPECT_EQ(page->state()->selectedApp()->name(), "Beta");  // switching tabs keeps the selection
}

// Tabbing from the search field into the list rings its current row, and the arrow keys take the
// ring along with the selection; a click on the list rings nothing.
TEST_F(UninstallerPageTest, TheAppRowWithKeyboardFocusIsRinged) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  // Gives pictures of the viewport without focus, with focus from a click and with focus from the
  // Tab key. The first is the base from which new accent pixels are counted, so accent colour that
  // was there all along does not count as a ring.
  const FocusImages images = focusImages(*page, tab()->searchField()->lineEdit(), list(), list()->viewport());
  ASSERT_TRUE(images.tabReached);
  const QColor accent = ui::focusRingColor();
  EXPECT_EQ(newPixelsOf(images.mouse, images.unfocused, accent), 0);
  const QRect firstRow = list()->visualRect(rows()->index(0));
  // A ring has at least one edge that runs along the row, so the row's width is a low bound for
  // the number of new pixels.
  EXPECT_GE(newPixelsOf(images.keyboard.copy(firstRow), images.unfocused.copy(firstRow), accent), firstRow.width());

  // There are two rows, so the second press ends on Beta whether the first one landed on Alpha or
  // already on Beta.
  QTest::keyClick(list(), Qt::Key_Down);
  QTest::keyClick(list(), Qt::Key_Down);
  ASSERT_EQ(page->state()->selectedApp()->name(), "Beta");
  EXPECT_EQ(list()->currentIndex().row(), rowOfName("Beta"));
  QApplication::processEvents();
  const QImage moved = list()->viewport()->grab().toImage();
  const QRect secondRow = list()->visualRect(rows()->index(rowOfName("Beta")));
  EXPECT_GE(newPixelsOf(moved.copy(secondRow), images.unfocused.copy(secondRow), accent), secondRow.width());
  // The ring has to leave the row it was on, not just appear on the new one.
  EXPECT_EQ(newPixelsOf(moved.copy(firstRow), images.unfocused.copy(firstRow), accent), 0);
}

TEST_F(UninstallerPageTest, SelectionSurvivesFilteringAndARescanKeepsTheOldRecord) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  EXPECT_FALSE(tab()->detailPane());
  EXPECT_EQ(tab()->findChild<QLabel*>("placeholderTitle")->text(), "Select an Application");

  clickRow(rowOfName("Alpha"));
  // Holding the shared record, not its name, lets the checks below tell this very object from an
  // equal one made by a later scan.
  const AppInfoPtr selected = page->state()->selectedApp();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->name(), "Alpha");
  clickRow(rowOfName("Alpha"));  // a second click keeps it selected
  EXPECT_EQ(page->state()->selectedApp(), selected);

  tab()->searchField()->lineEdit()->setText(QStringLiteral("beta"));  // hides the selected row
  // The row is gone but the selection is not: the pane lives on the page's state and not on the
  // list's visible rows.
  EXPECT_EQ(rowOfName("Alpha"), -1);
  ASSERT_TRUE(tab()->detailPane());
  EXPECT_EQ(tab()->detailPane()->app(), selected);
  tab()->searchField()->clearButton()->click();
  EXPECT_EQ(page->state()->selectedApp(), selected);

  scanner->scanApps();
  ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));
  // New records: the pane still shows the record chosen before the rescan, and no row is it.
  EXPECT_EQ(page->state()->selectedApp(), selected);
  EXPECT_EQ(tab()->detailPane()->app(), selected);
  // The new Alpha has the same name, identifier and path as the selected record and still does not
  // count as selected, so none of these decides it.
  for (const AppInfoPtr& app : rows()->apps()) EXPECT_FALSE(page->state()->isSelected(*app));
}

TEST_F(UninstallerPageTest, UninstallOfTheRecordHeldAcrossARescanTakesItsRowOut) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  // After this scan the pane holds a record that no row has any more. The uninstall therefore
  // cannot find the row to remove by comparing records; Alpha's new row has to go all the same.
  scanner->scanApps();
  ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning(); }));

  AlertSeen confirmation, result;
  uninstallThroughAlerts(confirmButton(), &confirmation, &result);
  EXPECT_EQ(confirmation.title, "Uninstall Alpha?");
  EXPECT_EQ(result.informativeText, "Successfully uninstalled Alpha and moved application bundle and residues to Trash.");
  EXPECT_EQ(result.icon, QMessageBox::Information);
  EXPECT_FALSE(std::filesystem::exists(alpha));
  ASSERT_TRUE(waitUntil([&] { return rowOfName("Alpha") == -1; }));
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Beta"}));
  // The scanner's own list has to lose the application too, since the tab takes its count from
  // there.
  EXPECT_EQ(page->tabPicker()->button(0)->text(), "Installed Apps (1)");
  EXPECT_FALSE(page->state()->selectedApp());
  EXPECT_FALSE(tab()->detailPane());
}

TEST_F(UninstallerPageTest, LeftoverTicksLiveInTheRecordAndAnUntickedOneStays) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  AppDetailPane* pane = tab()->detailPane();
  ASSERT_TRUE(pane);
  // Kept for the whole test, because the ticks are stored in this record. The pane's check boxes
  // only show them.
  const AppInfoPtr alphaRecord = pane->app();
  ASSERT_EQ(alphaRecord->associatedItems().size(), 2u);
  ASSERT_EQ(pane->leftoverChecks().size(), 2u);
  EXPECT_EQ(pane->leftoverChecks()[0]->state(), ui::CheckState::on);  // a fresh scan ticks every leftover
  const QString total = pane->findChild<QLabel*>("totalSize")->text();

  // The order of the two leftovers is not taken for granted: the place of the logs folder is
  // looked up, and 1 - logsPosition is then the other one. If the logs are at 0, the cache is at
  // 1.
  const size_t logsPosition = alphaRecord->associatedItems()[0].url() == alphaLogs ? 0 : 1;
  QTest::mouseClick(pane->leftoverChecks()[logsPosition], Qt::LeftButton);
  EXPECT_FALSE(alphaRecord->associatedItems()[logsPosition].isSelected());
  EXPECT_EQ(pane->leftoverChecks()[logsPosition]->state(), ui::CheckState::off);
  EXPECT_EQ(pane->findChild<QLabel*>("totalSize")->text(), total);  // sizes count every leftover
  pane->toggleLeftover(7);  // a position outside the list changes nothing
  EXPECT_EQ(alphaRecord->associatedItems()[1 - logsPosition].isSelected(), true);

  // Another application and back: the tick is still off, read from the record.
  clickRow(rowOfName("Beta"));
  clickRow(rowOfName("Alpha"));
  // The pane is fetched anew, as `pane` may be gone once another application was selected.
  // Comparing with the record makes sure that it shows Alpha again and not still Beta.
  ASSERT_TRUE(waitUntil([&] { return tab()->detailPane() && tab()->detailPane()->app() == alphaRecord; }));
  EXPECT_EQ(tab()->detailPane()->leftoverChecks()[logsPosition]->state(), ui::CheckState::off);

  AlertSeen confirmation, result;
  uninstallThroughAlerts(confirmButton(), &confirmation, &result);
  EXPECT_FALSE(std::filesystem::exists(alpha));
  // The ticked cache folder goes along with the bundle, so the folder that stays in the next check
  // stays because of its tick and not because leftovers are skipped as a whole.
  EXPECT_FALSE(std::filesystem::exists(alphaCache));
  EXPECT_TRUE(std::filesystem::exists(alphaLogs));  // unticked: left on disk
}

TEST_F(UninstallerPageTest, LeftoversThatStayAreReportedNotClaimedMoved) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  // Made stuck only after the scan, so the cache folder is still listed and ticked and just its
  // move fails.
  files->addStuck(alphaCache);
  AlertSeen confirmation, result;
  uninstallThroughAlerts(confirmButton(), &confirmation, &result);
  // The bundle has gone, so this counts as an uninstall, but with a warning. The number is that of
  // the ticked leftovers that failed: one of two here, as the logs folder does move.
  EXPECT_EQ(result.title, "App Uninstaller");
  EXPECT_EQ(result.informativeText,
            "Uninstalled Alpha and moved the application bundle to Trash, but 1 selected leftover item could not be "
            "moved.");
  EXPECT_EQ(result.icon, QMessageBox::Warning);
  EXPECT_TRUE(std::filesystem::exists(alphaCache));
  EXPECT_FALSE(std::filesystem::exists(alphaLogs));
}

TEST_F(UninstallerPageTest, RefusedBundleReportsTheFailureAndKeepsTheSelection) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  const AppInfoPtr selected = page->state()->selectedApp();
  // This time the bundle itself refuses. The uninstall then stops there: the leftovers stay on
  // disk, and the row and the selection are kept so that the user can try again.
  files->addStuck(alpha);
  AlertSeen confirmation, result;
  uninstallThroughAlerts(confirmButton(), &confirmation, &result);
  EXPECT_EQ(result.informativeText,
            "Could not move Alpha.app to Trash. Please verify permissions or administrator credentials.");
  EXPECT_EQ(result.buttons, QStringList{"OK"});
  EXPECT_EQ(result.icon, QMessageBox::Warning);
  // The page keeps the text it showed, which lets other tests tell from an empty value that no
  // uninstall was reported.
  EXPECT_EQ(page->uninstallResult(), result.informativeText);
  // A row removed by mistake could vanish a little later, so the loop runs before the selection
  // and the row are checked.
  spin(std::chrono::milliseconds(30));
  EXPECT_EQ(page->state()->selectedApp(), selected);
  EXPECT_EQ(tab()->detailPane()->app(), selected);
  EXPECT_NE(rowOfName("Alpha"), -1);
  EXPECT_TRUE(std::filesystem::exists(alpha));
  EXPECT_TRUE(std::filesystem::exists(alphaCache));
}

TEST_F(UninstallerPageTest, CancelAndAConfirmationWithoutSelectionChangeNothing) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  AlertSeen confirmation;
  // No result record is passed, because Cancel must not lead to a second alert.
  uninstallThroughAlerts(QStringLiteral("Cancel"), &confirmation, nullptr);
  EXPECT_EQ(confirmation.buttons, (QStringList{"Cancel", confirmButton()}));
  EXPECT_EQ(confirmation.informativeText,
            "This will move the application bundle and all selected ~/Library leftover files into the Trash. "
            "You can restore them from Trash if needed.");
  EXPECT_TRUE(std::filesystem::exists(alpha));
  EXPECT_EQ(page->state()->selectedApp()->name(), "Alpha");
  EXPECT_FALSE(page->uninstallResult().has_value());
  EXPECT_FALSE(anyAlertOpen());

  // Clearing the selection takes the pane and its button away, so the confirmation has to be
  // opened by a direct call below. This is the case of a selection that is lost before the user
  // answers.
  page->state()->setSelectedApp(nullptr);
  AlertSeen noApp;
  answerAlertNamed(QStringLiteral("uninstallConfirmation"), confirmButton(), &noApp);
  page->confirmUninstall();
  // With no application to name, the title falls back to a general one. It is checked right after
  // the call, so the alert has to be answered before confirmUninstall() returns.
  EXPECT_EQ(noApp.title, "Uninstall App?");
  spin(std::chrono::milliseconds(30));
  EXPECT_FALSE(anyAlertOpen());
  EXPECT_FALSE(page->uninstallResult().has_value());
  EXPECT_EQ(scanner->installedApps().size(), 2u);
}

// The page is destroyed between the question and the answer. Confirming then must neither touch
// the deleted page nor move a file, and no result alert may follow.
TEST_F(UninstallerPageTest, PageReplacedWhileTheConfirmationIsOpenUninstallsNothing) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  QWidget window;
  window.resize(1200, 760);
  // Held by a plain pointer and owned by the window, since the handler below deletes it by hand.
  // The fixture's `page` stays null here, so its row helpers cannot be used and the row is looked
  // up directly.
  auto* view = new AppUninstallerView(scanner.get(), &theme, &window);
  view->resize(window.size());
  window.show();
  ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning() && !scanner->installedApps().empty(); }));
  AppList* apps = view->installedAppsTab()->list();
  int alphaRow = -1;
  for (int row = 0; row < apps->rowModel()->rowCount(); ++row)
    if (apps->rowModel()->appAt(row)->name() == "Alpha") alphaRow = row;
  QTest::mouseClick(apps->viewport(), Qt::LeftButton, {}, apps->visualRect(apps->rowModel()->index(alphaRow)).center());

  bool answered = false;
  // Has to be set before the press that opens the alert. The handler captures by reference, which
  // works because the test waits for `answered` before its locals go away.
  onNextModal([&](QWidget* modal) {
    delete view;  // the section is left while the alert is open
    // The alert has to outlive the page for this: its buttons are still read and pressed after the
    // delete.
    for (QAbstractButton* button : qobject_cast<QMessageBox*>(modal)->buttons())
      if (button->text() == confirmButton()) button->click();
    answered = true;
  });
  // `view` may be deleted by the time this statement has finished, so nothing after it uses the
  // pointer.
  view->installedAppsTab()->detailPane()->findChild<QAbstractButton*>("uninstallButton")->click();
  ASSERT_TRUE(waitUntil([&] { return answered; }));
  // Time for an uninstall or a result alert that was wrongly started to show itself.
  spin(std::chrono::milliseconds(50));
  EXPECT_FALSE(anyAlertOpen());
  EXPECT_TRUE(std::filesystem::exists(alpha));
  EXPECT_EQ(scanner->installedApps().size(), 2u);
}

TEST_F(UninstallerPageTest, TrashingOrphansUpdatesRowsTotalAndCount) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  page->tabPicker()->button(1)->click();
  OrphanedResiduesTab* orphans = page->orphanedResiduesTab();
  ResidueList* residues = orphans->list();
  ASSERT_EQ(residues->rowModel()->rowCount(), 2);
  EXPECT_EQ(residues->rowModel()->itemAt(0).url(), oldTool);  // largest first
  // Summed before anything is trashed, so that the label can later be checked against total -
  // goneSize.
  const int64_t total = residues->rowModel()->itemAt(0).size() + residues->rowModel()->itemAt(1).size();
  EXPECT_EQ(orphans->totalLabel()->text(), "Total: " + platform::formatFileBytes(total));

  // A folder that cannot move: row, total and count stay, and nothing is said.
  files->addStuck(oldTool);
  // The list gives the button's place as a rectangle in the viewport, so the click is sent there
  // and not to a button widget.
  QTest::mouseClick(residues->viewport(), Qt::LeftButton, {}, residues->buttonRect(0).center());
  spin(std::chrono::milliseconds(30));
  EXPECT_EQ(residues->rowModel()->rowCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(oldTool));
  EXPECT_FALSE(anyAlertOpen());

  // A click beside the button does nothing either.
  QTest::mouseClick(residues->viewport(), Qt::LeftButton, {}, residues->visualRect(residues->rowModel()->index(1)).center());
  spin(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(goneApp));

  // Read before the click, because the row and its item are gone afterwards.
  const int64_t goneSize = residues->rowModel()->itemAt(1).size();
  QTest::mouseClick(residues->viewport(), Qt::LeftButton, {}, residues->buttonRect(1).center());
  ASSERT_TRUE(waitUntil([&] { return residues->rowModel()->rowCount() == 1; }));
  EXPECT_FALSE(std::filesystem::exists(goneApp));
  EXPECT_EQ(orphans->totalLabel()->text(), "Total: " + platform::formatFileBytes(total - goneSize));
  EXPECT_EQ(page->tabPicker()->button(1)->text(), "Orphaned Residues (1)");
  // One orphan is left, the one that could not move, so the list still has to be shown.
  EXPECT_FALSE(orphans->showsEmptyState());

  files->clearStuck();  // the folder can move now: the same row is tried again
  QTest::mouseClick(residues->viewport(), Qt::LeftButton, {}, residues->buttonRect(0).center());
  ASSERT_TRUE(waitUntil([&] { return residues->rowModel()->rowCount() == 0; }));
  EXPECT_TRUE(orphans->showsEmptyState());
  EXPECT_EQ(orphans->findChild<QLabel*>("emptyTitle")->text(), "No Orphaned Leftovers Found");
  EXPECT_EQ(orphans->totalLabel()->text(), "Total: " + platform::formatFileBytes(0));
  EXPECT_EQ(page->tabPicker()->button(1)->text(), "Orphaned Residues (0)");
}

TEST_F(UninstallerPageTest, EachGestureOnATrashButtonTrashesAtMostThePressedResidue) {
  layOutFixture();
  // Three more orphans make five rows. The click and the double click take one each, so the last
  // gesture still finds three, the least that the check in the loop accepts. At 150,000 bytes they
  // sort after the two of the fixture.
  for (const char* name : {"Lost A", "Lost B", "Lost C"})
    home.tree().fileOfSize(std::string("Library/Caches/") + name + "/blob", 150'000);
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  page->tabPicker()->button(1)->click();
  ResidueList* residues = page->orphanedResiduesTab()->list();
  const struct {
    Gesture gesture;
    bool trashes;
  } cases[] = {{Gesture::click, true}, {Gesture::doubleClick, true}, {Gesture::releasedElsewhere, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(gestureName(c.gesture));
    // The button rectangles come from the list's layout, which has to be up to date after the
    // previous gesture removed a row.
    residues->doItemsLayout();
    const int count = residues->rowModel()->rowCount();
    ASSERT_GE(count, 3);
    // Copied before the gesture, since row 0 may be another residue afterwards.
    const Path pressed = residues->rowModel()->itemAt(0).url();
    trash->calls.clear();
    // Between the two clicks the trashed row leaves, and the next one moves up under the mouse.
    perform(c.gesture, residues->viewport(), residues->buttonRect(0).center(), residues->buttonRect(1).center(),
            [&] { waitUntil([&] { return residues->rowModel()->rowCount() < count; }); });
    spin(std::chrono::milliseconds(30));
    // For the double click exactly one path is expected: the second press lands on the button of
    // the residue that moved up, which must not be trashed. A press released on another row's
    // button trashes neither of them.
    EXPECT_EQ(trash->calls, c.trashes ? std::vector{pressed} : std::vector<Path>{});
    EXPECT_EQ(residues->rowModel()->rowCount(), c.trashes ? count - 1 : count);
  }
}

TEST_F(UninstallerPageTest, RevealSelectsTheBundleAndRowsDrawTheirIconOrTheSymbol) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  // The workspace is global to the process, so the recording one is taken out again right after
  // the click, before any check; otherwise later tests would go on using it. The local pointer
  // keeps it alive for the check of what was revealed.
  auto workspace = std::make_shared<RecordingWorkspace>();
  platform::setWorkspace(workspace);
  openPage();
  clickRow(rowOfName("Beta"));
  paneButton("revealButton")->click();
  platform::setWorkspace(nullptr);
  EXPECT_EQ(workspace->revealed, std::vector<Path>{beta});

  const AppInfoPtr plain = AppInfo::make("Plain", "p", "1.0", "/A/Plain.app", 1000);
  EXPECT_FALSE(hasDrawableIcon(*plain));
  // Geometry is worked out from a rectangle and a record alone, so no list or painter is needed.
  // An application without a drawable icon gets the smaller 24 point square for the symbol.
  const AppRowView::Geometry withoutIcon = AppRowView::geometry(QRectF(0, 0, 380, AppRowView::rowHeight()), *plain);
  EXPECT_EQ(withoutIcon.icon.size(), QSizeF(24, 24));
  EXPECT_TRUE(withoutIcon.leftover.isNull());  // no leftovers: the size block is one line
  // Smaller than the 32 by 32 expected below, which shows that the icon's rectangle does not
  // follow the size of the image.
  QPixmap image(16, 16);
  image.fill(Qt::red);
  const AppInfoPtr iconic = AppInfo::make("Iconic", "i", "1.0", "/A/Iconic.app", 1000,
                                          {{"/h/Library/Logs/Iconic", AssociatedFileType::logs, 10, false}}, QIcon(image));
  EXPECT_TRUE(hasDrawableIcon(*iconic));
  const AppRowView::Geometry withIcon = AppRowView::geometry(QRectF(0, 0, 380, AppRowView::rowHeight()), *iconic);
  EXPECT_EQ(withIcon.icon.size(), QSizeF(32, 32));
  EXPECT_FALSE(withIcon.leftover.isNull());  // unticked leftovers count in the leftover line
}

TEST_F(UninstallerPageTest, ThemeChangeRecoloursThePaneAndKeepsItsTicks) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  openPage();
  clickRow(rowOfName("Alpha"));
  // Unticked before the theme changes: a rebuilt pane that started from the default would show it
  // ticked again.
  QTest::mouseClick(tab()->detailPane()->leftoverChecks()[0], Qt::LeftButton);
  theme.setCurrentThemeName(QStringLiteral("Deep Ocean"));
  // Fetched after the change, because the pane from before may have been replaced.
  AppDetailPane* pane = tab()->detailPane();
  ASSERT_TRUE(pane);
  const QColor expected = ui::colorsOf(AppTheme::ocean).secondaryAccent;
  EXPECT_EQ(pane->findChild<QLabel*>("totalSize")->palette().color(QPalette::WindowText), expected);
  EXPECT_EQ(pane->leftoverChecks()[0]->state(), ui::CheckState::off);  // rebuilt from the record
  theme.setCurrentThemeName(QStringLiteral("Obsidian Dark"));
}

// The divider between the list and the detail side keeps its place when an application is
// selected, in the page of a window of 1040 by 680 (where the pane needs more than the list's
// ideal width leaves) and of 1280 by 800; the pane then gets at least the width it needs.
TEST_F(UninstallerPageTest, DividerStaysPutWhenAnApplicationIsSelected) {
  layOutFixture();
  scanner = std::make_unique<HeldAppScanner>(env);
  // Both pages are 231 narrower and 65 lower than their windows: 1040 - 809 = 1280 - 1049 = 231,
  // and 680 - 615 = 800 - 735 = 65.
  for (const QSize& size : {QSize(809, 615), QSize(1049, 735)}) {
    SCOPED_TRACE(size.width());
    // Each size gets a new page with nothing selected, because the column has to be measured first
    // without the pane. On the second round the scanner already has its applications, so no new
    // scan starts and the wait passes at once.
    page = std::make_unique<AppUninstallerView>(scanner.get(), &theme);
    page->resize(size);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !scanner->isScanning() && !scanner->installedApps().empty(); }));
    QWidget* column = tab()->findChild<QWidget*>("listColumn");
    ASSERT_TRUE(column);
    // Lets the layout settle, so that `before` is the final place of the column and a late move is
    // not blamed on the selection.
    spin(std::chrono::milliseconds(20));
    const QRect before = column->geometry();
    clickRow(rowOfName("Alpha"));
    ASSERT_TRUE(tab()->detailPane());
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(column->geometry(), before);
    // A column that stays put is not enough: the pane must not pay for it by being squeezed below
    // its minimum width.
    EXPECT_GE(tab()->detailPane()->width(), tab()->detailPane()->minimumSizeHint().width());
  }
}
