#include "app/main_window_view.h"

#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"
#include "app/treemap_section.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "app_test_support.h"
#include "engines/disk_scanner.h"
#include "test_support.h"

#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace app_testing;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::waitUntil;

namespace {

QString emptyStateText(TreemapSection* section) {
  auto* label = section->findChild<QLabel*>("emptyStateMessage");
  return label ? label->text() : QString();
}

// A window on a fixture home showing the storage section.
struct StorageWindow {
  StorageWindow(FixtureTree& home, bool show, std::shared_ptr<platform::Trash> trash = nullptr,
                std::shared_ptr<platform::FileManager> files = nullptr)
      : view(fixtureEnvironment(home.root(), std::move(trash), std::move(files)), scripted.services()) {
    view.resize(1100, 700);
    view.setSelectedSection(NavigationSection::treemap);
    if (show) view.show();
  }
  bool waitForTree() {
    return waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); });
  }
  TreemapSection* section() const { return qobject_cast<TreemapSection*>(view.sectionPage()); }
  FileItemPtr root() const { return view.diskScanner()->rootItem(); }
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

  w.view.requestScan(home.path("missing"));
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("missing"));
  ASSERT_NE(w.section()->emptyState(), nullptr);
  EXPECT_EQ(emptyStateText(w.section()), "Access not allowed for 'missing'. Permission was denied.");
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
  ASSERT_EQ(w.scripted.requests.size(), 1u);
  EXPECT_EQ(w.scripted.requests[0].prompt, "Lucigram Storage");
  EXPECT_EQ(w.view.selectedTargetFolder(), home.path("missing"));

  auto* scanHome = w.section()->findChild<QAbstractButton*>("scanHomeButton");
  ASSERT_NE(scanHome, nullptr);
  QTest::mouseClick(scanHome, Qt::LeftButton);
  EXPECT_EQ(w.view.selectedTargetFolder(), home.root());
  ASSERT_TRUE(w.waitForTree());
  EXPECT_EQ(w.root()->url(), home.root());
  EXPECT_EQ(w.section()->emptyState(), nullptr);
  EXPECT_NE(w.section()->header(), nullptr);
}

TEST(StorageFrame, WhileTheFirstScanRunsOnlyTheEmptyLeftPaneShows) {
  FixtureTree home;
  home.fileOfSize("slow/a.bin", 1);
  home.folder("other");
  auto gate = std::make_shared<GateFileManager>(home.path("slow"));
  StorageWindow w(home, true, nullptr, gate);
  GateRelease release{gate};
  ASSERT_TRUE(w.view.diskScanner()->isScanning());
  TreemapSection* section = w.section();
  EXPECT_EQ(section->emptyState(), nullptr);
  EXPECT_EQ(section->header(), nullptr);
  EXPECT_EQ(section->details(), nullptr);
  EXPECT_EQ(section->visualizer(), nullptr);
  ASSERT_NE(section->split(), nullptr);

  // A request while scanning changes the target only.
  w.view.requestScan(home.path("other"));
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
  const QPointer<QWidget> visualizer = w.section()->visualizer();
  w.view.selectedItem()->setSelected(b);
  w.view.setCurrentViewingItem(b);
  // Drilling down hands the same visualiser the new folder, so its own state survives.
  EXPECT_EQ(w.section()->visualizer(), visualizer.data());
  EXPECT_EQ(qobject_cast<ColorRingsCanvasView*>(visualizer.data())->items(), *b->children());
  ASSERT_NE(w.section()->upLevelButton(), nullptr);
  EXPECT_EQ(w.section()->upLevelButton()->text(), "Up Level");
  QTest::mouseClick(w.section()->upLevelButton(), Qt::LeftButton);
  EXPECT_EQ(w.view.currentViewingItem(), a);

  // The breadcrumb's first step is the root.
  auto steps = w.section()->header()->findChildren<ui::PillButton*>();
  ASSERT_FALSE(steps.empty());
  auto root = std::find_if(steps.begin(), steps.end(), [&](ui::PillButton* s) { return s->text() == w.root()->displayName(); });
  ASSERT_NE(root, steps.end());
  QTest::mouseClick(*root, Qt::LeftButton);
  EXPECT_EQ(w.view.currentViewingItem(), w.root());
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
  EXPECT_NE(qobject_cast<TreemapCanvasView*>(w.section()->visualizer()), nullptr);
  check(StorageVisualizerMode::treemap);
  EXPECT_EQ(w.view.currentViewingItem(), a);
  EXPECT_EQ(w.view.selectedItem()->selected(), childNamed(a, "x.bin"));
  EXPECT_EQ(qobject_cast<TreemapCanvasView*>(w.section()->visualizer())->items(), *a->children());
}

