/*
 * Drives the application's main window through its public methods and through simulated clicks, on
 * a temporary home folder with a scripted workspace and folder picker. Most tests build a window,
 * let its first scan finish, act, and then compare the window's target folder, scanner state, page
 * or recorded requests. Scans run on worker threads, so their results are awaited with a polled
 * condition instead of being read straight away. Modal alerts are answered by a handler that is
 * set up before the call that opens them. Tests that need a scan held open or a folder refused
 * pass in their own file manager.
 */
#include "app/main_window_view.h"

#include "app/sidebar.h"
#include "app/top_toolbar.h"
#include "app/treemap_section.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "app_test_support.h"
#include "engines/disk_scanner.h"
#include "engines/system_monitor.h"
#include "test_support.h"
#include "views/settings/themes_page.h"
#include "views/care/junk_cleaner_view.h"
#include "views/care/smart_clean_dashboard_view.h"
#include "views/duplicates/duplicate_finder_view.h"
#include "views/uninstaller/app_uninstaller_view.h"
#include "views/search/smart_search_view.h"
#include "views/telemetry/system_monitor_view.h"

#include "engines/junk_scanner.h"
#include "theme/theme_manager.h"

#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace app_testing;
using testing_support::FixtureTree;
using testing_support::waitUntil;

namespace {

// A window on a fixture home, shown so that its first scan runs, and waited on until it finishes.
struct ShownWindow {
  // The environment takes the optional trash and file manager; null leaves the choice to the
  // fixture. Pass false for waitForScan when the file manager holds the scan up, since the wait
  // below could not succeed then.
  explicit ShownWindow(FixtureTree& home, std::shared_ptr<platform::Trash> trash = nullptr,
                       std::shared_ptr<platform::FileManager> files = nullptr, bool waitForScan = true)
      : view(fixtureEnvironment(home.root(), std::move(trash), std::move(files)), scripted.services()) {
    view.resize(1100, 700);
    view.show();
    if (waitForScan) {
      // Both conditions are needed: before the first scan has delivered anything there may be no
      // root, and an idle scanner alone would not show that it has run. A constructor cannot use
      // the ASSERT macros, which return a value-less result, so a timeout is recorded and the test
      // goes on.
      EXPECT_TRUE(waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); }));
    }
  }
  TreemapSection* storage() const { return qobject_cast<TreemapSection*>(view.sectionPage()); }
  // Must stay declared before the view. Members are built in this order, the view's constructor
  // calls services() on this object, and the picker handed over keeps a pointer to it. Destruction
  // runs in reverse, so the view goes first.
  ScriptedServices scripted;
  MainWindowView view;
};

// Separators become "---", so that the order and the grouping of a menu can be compared as one
// list.
QStringList actionTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
  return texts;
}

// Compares the stored text exactly, so a name with an ampersand has to be given with it doubled.
// The result is null when no entry matches.
QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

TEST(MainWindow, SidebarShowsTheEightSectionsAndClickingARowSwitchesThePage) {
  FixtureTree home;
  ShownWindow w(home);
  QListWidget* list = w.view.sidebar()->sectionList();
  ASSERT_EQ(list->count(), 8);
  const auto& cases = navigation_section::allCases();
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(list->item(row)->text(), navigation_section::rawValue(cases[row]));
    EXPECT_EQ(list->item(row)->data(kSectionSymbolRole).toString(), navigation_section::iconName(cases[row]));
  }
  EXPECT_EQ(w.view.selectedSection(), NavigationSection::smartClean);
  // Section 0 is already selected at the start, so it is clicked last. That way each of the eight
  // clicks has to change the page.
  for (int row : {1, 2, 3, 4, 5, 6, 7, 0}) {
    // visualItemRect is in viewport coordinates, and the viewport is also the widget that receives
    // an item view's mouse events, so the click is sent there and not to the list.
    const QRect cell = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w.view.selectedSection(), cases[row]);
    QWidget* page = w.view.sectionPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // Ties each section to the class of its page. A cast gives null for a page of another class,
    // so two sections with swapped pages would fail here even though the selection is right.
    switch (cases[row]) {
      case NavigationSection::smartClean: EXPECT_NE(qobject_cast<SmartCleanDashboardView*>(page), nullptr); break;
      case NavigationSection::treemap: EXPECT_NE(qobject_cast<TreemapSection*>(page), nullptr); break;
      case NavigationSection::duplicates: EXPECT_NE(qobject_cast<DuplicateFinderView*>(page), nullptr); break;
      case NavigationSection::uninstaller: EXPECT_NE(qobject_cast<AppUninstallerView*>(page), nullptr); break;
      case NavigationSection::junk: EXPECT_NE(qobject_cast<JunkCleanerView*>(page), nullptr); break;
      case NavigationSection::search: EXPECT_NE(qobject_cast<SmartSearchView*>(page), nullptr); break;
      case NavigationSection::monitor: EXPECT_NE(qobject_cast<SystemMonitorView*>(page), nullptr); break;
      case NavigationSection::settings: EXPECT_NE(qobject_cast<ThemeSelectorView*>(page), nullptr); break;
    }
  }
}

