/*
 * Builds a real main window over fixture folder trees and checks what the storage section shows
 * and does as scans, navigation, rendering switches and trashing change the tree. StorageWindow
 * joins the window to scripted services and can pass in a chosen trash or file manager, so
 * refusals, held scans and failed moves happen on demand. Scans finish while the event loop runs,
 * so tests wait for the tree before they take nodes from it, whereas the effects of trashing are
 * checked straight after the call. Nodes are mostly compared by pointer, which tells a node of the
 * tree shown from one at the same path in an older tree.
 */
#include "app/main_window_view.h"

#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"
#include "app/tree_edit.h"
#include "app/treemap_section.h"
#include "views/storage/item_row.h"
#include "views/storage/treemap_details_view.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "app_test_support.h"
#include "engines/disk_scanner.h"
#include "platform/trash.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace app_testing;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::waitUntil;

namespace {

// Gives an empty string when the label is absent, so a comparison with the expected text fails
// instead of dereferencing null.
QString emptyStateText(TreemapSection* section) {
  auto* label = section->findChild<QLabel*>("emptyStateMessage");
  return label ? label->text() : QString();
}

// A window on a fixture home showing the storage section.
struct StorageWindow {
  // The fixture files must be on disk before a shown window is built, because showing it starts
  // the first scan. With show false no scan runs until the test asks for one.
  StorageWindow(FixtureTree& home, bool show, std::shared_ptr<platform::Trash> trash = nullptr,
                std::shared_ptr<platform::FileManager> files = nullptr)
      : view(fixtureEnvironment(home.root(), std::move(trash), std::move(files)), scripted.services()) {
    view.resize(1100, 700);
    view.setSelectedSection(NavigationSection::treemap);
    if (show) view.show();
  }
  // True once a root exists and no scan runs. After a rescan has been asked for, the old root
  // already meets the first half, so tests that replace a tree also wait for a different root or a
  // new path.
  bool waitForTree() {
    return waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); });
  }
  // Looks the page up again on each call; the cast gives null if the current page is not the
  // storage section.
  TreemapSection* section() const { return qobject_cast<TreemapSection*>(view.sectionPage()); }
  FileItemPtr root() const { return view.diskScanner()->rootItem(); }
  // Must stay declared before view: members are built in declaration order and the view's
  // initializer calls scripted.services(). It is also destroyed after the view for the same
  // reason.
  ScriptedServices scripted;
  MainWindowView view;
};

}  // namespace

TEST(StorageFrame, EmptyStateBeforeAnyScanAndAfterARefusal) {
  FixtureTree home;
  StorageWindow w(home, false);  // never shown: no first scan
  TreemapSection* section = w.section();
  ASSERT_NE(section, nullptr);
  ASSERT_NE(section->emptyState(), nullptr);
  EXPECT_EQ(section->header(), nullptr);
  EXPECT_EQ(section->findChild<QLabel*>("emptyStateTitle")->text(), "Folder Access Not Granted");
  EXPECT_EQ(emptyStateText(section),
            "Quivane respects your privacy. You selected 'Don't Allow' for this directory, so its files were not "
            "pulled into the app.");

  // The target moves to the requested folder even though it cannot be scanned, and the text
  // changes within the call, so nothing is waited for here.
  w.view.requestScan(home.path("missing"));
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("missing"));
  ASSERT_NE(w.section()->emptyState(), nullptr);
  EXPECT_EQ(w.section()->findChild<QLabel*>("emptyStateTitle")->text(), "Folder Not Found");
  EXPECT_EQ(emptyStateText(w.section()), "'missing' does not exist.");
}

// A folder that exists and cannot be read keeps the access texts, also right after a missing one.
TEST(StorageFrame, EmptyStateForAMissingAndForARefusedFolder) {
  FixtureTree home;
  home.fileOfSize("locked/a", 3);
  auto files = std::make_shared<testing_support::RefusingFileManager>();
  // The folder is really there with a 3-byte file; the refusal comes from the file manager given
  // to the window, not from permissions set on disk.
  files->refused = {home.path("locked")};
  StorageWindow w(home, false, nullptr, files);
  const struct {
    const char* folder;
    const char* title;
    const char* text;
  } cases[] = {
      {"missing", "Folder Not Found", "'missing' does not exist."},
      {"locked", "Folder Access Not Granted", "Access not allowed for 'locked'. Permission was denied."},
      {"Applications", "Folder Not Found", "'Applications' does not exist."},
  };
  // One window goes through the cases in turn, so each title and text has to replace the one
  // before. The last case goes from a refusal back to a folder that does not exist.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    w.view.requestScan(home.path(c.folder));
    ASSERT_NE(w.section()->emptyState(), nullptr);
    EXPECT_EQ(w.section()->findChild<QLabel*>("emptyStateTitle")->text(), c.title);
    EXPECT_EQ(emptyStateText(w.section()), c.text);
  }
}

