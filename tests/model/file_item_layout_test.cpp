/*
 * Checks the nodes of a scanned file tree: their share of the parent, identity, paths, packed
 * fields, lifetime and order by size. The nodes come from three factories that are given the path
 * differently: make takes the full path, makeIn a shared folder path plus a name, and makeAt a
 * shared path that is the node's own. Children refer to their parent weakly, so a test must hold
 * the parent itself for as long as it needs it.
 */
#include "model/file_item.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unordered_set>

using platform::Path;

TEST(FileItemNode, ShareOfParent) {
  const struct {
    int64_t parentSize;
    int64_t size;
    // A fraction despite the method's name: 250 of 1000 gives 0.25. A parent size of zero or less
    // gives 1.0 instead of a division.
    double expected;
  } cases[] = {{1000, 250, 0.25}, {0, 10, 1.0}, {-5, 10, 1.0}, {400, 400, 1.0}, {1000, 0, 0.0}};
  for (const auto& c : cases) {
    FileItemPtr parent = FileItem::make(Path("/p"), "p", true, c.parentSize);
    FileItemPtr item = FileItem::make(Path("/p/x"), "x", false, c.size, 1, FileCategory::other, std::nullopt, parent);
    EXPECT_DOUBLE_EQ(item->percentageOfParent(), c.expected) << c.parentSize << " " << c.size;
  }
  EXPECT_DOUBLE_EQ(FileItem::make(Path("/r"), "r", true, 10)->percentageOfParent(), 1.0);
  FileItemPtr orphan;
  {
    FileItemPtr parent = FileItem::make(Path("/p"), "p", true, 1000);
    orphan = FileItem::make(Path("/p/x"), "x", false, 250, 1, FileCategory::other, std::nullopt, parent);
  }
  EXPECT_FALSE(orphan->parent()) << "the parent link is weak";
  EXPECT_DOUBLE_EQ(orphan->percentageOfParent(), 1.0);
}

TEST(FileItemNode, IdentityByIdAlone) {
  FileItemPtr a = FileItem::make(Path("/same"), "same", false, 5);
  FileItemPtr b = FileItem::make(Path("/same"), "same", false, 5);
  EXPECT_FALSE(*a == *b);
  // The hash must survive changes to size and category, or a node kept in a hash set could no
  // longer be found.
  const size_t hash = std::hash<FileItem>()(*a);
  a->setSize(99);
  a->setCategory(FileCategory::video);
  EXPECT_TRUE(*a == *a);
  EXPECT_EQ(std::hash<FileItem>()(*a), hash);
}