TEST(MainWindow, EveryScrollingPartHasTheSlimScrollBar) {
  FixtureTree home;
  ShownWindow w(home);
  w.view.resize(1040, 680);
  QListWidget* list = w.view.sidebar()->sectionList();
  const auto& cases = navigation_section::allCases();
  for (int row = 0; row < list->count(); ++row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // Lets pending layout and polish events run, so that the scroll bars are measured as they are
    // shown.
    QApplication::processEvents();
    // The slim bar is 8 points wide and has no arrow buttons; the style's own is wider.
    for (QAbstractScrollArea* area : w.view.findChildren<QAbstractScrollArea*>()) {
      // An area whose vertical bar is turned off never shows one, so its width does not matter.
      if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
      EXPECT_EQ(area->verticalScrollBar()->sizeHint().width(), 8)
          << navigation_section::rawValue(cases[row]).toStdString() << ": " << area->metaObject()->className() << " "
          << area->objectName().toStdString();
    }
  }
}

TEST(MainWindow, EveryPageHeaderKeepsItsTitleWholeAtTheSmallestWindowAndAbove) {
  FixtureTree home;
  ShownWindow w(home);
  QListWidget* list = w.view.sidebar()->sectionList();
  const auto& cases = navigation_section::allCases();
  // The smaller size allows a wrapped title and a shortened subtitle; the larger one has to show
  // both in full on one line, which is checked at the end of the loop.
  for (const QSize size : {QSize(1040, 680), QSize(1280, 800)}) {
    w.view.resize(size);
    for (int row = 0; row < list->count(); ++row) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
      QApplication::processEvents();
      const std::string where =
          navigation_section::rawValue(cases[row]).toStdString() + " at " + std::to_string(size.width());
      // Hidden title blocks are left out, because a page can hold some that are not on show.
      // Exactly one visible block is required per page.
      std::vector<ui::PageTitles*> shown;
      for (ui::PageTitles* titles : w.view.sectionPage()->findChildren<ui::PageTitles*>())
        if (titles->isVisible()) shown.push_back(titles);
      // The storage page is the exception: it must show no title block at all, so there is nothing
      // to measure.
      if (cases[row] == NavigationSection::treemap) {
        EXPECT_TRUE(shown.empty()) << where;
        continue;
      }
      ASSERT_EQ(shown.size(), 1u) << where;
      const ui::WrappedTextLabel* title = shown[0]->title();
      const ui::ElidedTextLabel* subtitle = shown[0]->subtitle();
      const QRect window = w.view.rect();
      // mapTo turns the label's own origin into window coordinates. The rectangle built from it
      // must lie wholly inside the window, so a label pushed past an edge fails even if its size
      // is right.
      EXPECT_TRUE(window.contains(QRect(title->mapTo(&w.view, QPoint()), title->size()))) << where;
      EXPECT_TRUE(window.contains(QRect(subtitle->mapTo(&w.view, QPoint()), subtitle->size()))) << where;
      // The title wraps between words, so it is whole only if its width holds the longest single
      // word and its height holds all the lines that this width leads to. The two checks below
      // cover one each.
      const QFontMetricsF metrics(title->textFont());
      for (const QString& word : title->text().split(QLatin1Char(' ')))
        EXPECT_GE(title->width(), metrics.horizontalAdvance(word)) << where << ": " << word.toStdString() << " cut";
      EXPECT_GE(title->height(), title->heightForWidth(title->width())) << where << ": no line cut";
      const QString shownSubtitle = subtitle->shownText();
      // The subtitle may be shortened, but then it has to end in an ellipsis (U+2026), so the
      // reader can see that text is left out.
      EXPECT_TRUE(shownSubtitle == subtitle->text() || shownSubtitle.endsWith(QChar(0x2026))) << where;
      if (size.width() >= 1280) {
        EXPECT_EQ(title->lineCount(), 1) << where;
        EXPECT_EQ(shownSubtitle, subtitle->text()) << where;
      }
    }
  }
}