TEST(StorageFrame, EmptyStateButtons) {
  FixtureTree home;
  home.fileOfSize("x.bin", 3);
  StorageWindow w(home, false);
  w.view.requestScan(home.path("missing"));
  auto* choose = w.section()->findChild<QAbstractButton*>("chooseAnotherFolderButton");
  ASSERT_NE(choose, nullptr);
  EXPECT_EQ(choose->text(), "Choose Another Folder...");
  QTest::mouseClick(choose, Qt::LeftButton);  // the picker is cancelled
  // Fatal on purpose, since the next line reads the first request. A cancelled picker must leave
  // the target where it was, on the missing folder.
  ASSERT_EQ(w.scripted.requests.size(), 1u);
  EXPECT_EQ(w.scripted.requests[0].prompt, "Lucigram Storage");
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("missing"));

  auto* scanHome = w.section()->findChild<QAbstractButton*>("scanHomeButton");
  ASSERT_NE(scanHome, nullptr);
  QTest::mouseClick(scanHome, Qt::LeftButton);
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  // The click sets the target at once, but the tree arrives later; the empty state gives way to
  // the header only after that.
  ASSERT_TRUE(w.waitForTree());
  EXPECT_EQ(w.root()->url(), home.root());
  EXPECT_EQ(w.section()->emptyState(), nullptr);
  EXPECT_NE(w.section()->header(), nullptr);
}

TEST(StorageFrame, WhileTheFirstScanRunsOnlyTheEmptyLeftPaneShows) {
  FixtureTree home;
  home.fileOfSize("slow/a.bin", 1);
  home.folder("other");
  // The gate holds the scan at "slow", which keeps the window in its first-scan state for as long
  // as the checks need.
  auto gate = std::make_shared<GateFileManager>(home.path("slow"));
  StorageWindow w(home, true, nullptr, gate);
  // Declared after the window, so it is destroyed first on every way out of the test, including a
  // failed ASSERT.
  GateRelease release{gate};
  // The checks that follow describe a running scan and would mean nothing if it had already ended.
  ASSERT_TRUE(w.view.diskScanner()->isScanning());
  TreemapSection* section = w.section();
  EXPECT_EQ(section->emptyState(), nullptr);
  EXPECT_EQ(section->header(), nullptr);
  EXPECT_EQ(section->details(), nullptr);
  EXPECT_EQ(section->visualizer(), nullptr);
  ASSERT_NE(section->split(), nullptr);

  // A request while scanning changes the target only.
  w.view.requestScan(home.path("other"));
  // Target and tree part ways here: the target is now "other", yet the scan under way still
  // delivers the home folder, and that is what is viewed.
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("other"));
  gate->release();
  ASSERT_TRUE(w.waitForTree());
  EXPECT_EQ(w.root()->url(), home.root());
  EXPECT_EQ(w.view.currentViewingItem(), w.root());
}

TEST(StorageFrame, HeaderUpLevelAndBreadcrumbMoveWithinTheTree) {
  FixtureTree home;
  home.fileOfSize("a/b/x.bin", 10);
  StorageWindow w(home, true);
  ASSERT_TRUE(w.waitForTree());
  EXPECT_NE(w.section()->header(), nullptr);
  EXPECT_EQ(w.section()->upLevelButton(), nullptr);  // the root has no parent

  const FileItemPtr a = childNamed(w.root(), "a");
  const FileItemPtr b = childNamed(a, "b");
  // A QPointer turns null when its widget is deleted, so a new visualiser that happened to get the
  // old address could not pass for the same one.
  const QPointer<QWidget> visualizer = w.section()->visualizer();
  w.view.selectedItem()->setSelected(b);
  w.view.setCurrentViewingItem(b);
  // Drilling down hands the same visualiser the new folder, so its own state survives.
  EXPECT_EQ(w.section()->visualizer(), visualizer.data());
  // The rings must hold the very nodes of b's child list, in the same order, and not those of the
  // folder viewed before.
  EXPECT_EQ(qobject_cast<ColorRingsCanvasView*>(visualizer.data())->items(), *b->children());
  ASSERT_NE(w.section()->upLevelButton(), nullptr);
  EXPECT_EQ(w.section()->upLevelButton()->text(), "Up Level");
  // One click climbs one level, from b to a, and not straight to the root.
  QTest::mouseClick(w.section()->upLevelButton(), Qt::LeftButton);
  EXPECT_EQ(w.view.currentViewingItem(), a);

  // The breadcrumb's first step is the root.
  auto steps = w.section()->header()->findChildren<ui::PillButton*>();
  ASSERT_FALSE(steps.empty());
  // The step is found by its text, the root's display name, so the test does not depend on the
  // order in which findChildren returns the buttons.
  auto root = std::find_if(steps.begin(), steps.end(), [&](ui::PillButton* s) { return s->text() == w.root()->displayName(); });
  ASSERT_NE(root, steps.end());
  QTest::mouseClick(*root, Qt::LeftButton);
  EXPECT_EQ(w.view.currentViewingItem(), w.root());
  // Neither Up Level nor the breadcrumb touches the selection: b is still selected although the
  // view has gone back to the root.
  EXPECT_EQ(w.view.selectedItem()->selected(), b);
}