TEST(FileItemNode, FreshRandomIdsAcrossThreads) {
  auto folder = std::make_shared<const Path>("/f");
  // Sized before the threads start, so the references they hold stay valid; each thread fills its
  // own list and needs no lock.
  std::vector<std::vector<QUuid>> ids(4);
  std::vector<std::thread> threads;
  for (auto& out : ids) {
    threads.emplace_back([&out, folder] {
      for (int i = 0; i < 5000; ++i) out.push_back(FileItem::makeIn(folder, "n", false, 0, 1, FileCategory::other, {})->id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<QUuid> seen;
  for (const auto& list : ids) {
    for (const QUuid& id : list) {
      EXPECT_EQ(id.version(), QUuid::Random);
      EXPECT_EQ(id.variant(), QUuid::DCE);
      seen.insert(id);
    }
  }
  EXPECT_EQ(seen.size(), 20000u);
}

TEST(FileItemNode, UrlsOfCompactNodes) {
  auto folder = std::make_shared<const Path>("/data/photos");
  FileItemPtr self = FileItem::makeAt(folder, "photos", true, 0, 1, FileCategory::other, {});
  FileItemPtr file = FileItem::makeIn(folder, "a b.jpg", false, 3, 1, FileCategory::image, self);
  EXPECT_EQ(self->url(), Path("/data/photos"));
  EXPECT_EQ(file->url(), Path("/data/photos/a b.jpg"));
  // Joining the root and a name must not double the slash.
  EXPECT_EQ(FileItem::makeIn(std::make_shared<const Path>("/"), "usr", true, 0, 1, FileCategory::other, {})->url(),
            Path("/usr"));
  EXPECT_EQ(FileItem::make(Path("/x/y.txt"), "shown", false, 1)->url(), Path("/x/y.txt"));
  // A node kept after its tree is gone still knows where it is.
  self.reset();
  // With both locals dropped, the folder path has to live on through the file node.
  folder.reset();
  EXPECT_EQ(file->url(), Path("/data/photos/a b.jpg"));
  EXPECT_EQ(file->displayName(), "a b.jpg");
  EXPECT_EQ(file->formattedSize(), platform::formatFileBytes(3));
  EXPECT_EQ(file->reclaimableStatus(), reclaimableStatusFor(Path("/data/photos/a b.jpg")));
  EXPECT_EQ(file->removalRationale(), removalRationaleFor(Path("/data/photos/a b.jpg"), FileCategory::image));
}

// A scan holds millions of nodes; keep the node small.
TEST(FileItemNode, Compact) { EXPECT_LE(sizeof(FileItem), 136u); }

// The identity, the file count, the category and the folder flag share the node's packed fields:
// each reads back as set, whatever the others hold.
TEST(FileItemNode, IdentityCountAndCategoryKeptApart) {
  const struct {
    platform::FileIdentity identity;
    // Counts reach both ends of a signed 40-bit range: 2^39 - 1 here and -2^39 further down.
    int64_t fileCount;
    FileCategory category;
    bool isDirectory;
  } cases[] = {
      {{0, 0}, 0, FileCategory::developer, true},
      {{2049, 1}, 1, FileCategory::other, false},
      {{UINT32_MAX, UINT64_MAX}, (int64_t{1} << 39) - 1, FileCategory::archive, true},
      {{uint64_t{1} << 40, uint64_t{1} << 63}, -3, FileCategory::video, false},
      {{UINT64_MAX, 12345}, 500'000'000'000, FileCategory::application, true},
      {{2049, 7}, 42, FileCategory::image, false},
  };
  FileItemList nodes;
  auto folder = std::make_shared<const Path>("/f");
  for (const auto& c : cases) {
    nodes.push_back(FileItem::makeIn(folder, "n", c.isDirectory, 9, c.fileCount, c.category, {}));
    // Unset reads as empty, so the identity {0, 0} of the first case must still count as one that
    // was set.
    EXPECT_FALSE(nodes.back()->identity());
    nodes.back()->setIdentity(c.identity);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& c = cases[i];
    const FileItem& node = *nodes[i];
    EXPECT_EQ(node.identity(), c.identity) << i;
    EXPECT_EQ(node.fileCount(), c.fileCount) << i;
    EXPECT_EQ(node.category(), c.category) << i;
    EXPECT_EQ(node.isDirectory(), c.isDirectory) << i;
    EXPECT_EQ(node.size(), 9) << i;
    EXPECT_EQ(node.url(), Path("/f/n")) << i;
  }
  // Set again in another order: each still reads back.
  nodes[0]->setFileCount(-(int64_t{1} << 39));
  nodes[0]->setCategory(FileCategory::audio);
  nodes[0]->setIdentity({UINT64_MAX, 1});
  EXPECT_EQ(nodes[0]->fileCount(), -(int64_t{1} << 39));
  EXPECT_EQ(nodes[0]->category(), FileCategory::audio);
  EXPECT_EQ(nodes[0]->identity(), (platform::FileIdentity{UINT64_MAX, 1}));
  EXPECT_TRUE(nodes[0]->isDirectory());
}

// Nodes are made on scanner threads and dropped on the main thread, in any order.
TEST(FileItemNode, NodesOutliveTheThreadThatMadeThem) {
  FileItemList nodes;
  std::thread maker([&nodes] {
    auto folder = std::make_shared<const Path>("/t");
    for (int i = 0; i < 40000; ++i) {
      // With 26 to 30 characters, each name is past the 15 that libstdc++ stores inside a
      // std::string, so heap memory can cross threads too.
      nodes.push_back(FileItem::makeIn(folder, "name-longer-than-fifteen-" + std::to_string(i), false, i, 1,
                                       FileCategory::other, {}));
    }
  });
  maker.join();
  // Releases the even nodes first and leaves holes between live ones; index 39999 is odd, so the
  // last node is still there to read.
  for (size_t i = 0; i < nodes.size(); i += 2) nodes[i].reset();
  EXPECT_EQ(nodes[1]->size(), 1);
  EXPECT_EQ(nodes.back()->name(), "name-longer-than-fifteen-39999");
  nodes.clear();
}

TEST(FileItemNode, SortLargestFirstIsStable) {
  FileItemList items;
  const int64_t sizes[] = {3, 9, 3, 0, 9, 5, 3};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    items.push_back(FileItem::make(Path("/" + std::to_string(i)), std::to_string(i), false, sizes[i]));
  }
  sortLargestFirst(items);
  std::string order;
  for (const FileItemPtr& item : items) order += item->name();
  // The names are the original positions: the 9s at 1 and 4, the 5 at 5, the 3s at 0, 2 and 6,
  // then the 0 at 3; equal sizes keep their order.
  EXPECT_EQ(order, "1450263");
}