TEST(MainWindow, FirstAppearanceCreatesSmartCareOnceAndScansTheHomeFolderAtDepth4) {
  FixtureTree home;
  home.fileOfSize("a/b/c/d/e/f/deep.bin", 10);  // e lies five levels below the target
  home.fileOfSize("top.bin", 5);
  MainWindowView view(fixtureEnvironment(home.root()), ScriptedServices().services());
  int scans = 0;
  // The signal comes at the start and at the end of a scan. Adding the new state counts only the
  // starts, as true adds 1 and false adds 0, so one full scan gives 1.
  QObject::connect(view.diskScanner(), &DiskScanner::isScanningChanged, [&] { scans += view.diskScanner()->isScanning(); });

  // Until the window is first shown there is no engine, and the page holds a progress bar in place
  // of the dashboard.
  EXPECT_EQ(view.smartCleanEngine(), nullptr);
  EXPECT_NE(view.sectionPage()->findChild<QProgressBar*>("smartCareProgress"), nullptr);

  view.show();
  SmartCleanEngine* engine = view.smartCleanEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(qobject_cast<SmartCleanDashboardView*>(view.sectionPage()), nullptr);
  ASSERT_TRUE(waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); }));
  EXPECT_EQ(scans, 1);
  const FileItemPtr root = view.diskScanner()->rootItem();
  EXPECT_EQ(root->url(), home.root());
  EXPECT_EQ(view.currentViewingItem(), root);
  // Counting from the root, a is level 1, b 2, c 3 and d 4, so d is the last folder with its
  // children listed. Folder e at level 5 has none, yet its size still includes the 10 bytes of the
  // file two levels further down.
  const FileItemPtr d = childNamed(childNamed(childNamed(childNamed(root, "a"), "b"), "c"), "d");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->children().has_value());
  const FileItemPtr e = childNamed(d, "e");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->children().has_value());  // collapsed at the depth limit
  EXPECT_EQ(e->size(), 10);

  // Showing the window a second time must neither build another engine nor start another scan. The
  // short spin gives a wrongly queued scan time to begin before the count is read.
  view.hide();
  view.show();
  testing_support::spin(std::chrono::milliseconds(50));
  EXPECT_EQ(view.smartCleanEngine(), engine);
  EXPECT_EQ(scans, 1);
}

TEST(MainWindow, APageBeingReplacedGetsNoMoreEngineNotices) {
  FixtureTree home;
  ShownWindow w(home);
  w.view.setSelectedSection(NavigationSection::junk);
  QPointer<QWidget> old = w.view.sectionPage();
  ASSERT_TRUE(old);
  int heard = 0;
  // The probe hangs on the first widget inside the page, or on the page itself if it has none.
  // Together with the connection on the page below, this covers receivers at two depths of the old
  // page.
  auto* probe = new QObject(old->findChildren<QWidget*>().value(0, old.data()));
  QObject::connect(w.view.junkScanner(), &JunkScanner::isScanningChanged, probe, [&] { ++heard; });
  QObject::connect(w.view.themeManager(), &ThemeManager::currentThemeNameChanged, old, [&] { ++heard; });
  // The signal is emitted by hand, so no real scan is needed. The count of 1 proves that the
  // connection works before the page is replaced; without it the later check would prove nothing.
  emit w.view.junkScanner()->isScanningChanged();
  EXPECT_EQ(heard, 1);
  w.view.setSelectedSection(NavigationSection::duplicates);
  ASSERT_TRUE(old);  // deleted later
  // The old page still exists here, so its connections have not gone through destruction. The
  // count can stay at 1 only if replacing the page cut them, both for the probe and for the page
  // itself.
  emit w.view.junkScanner()->isScanningChanged();
  emit w.view.themeManager()->currentThemeNameChanged();
  EXPECT_EQ(heard, 1);
  // Carries out the pending deletion at once, without returning to an event loop, so that the
  // pointer can be checked on the next line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
}