// The trash action on real files: root > A (B > c.bin, d.bin), e.bin.
class TrashAction : public ::testing::Test {
 protected:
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
  FixtureTree bin;
  std::shared_ptr<FolderTrash> trash;
  std::unique_ptr<StorageWindow> w;
  FileItemPtr root, A, B;
};

TEST_F(TrashAction, ChildOfTheViewedFolder) {
  const FileItemPtr d = childNamed(A, "d.bin");
  w->view.setCurrentViewingItem(A);
  w->view.selectedItem()->setSelected(d);
  const QPointer<QWidget> before = w->section()->visualizer();
  w->view.trashFileItem(d);
  EXPECT_FALSE(std::filesystem::exists(home.path("A/d.bin")));
  EXPECT_EQ(childNamed(A, "d.bin"), nullptr);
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
  w->view.trashFileItem(B);
  EXPECT_EQ(w->view.selectedItem()->selected(), nullptr);
  w->view.selectedItem()->setSelected(e);
  w->view.trashFileItem(A);
  EXPECT_EQ(w->view.selectedItem()->selected(), e);
}

TEST_F(TrashAction, NodeTwoLevelsBelowTheViewedFolder) {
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
  EXPECT_EQ(w->view.currentViewingItem(), A);
  EXPECT_EQ(A->children()->size(), 1u);
  EXPECT_EQ(root->size(), 300);
}

TEST_F(TrashAction, AnAncestorOfTheViewedFolderMovesTheViewAboveIt) {
  w->view.setCurrentViewingItem(B);
  w->view.trashFileItem(A);
  EXPECT_EQ(w->view.currentViewingItem(), root);
  EXPECT_EQ(root->size(), 100);
}

TEST_F(TrashAction, AFailedMoveChangesNothing) {
  trash->refuse = true;
  w->view.setCurrentViewingItem(B);
  w->view.trashFileItem(B);
  EXPECT_EQ(trash->calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(home.path("A/B")));
  EXPECT_EQ(w->view.currentViewingItem(), B);
  EXPECT_EQ(A->children()->size(), 2u);
  EXPECT_EQ(A->size(), 550);
  EXPECT_EQ(root->size(), 650);
  EXPECT_EQ(root->fileCount(), 4);
}

TEST(StorageFrame, AtTheSmallestWindowTheFilterHeaderTextsShowWhole) {
  FixtureTree home;
  home.fileOfSize("a/x.bin", 10);
  StorageWindow w(home, true);
  ASSERT_TRUE(w.waitForTree());
  w.view.resize(1040, 680);
  for (StorageVisualizerMode mode : storage_visualizer_mode::allCases()) {
    SCOPED_TRACE(storage_visualizer_mode::rawValue(mode).toStdString());
    w.view.setVisualizerMode(mode);
    QApplication::processEvents();
    for (const char* name : {"thresholdTitle", "dropHint"}) {
      auto* text = w.section()->visualizer()->findChild<QWidget*>(name);
      ASSERT_NE(text, nullptr) << name;
      EXPECT_GE(text->width(), text->sizeHint().width()) << name;
      EXPECT_TRUE(text->parentWidget()->rect().contains(text->geometry())) << name;
    }
  }
}