TEST(StorageFrame, RenderingSwitchKeepsTheViewedFolderAndTheSelection) {
  FixtureTree home;
  home.fileOfSize("a/x.bin", 10);
  home.fileOfSize("y.bin", 4);
  StorageWindow w(home, true);
  ASSERT_TRUE(w.waitForTree());
  const FileItemPtr a = childNamed(w.root(), "a");
  w.view.selectedItem()->setSelected(childNamed(a, "x.bin"));
  w.view.setCurrentViewingItem(a);

  // Checks that the button of the given mode is active and that the others are not. An ASSERT in
  // here leaves only the lambda, not the test.
  auto check = [&](StorageVisualizerMode active) {
    for (StorageVisualizerMode mode : storage_visualizer_mode::allCases()) {
      ui::PillButton* button = w.section()->modeButton(mode);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), storage_visualizer_mode::rawValue(mode));
      EXPECT_EQ(button->property("active").toBool(), mode == active);
    }
  };
  EXPECT_NE(qobject_cast<ColorRingsCanvasView*>(w.section()->visualizer()), nullptr);
  check(StorageVisualizerMode::colorRings);
  QTest::mouseClick(w.section()->modeButton(StorageVisualizerMode::treemap), Qt::LeftButton);
  EXPECT_EQ(w.view.visualizerMode(), StorageVisualizerMode::treemap);
  // Switching the rendering puts a widget of another class in place, so the visualiser is fetched
  // again; the viewed folder and the selection live in the window and carry over.
  EXPECT_NE(qobject_cast<TreemapCanvasView*>(w.section()->visualizer()), nullptr);
  check(StorageVisualizerMode::treemap);
  EXPECT_EQ(w.view.currentViewingItem(), a);
  EXPECT_EQ(w.view.selectedItem()->selected(), childNamed(a, "x.bin"));
  EXPECT_EQ(qobject_cast<TreemapCanvasView*>(w.section()->visualizer())->items(), *a->children());
}

// A folder below the scan depth was measured, never listed: in either rendering it says so, not
// that it is empty, and offers to scan it as the folder menu does.
TEST(StorageFrame, AFolderBelowTheScanDepthOffersItsOwnScan) {
  FixtureTree home;
  home.fileOfSize("dev/web/node_modules/react/cjs/react.development.js", 40);
  home.fileOfSize("dev/web/node_modules/react/cjs/min/react.production.js", 12);
  home.folder("dev/web/node_modules/empty");
  StorageWindow w(home, true);
  ASSERT_TRUE(w.waitForTree());
  const FileItemPtr modules = childNamed(childNamed(childNamed(w.root(), "dev"), "web"), "node_modules");
  const FileItemPtr unlisted = childNamed(childNamed(modules, "react"), "cjs"), empty = childNamed(modules, "empty");
  ASSERT_TRUE(unlisted && empty);
  // A null child list means the folder was never listed; a list with nothing in it means it was
  // listed and found empty. The two messages below rest on this difference, so code that walks
  // children has to test for null first.
  ASSERT_FALSE(unlisted->children());
  ASSERT_TRUE(empty->children());
  // The total is known without a list and includes the file one folder deeper: 40 + 12 = 52 bytes.
  EXPECT_EQ(unlisted->size(), 52);
  for (StorageVisualizerMode mode : storage_visualizer_mode::allCases()) {
    SCOPED_TRACE(storage_visualizer_mode::rawValue(mode).toStdString());
    w.view.setVisualizerMode(mode);
    w.view.setCurrentViewingItem(unlisted);
    QApplication::processEvents();  // a new visualiser shows on the event loop
    auto* frame = qobject_cast<VisualizerFrame*>(w.section()->visualizer());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->emptyStateText(), "Measured but not listed at this scan depth");
    auto* scan = frame->findChild<QAbstractButton*>("scanFolderButton");
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->text(), "Scan This Folder");
    EXPECT_TRUE(scan->isVisible());
    // The reset button would not help here, since no filter is hiding the entries.
    EXPECT_FALSE(frame->resetFilterButton()->isVisible());
    // A listed folder with no entries is empty, and says so.
    w.view.setCurrentViewingItem(empty);
    // The same frame is given the other folder, so the scan button from the step before has to be
    // hidden again.
    EXPECT_EQ(frame->emptyStateText(), "No items matching size threshold");
    EXPECT_FALSE(scan->isVisible());
  }
  w.view.setCurrentViewingItem(unlisted);
  QTest::mouseClick(w.section()->visualizer()->findChild<QAbstractButton*>("scanFolderButton"), Qt::LeftButton);
  const platform::Path cjs = home.path("dev/web/node_modules/react/cjs");
  EXPECT_EQ(w.view.selectedTargetFolder(), cjs);
  // The old tree stays up right after the click, so waitForTree alone could return at once with
  // the old root. Waiting for the new path first rules that out.
  ASSERT_TRUE(waitUntil([&] { return w.root() && w.root()->url() == cjs; }));
  ASSERT_TRUE(w.waitForTree());
  EXPECT_EQ(w.view.currentViewingItem(), w.root());
  ASSERT_TRUE(w.root()->children());
  // Scanned as a root of its own, the folder now lists its two direct entries, the file
  // react.development.js and the folder "min".
  EXPECT_EQ(w.root()->children()->size(), 2u);
}