TEST(MainWindow, NewRootBecomesTheViewedFolderAndTheSelectionMovesToItsPathThere) {
  FixtureTree home;
  home.fileOfSize("a/b/x.bin", 10);
  ShownWindow w(home);
  // The old root stays readable during the rescan, so a non-null root would not show that the new
  // tree has arrived. A changed id does.
  const QUuid oldRoot = w.view.diskScanner()->rootItem()->id();
  const FileItemPtr a = childNamed(w.view.diskScanner()->rootItem(), "a");
  w.view.setCurrentViewingItem(a);
  // Both the viewed folder and the selection are set to "a", and they must end differently: the
  // view goes back to the new root, while the selection stays at the path of "a".
  w.view.selectedItem()->setSelected(a);
  w.view.rescan();
  ASSERT_TRUE(waitUntil([&] { return w.view.diskScanner()->rootItem()->id() != oldRoot; }));
  EXPECT_EQ(w.view.currentViewingItem(), w.view.diskScanner()->rootItem());
  // The node of the new tree at the same path, not the node of the tree gone.
  EXPECT_EQ(w.view.selectedItem()->selected(), childNamed(w.view.diskScanner()->rootItem(), "a"));
  EXPECT_NE(w.view.selectedItem()->selected(), a);
}

TEST(MainWindow, TelemetryRunsOnlyOnItsSectionWhileTheApplicationIsActive) {
  FixtureTree home;
  ShownWindow w(home);
  SystemMonitor* monitor = w.view.systemMonitor();
  EXPECT_FALSE(monitor->isMonitoring());
  w.view.setSelectedSection(NavigationSection::monitor);
  EXPECT_NE(qobject_cast<SystemMonitorView*>(w.view.sectionPage()), nullptr);
  EXPECT_TRUE(monitor->isMonitoring());
  // The state change is passed in directly, so the test does not depend on which window the
  // desktop has in focus.
  w.view.handleApplicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(monitor->isMonitoring());
  w.view.handleApplicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(monitor->isMonitoring());
  w.view.setSelectedSection(NavigationSection::settings);
  EXPECT_FALSE(monitor->isMonitoring());
  // Becoming active is not enough to start monitoring: the settings section is open, so the
  // monitor has to stay off.
  w.view.handleApplicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(monitor->isMonitoring());
  w.view.setSelectedSection(NavigationSection::monitor);
  EXPECT_TRUE(monitor->isMonitoring());
  // The stand-in page's deferred deletion must not stop a monitor restarted meanwhile.
  w.view.setSelectedSection(NavigationSection::junk);
  w.view.setSelectedSection(NavigationSection::monitor);
  testing_support::spin(std::chrono::milliseconds(20));
  EXPECT_TRUE(monitor->isMonitoring());
}

TEST(MainWindow, SearchPageReceivesTheCurrentTarget) {
  FixtureTree home;
  home.folder("Downloads");
  ShownWindow w(home);
  w.view.setSelectedSection(NavigationSection::search);
  auto* search = qobject_cast<SmartSearchView*>(w.view.sectionPage());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->targetFolder(), home.root());
  // The search page is already open and is not fetched again, so the new target has to reach the
  // existing page.
  w.view.requestScan(home.path("Downloads"));
  EXPECT_EQ(search->targetFolder(), home.path("Downloads"));
}

// Toolbar and folder menu

