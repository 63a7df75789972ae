/*
 * Checks FileItem as its callers see it: identity, constructor defaults, the share of the parent's
 * size, and the cleanup status and advice read from a node. Equality and hash rest on the id, so a
 * node may change size or category while it sits in a hashed container. Status and advice are not
 * stored but follow from the url and category at the time of the call.
 */
#include "model/file_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <QSet>

using platform::Path;

TEST(FileItem, IdentityEqualityAndHashGoByIdAlone) {
  const FileItemPtr a = FileItem::make(Path("/Users/x/a.txt"), "a.txt", false, 10);
  const FileItemPtr b = FileItem::make(Path("/Users/x/a.txt"), "a.txt", false, 10);
  EXPECT_FALSE(*a == *b);  // same url and fields, different nodes
  EXPECT_NE(a->id(), b->id());

  const size_t hashBefore = std::hash<FileItem>{}(*a);
  const QUuid idBefore = a->id();
  a->setSize(999);
  a->setFileCount(7);
  a->setCategory(FileCategory::document);
  EXPECT_TRUE(*a == *a);
  EXPECT_EQ(a->id(), idBefore);
  EXPECT_EQ(std::hash<FileItem>{}(*a), hashBefore);

  QSet<QUuid> ids;
  // Each node is dropped as soon as its id is taken, so ids built from memory addresses would be
  // likely to repeat here.
  for (int i = 0; i < 1000; ++i) ids.insert(FileItem::make(Path("/x"), "x", false, 0)->id());
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(FileItem, ConstructorDefaults) {
  const FileItemPtr file = FileItem::make(Path("/Users/x/a.bin"), "a.bin", false, 5);
  EXPECT_EQ(file->fileCount(), 1);
  EXPECT_EQ(file->category(), FileCategory::other);
  // A file has no child list at all, which is not the same as the empty FileItemList given to
  // folders below.
  EXPECT_FALSE(file->children().has_value());
  EXPECT_EQ(file->parent(), nullptr);
  EXPECT_EQ(file->url(), Path("/Users/x/a.bin"));
  EXPECT_EQ(file->name(), "a.bin");
  EXPECT_EQ(file->formattedSize(), "5 bytes");
}

TEST(FileItem, PercentageOfParentIsAFraction) {
  const struct {
    bool hasParent;
    int64_t parentSize;
    int64_t size;
    double expected;
  } cases[] = {
      {false, 0, 500, 1.0},  // a root
      {true, 0, 0, 1.0},     // parent of size 0
      {true, 0, 250, 1.0},
      {true, -5, 250, 1.0},  // a parent size below zero counts as none
      {true, 1000, 250, 0.25},
      {true, 1000, 1000, 1.0},
      {true, 1000, 0, 0.0},
  };
  for (const auto& c : cases) {
    // The parent needs a named handle for the whole check. The child holds it only weakly, so a
    // temporary would be gone before the share is read and the result would be 1.0.
    const FileItemPtr parent =
        c.hasParent ? FileItem::make(Path("/p"), "p", true, c.parentSize, 1, FileCategory::other, FileItemList{})
                    : nullptr;
    const FileItemPtr child =
        FileItem::make(Path("/p/c"), "c", false, c.size, 1, FileCategory::other, std::nullopt, parent);
    EXPECT_DOUBLE_EQ(child->percentageOfParent(), c.expected) << c.parentSize << " " << c.size;
  }
}

TEST(FileItem, ParentLinkIsWeak) {
  auto parent = FileItem::make(Path("/p"), "p", true, 100, 1, FileCategory::other, FileItemList{});
  const FileItemPtr child = FileItem::make(Path("/p/c"), "c", false, 40, 1, FileCategory::other, std::nullopt, parent);
  // The parent owns the child through this list and the child points back weakly. Strong links in
  // both directions would form a cycle that reference counting never frees.
  parent->mutableChildren()->push_back(child);
  EXPECT_EQ(child->parent(), parent);
  EXPECT_DOUBLE_EQ(child->percentageOfParent(), 0.4);
  parent.reset();
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_DOUBLE_EQ(child->percentageOfParent(), 1.0);
}

TEST(FileItem, StatusAndRationaleFollowUrlAndCategory) {
  // This path has both a protected prefix and a cache folder in it, and the prefix decides the
  // status.
  const FileItemPtr cache = FileItem::make(Path("/System/Library/Caches/x.db"), "x.db", false, 1);
  EXPECT_EQ(cache->reclaimableStatus(), ReclaimableStatus::systemProtected);
  EXPECT_EQ(cache->removalRationale(), removalRationaleFor(Path("/System/Library/Caches/x.db"), FileCategory::other));

  const FileItemPtr picture =
      FileItem::make(Path("/Users/x/Pictures/a.png"), "a.png", false, 1, 1, FileCategory::image);
  EXPECT_EQ(picture->reclaimableStatus(), ReclaimableStatus::cautionUserData);
  EXPECT_EQ(picture->removalRationale(),
            "Personal user file. Review before deleting to ensure you no longer need this content.");
  picture->setCategory(FileCategory::archive);  // derived on every read
  EXPECT_EQ(picture->removalRationale(),
            "User storage item. Review path and ensure you have backups before moving to Trash.");

  // A node that keeps only its folder's path derives the same url and rules.
  const auto folder = std::make_shared<const Path>("/Users/x/Downloads");
  // The parent link is empty here, since the rules need only the path and the category. The
  // upper-case DMG must still count as an installer.
  const FileItemPtr installer =
      FileItem::makeIn(folder, "setup.DMG", false, 1, 1, FileCategory::archive, std::weak_ptr<FileItem>());
  EXPECT_EQ(installer->url(), Path("/Users/x/Downloads/setup.DMG"));
  EXPECT_EQ(installer->reclaimableStatus(), ReclaimableStatus::safeToClean);
  EXPECT_EQ(installer->removalRationale(),
            "Downloaded software installer. Once installed, disk images are usually no longer needed.");
}