// The trash action on real files: root > A (B > c.bin, d.bin), e.bin.
class TrashAction : public ::testing::Test {
 protected:
  // Starting totals for the tests below: B has 300 + 50 = 350 bytes in 2 files, A has 350 + 200 =
  // 550 in 3, and the root has 550 + 100 = 650 in 4.
  void SetUp() override {
    home.fileOfSize("A/B/c.bin", 300);
    home.fileOfSize("A/B/c2.bin", 50);
    home.fileOfSize("A/d.bin", 200);
    home.fileOfSize("e.bin", 100);
    trash = std::make_shared<FolderTrash>(bin.root());
    w = std::make_unique<StorageWindow>(home, true, trash);
    ASSERT_TRUE(w->waitForTree());
    root = w->root();
    A = childNamed(root, "A");
    B = childNamed(A, "B");
    ASSERT_TRUE(A && B);
  }
  FixtureTree home;
  // A tree apart from home, so trashed files do not land inside the folder being scanned.
  FixtureTree bin;
  std::shared_ptr<FolderTrash> trash;
  // Built in SetUp and not as a plain member, because the files must exist before the window
  // starts its scan. Declared after home, bin and trash, so the window goes before them.
  std::unique_ptr<StorageWindow> w;
  FileItemPtr root, A, B;
};

TEST_F(TrashAction, ChildOfTheViewedFolder) {
  const FileItemPtr d = childNamed(A, "d.bin");
  w->view.setCurrentViewingItem(A);
  w->view.selectedItem()->setSelected(d);
  const QPointer<QWidget> before = w->section()->visualizer();
  // No wait follows: the file, the tree, the totals and the selection must all be up to date when
  // the call returns.
  w->view.trashFileItem(d);
  EXPECT_FALSE(std::filesystem::exists(home.path("A/d.bin")));
  EXPECT_EQ(childNamed(A, "d.bin"), nullptr);
  // Taking out d.bin's 200 bytes leaves 550 - 200 = 350 in A and 650 - 200 = 450 in the root, with
  // one file fewer in each.
  EXPECT_EQ(A->size(), 350);
  EXPECT_EQ(A->fileCount(), 2);
  EXPECT_EQ(root->size(), 450);  // every ancestor
  EXPECT_EQ(root->fileCount(), 3);
  EXPECT_EQ(w->view.currentViewingItem(), A);
  EXPECT_EQ(w->view.selectedItem()->selected(), nullptr);  // a trashed selection is cleared
  // The views keep their widgets and take the patched list.
  EXPECT_EQ(w->section()->visualizer(), before.data());
  auto* rings = qobject_cast<ColorRingsCanvasView*>(w->section()->visualizer());
  ASSERT_NE(rings, nullptr);
  EXPECT_EQ(rings->items(), *A->children());
}