TEST(Toolbar, FolderMenuWithAnEmptyCloudStorageFolder) {
  FixtureTree home;
  home.folder("Library/CloudStorage");
  ShownWindow w(home);
  std::unique_ptr<QMenu> menu(w.view.topToolbar()->buildFolderMenu(nullptr));
  // With no provider folder present, the three cloud entries are still listed, in a group of their
  // own between two separators.
  EXPECT_EQ(actionTexts(menu.get()),
            (QStringList{"Home Folder (~/)", "Downloads", "Documents", "Desktop", "Applications (/Applications)",
                         "Entire Drive (/)", "---", "iCloud Drive", "Google Drive", "OneDrive", "---",
                         "Choose Custom Folder..."}));
}

TEST(Toolbar, FolderMenuWithProvidersAndEscapedNames) {
  FixtureTree home;
  home.folder("Library/CloudStorage/GoogleDrive-me");
  home.folder("Library/CloudStorage/Dropbox");
  home.folder("Library/CloudStorage/Tom & Jerry");
  ShownWindow w(home);
  std::unique_ptr<QMenu> menu(w.view.topToolbar()->buildFolderMenu(nullptr));
  const QStringList texts = actionTexts(menu.get());
  // Skips the six fixed entries and their separator, 7 in all, and drops the last separator and
  // the custom entry, 2 more. Hence size minus 9: a menu of 14 entries leaves the 5 cloud ones.
  const QStringList cloud = texts.mid(7, texts.size() - 9);
  EXPECT_EQ(cloud.size(), 5);
  EXPECT_EQ(cloud.front(), "iCloud Drive");
  EXPECT_TRUE(cloud.contains("Dropbox"));
  EXPECT_TRUE(cloud.contains("Tom && Jerry"));  // shown with its "&", not as a mnemonic
  // The folder "GoogleDrive-me" and the standing Google Drive entry have to merge into one.
  // OneDrive has no folder here and is still listed, last.
  EXPECT_EQ(cloud.count("Google Drive"), 1);
  EXPECT_EQ(cloud.back(), "OneDrive");
  EXPECT_EQ(actionNamed(menu.get(), "Dropbox")->data().toString(), "cube.box.fill");
}

TEST(Toolbar, FixedTargetSetsTheTargetAndScansIt) {
  FixtureTree home;
  home.fileOfSize("Downloads/file.bin", 7);
  ShownWindow w(home);
  std::unique_ptr<QMenu> menu(w.view.topToolbar()->buildFolderMenu(nullptr));
  actionNamed(menu.get(), "Downloads")->trigger();
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("Downloads"));
  EXPECT_EQ(w.view.topToolbar()->folderButton()->text(), "Downloads");
  // The scanner may look idle with the home folder's tree still in place, so the wait also asks
  // for the root to be the new target.
  ASSERT_TRUE(waitUntil([&] {
    return !w.view.diskScanner()->isScanning() && w.view.diskScanner()->rootItem()->url() == home.path("Downloads");
  }));
  EXPECT_EQ(w.view.currentViewingItem()->size(), 7);
}

TEST(Toolbar, FixedTargetsAreTheDesktopsStandardFolders) {
  FixtureTree home;
  home.fileOfSize("Heruntergeladen/file.bin", 9);
  Environment env = fixtureEnvironment(home.root(), nullptr, nullptr);
  // The folder's name on disk differs from the menu text. The entry keeps the label "Downloads",
  // and triggering it has to lead to this path.
  env.places.folders[size_t(platform::StandardFolder::downloads)] = home.path("Heruntergeladen");
  env.places.folders[size_t(platform::StandardFolder::desktop)].clear();  // turned off: no entry
  ScriptedServices scripted;
  MainWindowView view(env, scripted.services());
  std::unique_ptr<QMenu> menu(view.topToolbar()->buildFolderMenu(nullptr));
  EXPECT_EQ(actionTexts(menu.get()).mid(0, 6),
            (QStringList{"Home Folder (~/)", "Downloads", "Documents", "Applications (/Applications)",
                         "Entire Drive (/)", "---"}));
  actionNamed(menu.get(), "Downloads")->trigger();
  EXPECT_EQ(view.selectedTargetFolder(), home.path("Heruntergeladen"));
  // This window is never shown, so no first scan has left a root behind. The null check keeps the
  // condition valid until the triggered scan delivers one.
  ASSERT_TRUE(waitUntil([&] {
    return !view.diskScanner()->isScanning() && view.diskScanner()->rootItem() &&
           view.diskScanner()->rootItem()->url() == home.path("Heruntergeladen");
  }));
}

