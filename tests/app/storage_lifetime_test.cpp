#include "app/main_window_view.h"

#include "app_test_support.h"
#include "engines/disk_scanner.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace app_testing;

// The storage section takes out the parts it replaces while the viewed folder, the tree and the
// mode change; they go with the window also where no event loop ran to delete them, so no node of
// the scanned tree outlives the window.
TEST(StorageLifetime, NoNodeOfTheScannedTreeOutlivesTheWindow) {
  FixtureTree home;
  FixtureTree bin;
  home.fileOfSize("a/b/x.bin", 10);
  home.fileOfSize("a/b/z.bin", 2);
  home.fileOfSize("y.bin", 4);
  std::weak_ptr<FileItem> root;
  std::weak_ptr<FileItem> b;
  {
    ScriptedServices scripted;
    MainWindowView view(fixtureEnvironment(home.root(), std::make_shared<FolderTrash>(bin.root())),
                        scripted.services());
    view.resize(1100, 700);
    view.setSelectedSection(NavigationSection::treemap);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.diskScanner()->rootItem() && !view.diskScanner()->isScanning(); }));
    root = view.diskScanner()->rootItem();
    const FileItemPtr folder = childNamed(childNamed(root.lock(), "a"), "b");
    ASSERT_NE(folder, nullptr);
    b = folder;
    view.setCurrentViewingItem(folder);  // a new header with its breadcrumb
    view.selectedItem()->setSelected(childNamed(folder, "x.bin"));
    view.trashFileItem(childNamed(folder, "z.bin"));  // the tree changes in place
    ASSERT_EQ(childNamed(folder, "z.bin"), nullptr);
    view.setVisualizerMode(StorageVisualizerMode::treemap);  // everything built anew
    view.setCurrentViewingItem(root.lock());
  }
  EXPECT_TRUE(b.expired());
  EXPECT_TRUE(root.expired());
}