TEST_F(TrashAction, ASelectionInsideTheTrashedFolderIsClearedAnotherIsKept) {
  const FileItemPtr c = childNamed(B, "c.bin");
  const FileItemPtr e = childNamed(root, "e.bin");
  w->view.selectedItem()->setSelected(c);
  // The selected file is not the trashed node but lies below it, so the selection has to be
  // checked against the whole branch removed.
  w->view.trashFileItem(B);
  EXPECT_EQ(w->view.selectedItem()->selected(), nullptr);
  w->view.selectedItem()->setSelected(e);
  // The selected e.bin lies outside A, so removing A leaves it selected.
  w->view.trashFileItem(A);
  EXPECT_EQ(w->view.selectedItem()->selected(), e);
}

TEST_F(TrashAction, NodeTwoLevelsBelowTheViewedFolder) {
  // The 300 bytes come off each folder on the way up: B 350 to 50, A 550 to 250, root 650 to 350.
  // The viewed root stays in view.
  w->view.trashFileItem(childNamed(B, "c.bin"));
  EXPECT_EQ(B->size(), 50);
  EXPECT_EQ(A->size(), 250);
  EXPECT_EQ(root->size(), 350);
  EXPECT_EQ(w->view.currentViewingItem(), root);
}

TEST_F(TrashAction, TheViewedFolderItselfMovesTheViewToItsParent) {
  w->view.setCurrentViewingItem(B);
  w->view.trashFileItem(B);
  EXPECT_FALSE(std::filesystem::exists(home.path("A/B")));
  // The viewed folder no longer exists, so the view goes to its nearest remaining ancestor, which
  // is A. A keeps d.bin alone, and the root drops by B's 350 bytes to 300.
  EXPECT_EQ(w->view.currentViewingItem(), A);
  EXPECT_EQ(A->children()->size(), 1u);
  EXPECT_EQ(root->size(), 300);
}

TEST_F(TrashAction, AnAncestorOfTheViewedFolderMovesTheViewAboveIt) {
  w->view.setCurrentViewingItem(B);
  w->view.trashFileItem(A);
  // A goes with B inside it, so moving to B's parent would not be enough; the view has to climb
  // past the trashed folder itself. The root keeps the 100 bytes of e.bin.
  EXPECT_EQ(w->view.currentViewingItem(), root);
  EXPECT_EQ(root->size(), 100);
}

TEST_F(TrashAction, AFailedMoveChangesNothing) {
  trash->refuse = true;
  w->view.setCurrentViewingItem(B);
  w->view.trashFileItem(B);
  // One recorded call shows that the move was tried and failed, so the unchanged view, list and
  // totals below are the result of that failure and not of an earlier refusal.
  EXPECT_EQ(trash->calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(home.path("A/B")));
  EXPECT_EQ(w->view.currentViewingItem(), B);
  EXPECT_EQ(A->children()->size(), 2u);
  EXPECT_EQ(A->size(), 550);
  EXPECT_EQ(root->size(), 650);
  EXPECT_EQ(root->fileCount(), 4);
}

// The selection after a new tree is published or the tree is patched: the node at the same path
// in the tree shown, or none; never a node of a tree gone.
TEST(StorageFrame, TheSelectionOnlyEverHoldsANodeOfTheTreeShown) {
  enum Action { rescan, rescanAfterRemoval, switchTarget, trashIt, trashAnother };
  const struct {
    const char* what;
    Action action;
    bool kept;  // the node at the selected path stays selected
  } cases[] = {
      {"rescan", rescan, true},
      {"rescan after the file left the disk", rescanAfterRemoval, false},
      {"a new target", switchTarget, false},
      {"the selection trashed", trashIt, false},
      {"another item trashed", trashAnother, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh folders for each case, since a case may remove files or trash them. They are declared
    // before the window and so outlive it.
    FixtureTree home, other, bin;
    const platform::Path selectedPath = home.fileOfSize("Desktop/x.bin", 10);
    home.fileOfSize("y.bin", 4);
    // With the same relative path under another root, a selection restored by name alone would
    // wrongly survive the change of target.
    other.fileOfSize("Desktop/x.bin", 10);  // the same names elsewhere
    StorageWindow w(home, true, std::make_shared<FolderTrash>(bin.root()));
    ASSERT_TRUE(w.waitForTree());
    // Holding the old root keeps it alive, so a new root cannot take its address and the
    // comparison with oldRoot below is reliable.
    const FileItemPtr oldRoot = w.root();
    const FileItemPtr selected = childNamed(childNamed(oldRoot, "Desktop"), "x.bin");
    w.view.selectedItem()->setSelected(selected);
    switch (c.action) {
      // Takes the file off the disk first and then shares the rescan of the next case.
      case rescanAfterRemoval:
        std::filesystem::remove(selectedPath);
        [[fallthrough]];
      case rescan:
        w.view.rescan();
        break;
      case switchTarget:
        w.view.requestScan(other.root());
        break;
      case trashIt:
        w.view.trashFileItem(selected);
        break;
      case trashAnother:
        w.view.trashFileItem(childNamed(oldRoot, "y.bin"));
        break;
    }
    // These three publish a new tree later and need a wait for a different root. The two trash
    // cases patch the tree in place, so the root stays the same.
    if (c.action == rescan || c.action == rescanAfterRemoval || c.action == switchTarget) {
      ASSERT_TRUE(waitUntil([&] { return w.root() && w.root() != oldRoot && !w.view.diskScanner()->isScanning(); }));
    }
    const FileItemPtr now = w.view.selectedItem()->selected();
    if (c.kept) {
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->url(), selectedPath);
      // The path alone would also match the node of the old tree; this makes sure that the
      // selected node belongs to the tree now shown.
      EXPECT_TRUE(tree_edit::isInTree(now, w.root()));
    } else {
      EXPECT_EQ(now, nullptr);
    }
  }
}