TEST(Toolbar, TargetNames) {
  EXPECT_EQ(TopToolbar::targetName("/"), "/");
  EXPECT_EQ(TopToolbar::targetName("/home/user/Downloads"), "Downloads");
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  // The byte 0xff is not valid UTF-8, so it is shown as the replacement character U+FFFD.
  EXPECT_EQ(TopToolbar::targetName(platform::Path("/tmp/a\xff" "b")), QString::fromUtf8("a\uFFFDb"));
}

TEST(Toolbar, CancelWhileScanningAndRescanAfterwards) {
  FixtureTree home;
  home.fileOfSize("slow/file.bin", 3);
  auto gate = std::make_shared<GateFileManager>(home.path("slow"));
  // The gate holds the scan at the "slow" folder, so waiting for the end here would time out. It
  // also keeps the scanner busy while the toolbar is checked.
  ShownWindow w(home, nullptr, gate, false);
  GateRelease release{gate};  // before the window joins its workers
  TopToolbar* bar = w.view.topToolbar();
  ASSERT_TRUE(w.view.diskScanner()->isScanning());
  EXPECT_TRUE(bar->cancelButton()->isVisible());
  EXPECT_FALSE(bar->rescanButton()->isVisible());
  EXPECT_TRUE(bar->progressLabel()->isVisible());
  EXPECT_FALSE(bar->progressLabel()->text().isEmpty());
  QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
  // The gate is still closed at this point, so the scanner has to report the cancel without
  // waiting for the held folder.
  ASSERT_TRUE(waitUntil([&] { return !w.view.diskScanner()->isScanning(); }));
  EXPECT_FALSE(bar->cancelButton()->isVisible());
  EXPECT_TRUE(bar->rescanButton()->isVisible());
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return w.view.diskScanner()->rootItem() != nullptr; }));
  QTest::mouseClick(bar->rescanButton(), Qt::LeftButton);
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  ASSERT_TRUE(waitUntil([&] { return !w.view.diskScanner()->isScanning(); }));
  // The size of 3 shows that the rescan read the folder at which the first run was stopped.
  EXPECT_EQ(childNamed(w.view.diskScanner()->rootItem(), "slow")->size(), 3);
}

// Cloud access

TEST(CloudAccess, ReadableFolderIsScannedWithoutAsking) {
  FixtureTree home;
  home.fileOfSize("Library/CloudStorage/Dropbox/a.bin", 4);
  ShownWindow w(home);
  w.view.requestCloudAccessAndScan("Dropbox", home.path("Library/CloudStorage/Dropbox"));
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("Library/CloudStorage/Dropbox"));
  EXPECT_TRUE(waitUntil([&] { return w.view.diskScanner()->rootItem()->name() == "Dropbox"; }));
}

TEST(CloudAccess, UnreadableFolderAsksWithTheExactTexts) {
  FixtureTree home;
  const platform::Path dropbox = home.folder("Library/CloudStorage/Dropbox");
  const platform::Path granted = home.folder("Granted");
  auto files = std::make_shared<RefusingFileManager>();
  files->refused.insert(dropbox);
  ShownWindow w(home, nullptr, files);

  AlertSeen seen;
  // Has to come before the request: the alert is modal, so the call below returns only after it
  // has been answered. That is also why the texts can be checked right after it.
  answerNextAlert("Cancel", &seen);
  w.view.requestCloudAccessAndScan("Dropbox", dropbox);
  EXPECT_EQ(seen.text, "Permission Required for Dropbox");
  EXPECT_EQ(
      seen.informativeText,
      "The system requires permission to scan your Dropbox files.\n\nClick 'Grant Permission' to select your Dropbox "
      "folder and authorize access, or open System Settings.");
  EXPECT_EQ(seen.buttons.size(), 3);
  for (const char* button : {"Grant Permission", "Cancel", "Open System Settings"})
    EXPECT_TRUE(seen.buttons.contains(button)) << button;
  EXPECT_EQ(seen.shownButtons, (QStringList{"Grant Permission", "Cancel", "Open System Settings"}));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);  // the name is a file name
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  EXPECT_TRUE(w.scripted.requests.empty());
  EXPECT_TRUE(w.scripted.workspace->opened.empty());

  answerNextAlert("Open System Settings", nullptr);
  w.view.requestCloudAccessAndScan("Dropbox", dropbox);
  ASSERT_EQ(w.scripted.workspace->opened.size(), 1u);
  EXPECT_EQ(w.scripted.workspace->opened[0], kPrivacySettingsLink);
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());

  // The scripted answer is still empty, which stands for a cancelled picker. The request is
  // recorded all the same, and the target must not change.
  answerNextAlert("Grant Permission", nullptr);  // the picker is cancelled
  w.view.requestCloudAccessAndScan("Dropbox", dropbox);
  ASSERT_EQ(w.scripted.requests.size(), 1u);
  EXPECT_EQ(w.scripted.requests[0].startDirectory, dropbox);
  EXPECT_EQ(w.scripted.requests[0].prompt, "Grant Access");
  EXPECT_EQ(w.scripted.requests[0].message, "Select your Dropbox folder to grant Quivane scanning permission.");
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());

  // The chosen folder is deliberately not the one asked about: the scan has to follow what the
  // picker returned.
  w.scripted.answer = granted;
  answerNextAlert("Grant Permission", nullptr);
  w.view.requestCloudAccessAndScan("Dropbox", dropbox);
  EXPECT_EQ(w.view.selectedTargetFolder(), granted);
  EXPECT_TRUE(waitUntil([&] { return w.view.diskScanner()->rootItem()->url() == granted; }));
}

// Where the desktop has no settings program, the prompt neither offers one nor tells to open it.
TEST(CloudAccess, NoSettingsButtonWhereThereAreNoSettingsToOpen) {
  struct SettingsLessWorkspace : RecordingWorkspace {
    bool canOpenUrl(const QUrl& url) const override { return url.scheme() != "x-apple.systempreferences"; }
  };
  FixtureTree home;
  const platform::Path dropbox = home.folder("Library/CloudStorage/Dropbox");
  auto files = std::make_shared<RefusingFileManager>();
  files->refused.insert(dropbox);
  ScriptedServices scripted;
  // Replaced before services() is called, because that call hands over the pointer held at that
  // moment.
  scripted.workspace = std::make_shared<SettingsLessWorkspace>();
  MainWindowView view(fixtureEnvironment(home.root(), nullptr, files), scripted.services());
  view.show();
  ASSERT_TRUE(waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); }));

  AlertSeen seen;
  answerNextAlert("Cancel", &seen);
  view.requestCloudAccessAndScan("Dropbox", dropbox);
  EXPECT_EQ(seen.text, "Permission Required for Dropbox");
  EXPECT_EQ(seen.informativeText,
            "The system requires permission to scan your Dropbox files.\n\nClick 'Grant Permission' to select your "
            "Dropbox folder and authorize access.");
  EXPECT_EQ(seen.shownButtons, (QStringList{"Grant Permission", "Cancel"}));
  EXPECT_TRUE(scripted.workspace->opened.empty());
}