// A menu opened on the old tree closes with it, and neither a menu nor a caller reaches a node of a
// tree no longer shown; where no item is shown (an empty spot of the rings, a selection outside the
// folder viewed) no menu opens.
TEST(StorageFrame, NothingActsOnANodeOfATreeGone) {
  FixtureTree home, other, bin;
  const platform::Path desktop = home.folder("Desktop");
  home.fileOfSize("Desktop/x.bin", 10);
  home.fileOfSize("Documents/z.bin", 8);
  other.fileOfSize("w.bin", 6);
  auto trash = std::make_shared<FolderTrash>(bin.root());
  StorageWindow w(home, true, trash);
  ASSERT_TRUE(w.waitForTree());
  // Finds menus anywhere below the section whether they are visible or not, so a closed menu that
  // has not been deleted yet still counts.
  const auto menus = [&] { return w.section()->findChildren<QMenu*>(); };
  // Sends the event straight to the widget, so the handler has run by the time this returns and
  // its menu can be looked for at once.
  const auto rightClick = [&](QWidget* widget, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
  };
  auto* rings = qobject_cast<ColorRingsCanvasView*>(w.section()->visualizer());
  ASSERT_NE(rings, nullptr);
  const QPoint emptySpot(4, 4);  // a corner of the card, far outside the rings

  // A selection outside the folder viewed is not shown: no menu on an empty spot.
  w.view.selectedItem()->setSelected(childNamed(w.root(), "Documents"));
  // The selected Documents folder is not below Desktop, so with Desktop in view there is nothing
  // for a menu to act on.
  w.view.setCurrentViewingItem(childNamed(w.root(), "Desktop"));
  rings = qobject_cast<ColorRingsCanvasView*>(w.section()->visualizer());
  rightClick(rings->cardArea(), emptySpot);
  EXPECT_TRUE(menus().isEmpty());
  w.view.setCurrentViewingItem(w.root());

  // A menu open when the rescan publishes its tree closes.
  const FileItemPtr oldDesktop = childNamed(w.root(), "Desktop");
  w.view.selectedItem()->setSelected(oldDesktop);
  rings = qobject_cast<ColorRingsCanvasView*>(w.section()->visualizer());
  rightClick(rings->cardArea(), emptySpot);  // acts on the selection, which is shown
  ASSERT_EQ(menus().size(), 1);
  // A QPointer, because closing the menu may also delete it, and it is looked at again after the
  // rescan.
  QPointer<QMenu> open = menus().first();
  EXPECT_TRUE(open->isVisible());
  const FileItemPtr oldRoot = w.root();
  w.view.rescan();
  ASSERT_TRUE(waitUntil([&] { return w.root() != oldRoot && !w.view.diskScanner()->isScanning(); }));
  // Either outcome is fine: the menu has been deleted, or it is closed and still waits for
  // deletion.
  EXPECT_TRUE(!open || !open->isVisible());

  // The old node is refused: the folder stays on disk and in the tree.
  w.view.trashFileItem(oldDesktop);
  // The old node names a path that still exists, so a check of the disk alone would let the move
  // through. No recorded call means the window turned the node down before it asked the trash.
  EXPECT_TRUE(trash->calls.empty());
  EXPECT_TRUE(std::filesystem::exists(desktop));
  EXPECT_NE(childNamed(w.root(), "Desktop"), nullptr);
  w.view.setCurrentViewingItem(oldDesktop);  // nor is it viewed
  EXPECT_EQ(w.view.currentViewingItem(), w.root());

  // After a switch to another folder the selection is gone and an empty spot offers nothing.
  w.view.requestScan(other.root());
  ASSERT_TRUE(
      waitUntil([&] { return w.root() && w.root()->url() == other.root() && !w.view.diskScanner()->isScanning(); }));
  // The selected path was in the first folder and has no counterpart in the new tree, so the
  // selection ends up empty.
  EXPECT_EQ(w.view.selectedItem()->selected(), nullptr);
  rings = qobject_cast<ColorRingsCanvasView*>(w.section()->visualizer());
  ASSERT_NE(rings, nullptr);
  rightClick(rings->cardArea(), emptySpot);
  EXPECT_TRUE(std::all_of(menus().begin(), menus().end(), [](QMenu* menu) { return !menu->isVisible(); }));
  EXPECT_TRUE(trash->calls.empty());
}