// A cloud folder that does not exist is not found, not refused: no permission is asked for and no
// settings are offered; the picker stands in for it.
TEST(CloudAccess, MissingFolderIsNotFound) {
  FixtureTree home;
  const platform::Path chosen = home.folder("Chosen");
  const platform::Path iCloud = home.path("Library/Mobile Documents/com~apple~CloudDocs");
  // The iCloud path is never created, and the default file manager refuses nothing, so absence is
  // the sole reason for the alert.
  ShownWindow w(home);

  AlertSeen seen;
  answerNextAlert("Cancel", &seen);
  w.view.requestCloudAccessAndScan("iCloud Drive", iCloud);
  EXPECT_EQ(seen.title, "Folder Not Found");
  EXPECT_EQ(seen.text, "Folder Not Found");
  EXPECT_EQ(seen.informativeText,
            "Your iCloud Drive folder does not exist on this computer.\n\nClick 'Choose Another Folder...' to select "
            "a folder to scan instead.");
  EXPECT_EQ(seen.shownButtons, (QStringList{"Choose Another Folder...", "Cancel"}));
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
  EXPECT_TRUE(w.scripted.requests.empty());
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());

  // Escape has to act like Cancel and must not open the picker.
  onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  w.view.requestCloudAccessAndScan("iCloud Drive", iCloud);
  EXPECT_TRUE(w.scripted.requests.empty());

  w.scripted.answer = chosen;
  answerNextAlert("Choose Another Folder...", nullptr);
  w.view.requestCloudAccessAndScan("iCloud Drive", iCloud);
  // A count of exactly 1 also confirms that the two cancelled alerts before it never reached the
  // picker.
  ASSERT_EQ(w.scripted.requests.size(), 1u);
  EXPECT_EQ(w.scripted.requests[0].prompt, "Lucigram Storage");
  EXPECT_EQ(w.view.selectedTargetFolder(), chosen);
  EXPECT_TRUE(w.scripted.workspace->opened.empty());
}

TEST(CloudAccess, EscapeInTheAccessAlertCancels) {
  FixtureTree home;
  const platform::Path dropbox = home.folder("Library/CloudStorage/Dropbox");
  auto files = std::make_shared<RefusingFileManager>();
  files->refused.insert(dropbox);
  ShownWindow w(home, nullptr, files);
  onNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  w.view.requestCloudAccessAndScan("Dropbox", dropbox);
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  EXPECT_TRUE(w.scripted.requests.empty());
  EXPECT_TRUE(w.scripted.workspace->opened.empty());
}

TEST(CloudAccess, CustomFolderPicker) {
  FixtureTree home;
  const platform::Path chosen = home.folder("Chosen");
  ShownWindow w(home);
  w.view.chooseCustomFolder();
  ASSERT_EQ(w.scripted.requests.size(), 1u);
  EXPECT_EQ(w.scripted.requests[0].prompt, "Lucigram Storage");
  // The general picker names no start folder, unlike the one for a cloud provider, which opens at
  // the provider's path.
  EXPECT_FALSE(w.scripted.requests[0].startDirectory.has_value());
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  w.scripted.answer = chosen;
  w.view.chooseCustomFolder();
  EXPECT_EQ(w.view.selectedTargetFolder(), chosen);
}

TEST(MainWindow, ClosingWhileAScanRunsIsClean) {
  FixtureTree home;
  home.fileOfSize("slow/a.bin", 1);
  for (int i = 0; i < 20; ++i) home.fileOfSize("many/f" + std::to_string(i), 10);
  auto gate = std::make_shared<GateFileManager>(home.path("slow"));
  // Held by pointer so that the test can destroy the window at a chosen moment, while the scan is
  // still held at the gate.
  auto view = std::make_unique<MainWindowView>(fixtureEnvironment(home.root(), nullptr, gate),
                                               ScriptedServices().services());
  view->show();
  view->setSelectedSection(NavigationSection::treemap);
  ASSERT_TRUE(view->diskScanner()->isScanning());
  // Release the worker only once tear-down has begun: the scanner joins it before it goes.
  std::thread releaser([gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gate->release();
  });
  // Taken before the window is destroyed; it turns null by itself once the scanner is gone.
  const QPointer<DiskScanner> scanner = view->diskScanner();
  view.reset();
  releaser.join();
  EXPECT_TRUE(scanner.isNull()) << "the scanner went with the window after joining its workers";
  testing_support::spin(std::chrono::milliseconds(20));  // posts of the finished run find no scanner
  EXPECT_TRUE(std::filesystem::exists(home.path("slow/a.bin")));
  EXPECT_TRUE(std::filesystem::exists(home.path("many/f19")));
}