// After a trash the contents list reads largest first again, as does every ancestor's list.
TEST_F(TrashAction, EveryAncestorsChildrenAreLargestFirstAfterATrash) {
  // A holds B (350: c.bin 300, c2.bin 50) above d.bin (200); c.bin leaving puts B below d.bin.
  w->view.setCurrentViewingItem(A);
  // The order has to start with B, at 350 bytes against 200, or the swap checked below would prove
  // nothing.
  ASSERT_EQ(A->children()->front(), B);
  w->view.trashFileItem(childNamed(B, "c.bin"));
  // Climbs from the changed folder to the root, whose null parent ends the loop. The comparison is
  // strict, so entries of equal size may stand in either order.
  for (FileItemPtr folder = B; folder; folder = folder->parent())
    EXPECT_TRUE(std::is_sorted(folder->children()->begin(), folder->children()->end(),
                               [](const FileItemPtr& l, const FileItemPtr& r) { return l->size() > r->size(); }))
        << folder->name();
  // B is down to 50 bytes and must now follow d.bin with its 200.
  EXPECT_EQ(*A->children(), (FileItemList{childNamed(A, "d.bin"), B}));
  auto* details = qobject_cast<TreemapDetailsView*>(w->section()->details());
  ASSERT_NE(details, nullptr);
  ItemRowModel* rows = details->contentsList()->rowModel();
  ASSERT_EQ(rows->rowCount(), 2);
  EXPECT_EQ(rows->itemAt(0)->name(), "d.bin");
  // The list on the details side has to follow the new order too, not just the tree behind it.
  EXPECT_EQ(rows->itemAt(1), B);
}

TEST(StorageFrame, AtTheSmallestWindowTheFilterHeaderTextsShowWhole) {
  FixtureTree home;
  home.fileOfSize("a/x.bin", 10);
  StorageWindow w(home, true);
  ASSERT_TRUE(w.waitForTree());
  // Shrinks a window already laid out at 1100 by 700, so the filter header has to give up width it
  // had before.
  w.view.resize(1040, 680);
  for (StorageVisualizerMode mode : storage_visualizer_mode::allCases()) {
    SCOPED_TRACE(storage_visualizer_mode::rawValue(mode).toStdString());
    w.view.setVisualizerMode(mode);
    // Lets the new visualiser be shown and laid out; the widths read below are not final before
    // that.
    QApplication::processEvents();
    for (const char* name : {"thresholdTitle", "dropHint"}) {
      auto* text = w.section()->visualizer()->findChild<QWidget*>(name);
      ASSERT_NE(text, nullptr) << name;
      // At least as wide as its size hint means the text is not cut short. The next check, in the
      // parent's coordinates, makes sure the parent does not clip it either.
      EXPECT_GE(text->width(), text->sizeHint().width()) << name;
      EXPECT_TRUE(text->parentWidget()->rect().contains(text->geometry())) << name;
    }
  }
}

// The trash action with the system's Trash, on a folder of the tree that a link replaced after the
// scan: nothing behind the link moves, and the node stays; a file reached without links still goes.
TEST(StorageTrashAfterASwap, AFolderThatBecameALinkLeadsNowhere) {
  // The system Trash lies under the user's home, so the test takes a home of its own and looks for
  // moved files in its .local/share/Trash/files.
  testing_support::ScopedHome scoped;
  FixtureTree& home = scoped.tree();
  home.fileOfSize("A/B/c.bin", 300);
  home.fileOfSize("e.bin", 100);
  // Uses the same names, B/c.bin, so the scanned path still leads to an existing file once the
  // link is in place: this one, with 7 bytes.
  const platform::Path kept = home.fileOfSize("kept/B/c.bin", 7);
  StorageWindow w(home, true, std::make_shared<platform::FreedesktopTrash>());
  ASSERT_TRUE(w.waitForTree());
  const FileItemPtr A = childNamed(w.root(), "A");
  ASSERT_TRUE(A);
  const FileItemPtr B = childNamed(A, "B");
  ASSERT_TRUE(B);
  const FileItemPtr c = childNamed(B, "c.bin");
  ASSERT_TRUE(c);
  // The nodes were taken before this swap and still carry the scanned paths. The listed file now
  // sits in B-old, while its old path leads through the link to the kept one.
  std::filesystem::rename(home.path("A/B"), home.path("A/B-old"));
  std::filesystem::create_directory_symlink(home.path("kept/B"), home.path("A/B"));

  w.view.trashFileItem(c);
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists(home.path("A/B-old/c.bin")));
  // The move was refused, so the tree must still hold the same node and not drop it as if it had
  // gone.
  EXPECT_EQ(childNamed(B, "c.bin"), c);
  EXPECT_FALSE(std::filesystem::exists(home.path(".local/share/Trash/files/c.bin")));

  // A control on the same window and trash: with no link on its way the file does move, so the
  // refusal above was due to the link.
  w.view.trashFileItem(childNamed(w.root(), "e.bin"));
  EXPECT_FALSE(std::filesystem::exists(home.path("e.bin")));
  EXPECT_TRUE(std::filesystem::exists(home.path(".local/share/Trash/files/e.bin")));
}

namespace {

// Holds the walk at one folder while the gate is closed (open at first).
class HeldFolderFiles : public platform::PosixFileManager {
 public:
  explicit HeldFolderFiles(platform::Path held) : held_(std::move(held)) {}
  // Waits at the held folder while the gate is closed and then gives the ordinary answer, so a
  // scan is delayed there but its result does not change.
  bool isDirectoryListable(const platform::Path& path) const override {
    if (path == held_) gate.pass();
    return PosixFileManager::isDirectoryListable(path);
  }
  // Public so that the test can open and close it during a scan, and mutable because the const
  // method above passes through it. Starting open lets the window's first scan run without a stop.
  mutable testing_support::Gate gate{testing_support::Gate::Open};

 private:
  platform::Path held_;
};

}  // namespace

// An item trashed from the tree shown while a rescan runs: the rescan listed it before it went, and
// its tree, once published, no longer holds it.
TEST(StorageTrashDuringARescan, TheNewTreeHoldsNoItemTrashedMeanwhile) {
  FixtureTree home;
  FixtureTree bin;
  home.fileOfSize("e.bin", 100);
  home.fileOfSize("slow/a.bin", 10);
  home.fileOfSize("A/c.bin", 300);
  auto files = std::make_shared<HeldFolderFiles>(home.path("slow"));
  StorageWindow w(home, true, std::make_shared<FolderTrash>(bin.root()), files);
  ASSERT_TRUE(w.waitForTree());
  const FileItemPtr oldRoot = w.root();
  // Closed before the rescan starts, or the walk could be past "slow" by the time the gate shuts.
  files->gate.close();
  w.view.rescan();
  ASSERT_TRUE(w.view.diskScanner()->isScanning());
  // A running scan alone does not tell how far the walk has come; this waits until it stands at
  // the held folder, so both moves fall in the middle of the scan.
  ASSERT_TRUE(waitUntil([&] { return files->gate.reached(); }));
  // The old tree is still the one shown until the rescan publishes, so its nodes are the ones that
  // can be trashed.
  w.view.trashFileItem(childNamed(oldRoot, "e.bin"));
  w.view.trashFileItem(childNamed(childNamed(oldRoot, "A"), "c.bin"));
  ASSERT_FALSE(std::filesystem::exists(home.path("e.bin")));
  files->gate.open();
  ASSERT_TRUE(waitUntil([&] { return !w.view.diskScanner()->isScanning(); }));
  ASSERT_NE(w.root(), oldRoot);
  EXPECT_EQ(childNamed(w.root(), "e.bin"), nullptr);
  ASSERT_NE(childNamed(w.root(), "A"), nullptr);
  EXPECT_EQ(childNamed(childNamed(w.root(), "A"), "c.bin"), nullptr);
  // Folder A itself was not trashed and stays, but without c.bin's 300 bytes. The new totals must
  // leave out both files: 410 - 100 - 300 = 10 bytes, all from slow/a.bin.
  EXPECT_EQ(childNamed(w.root(), "A")->size(), 0);
  EXPECT_EQ(w.root()->size(), 10);
  ASSERT_NE(childNamed(w.root(), "slow"), nullptr);
}
