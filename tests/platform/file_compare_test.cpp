/*
 * Checks that two listed items count as having the same contents only when both are still the
 * regular files recorded in the listing and their bytes match. The helpers build byte patterns and
 * pin each fixture file to its trail from the root. One test varies the bytes, the other lists
 * both files first and then changes what stands at the second path. Each pair is compared in both
 * orders, so neither argument can be checked less strictly than the other.
 */
#include "platform/file_manager.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using platform::ListedItem;
using platform::Path;
using testing_support::FixtureTree;

namespace {

QByteArray patterned(int64_t size) {
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  // The pattern repeats after 251 bytes (7, 138, 18, ...), a length that does not divide a power
  // of two. The second 1 MiB block therefore starts at another phase than the first, and a
  // comparison of the wrong blocks would show.
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  return bytes;
}

QByteArray flipped(QByteArray bytes, qsizetype at) {
  // The array comes by value, so the caller's bytes stay as they were; XOR with 1 changes a byte
  // whatever it held.
  bytes[at] = static_cast<char>(bytes[at] ^ 1);
  return bytes;
}

// The item as a listing from the fixture's root records it.
ListedItem listed(const FixtureTree& tree, const Path& path) {
  const std::optional<platform::ItemTrail> trail = platform::PosixFileManager().trailTo(tree.root(), path);
  return trail ? ListedItem(path, *trail) : ListedItem(path);
}

}  // namespace

TEST(FileCompare, RegularFilesOfTheSameBytesOnly) {
  const int64_t size = (1 << 20) + 3;  // more than one block
  const QByteArray bytes = patterned(size);
  const struct {
    const char* name;
    QByteArray other;
    bool same;
  } cases[] = {
      {"the same bytes", bytes, true},
      {"the first byte differs", flipped(bytes, 0), false},
      {"the last byte differs", flipped(bytes, bytes.size() - 1), false},
      {"a byte of the second block differs", flipped(bytes, (1 << 20) + 1), false},
      {"one byte shorter", bytes.left(bytes.size() - 1), false},
      {"empty", QByteArray(), false},
  };
  for (const auto& c : cases) {
    FixtureTree tree;
    const Path a = tree.file("a/copy", bytes);
    const Path b = tree.file("b/copy", c.other);
    EXPECT_EQ(platform::haveSameContents(listed(tree, a), listed(tree, b)), c.same) << c.name;
    EXPECT_EQ(platform::haveSameContents(listed(tree, b), listed(tree, a)), c.same) << c.name;
  }
  FixtureTree tree;
  EXPECT_TRUE(platform::haveSameContents(listed(tree, tree.file("a/empty")), listed(tree, tree.file("b/empty"))));
}

// What stands at the second place is no regular file, or not the one listed there.
TEST(FileCompare, NothingButTheListedRegularFileIsRead) {
  const QByteArray bytes = patterned(4096);
  enum Swap { link, fifo, folder, gone, otherCopy, folderOnTheWay, linkOnTheWay };
  const struct {
    const char* name;
    Swap swap;
  } cases[] = {
      {"a link to a copy", link},
      {"a FIFO", fifo},
      {"a folder", folder},
      {"nothing", gone},
      {"another copy of the same bytes", otherCopy},
      {"a copy in another folder of the same name", folderOnTheWay},
      {"a copy behind a link in place of its folder", linkOnTheWay},
  };
  for (const auto& c : cases) {
    FixtureTree tree;
    const Path a = tree.file("a/copy", bytes);
    const Path b = tree.file("b/copy", bytes);
    // Both items are pinned before the swap. The comparison below must hold the path against this
    // record, not against whatever stands there later.
    const ListedItem first = listed(tree, a), second = listed(tree, b);
    ASSERT_TRUE(platform::haveSameContents(first, second)) << c.name;
    // Holds the same bytes as the listed file, so a refusal after a swap cannot come from
    // differing contents.
    const Path spare = tree.file("spare/copy", bytes);
    switch (c.swap) {
      case link:
        std::filesystem::remove(b);
        std::filesystem::create_symlink(spare, b);
        break;
      case fifo:
        std::filesystem::remove(b);
        ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0);
        break;
      case folder:
        std::filesystem::remove(b);
        std::filesystem::create_directory(b);
        break;
      case gone:
        std::filesystem::remove(b);
        break;
      case otherCopy:  // made before the listed file goes, so it cannot take its inode number
        std::filesystem::rename(spare, b);
        break;
      case folderOnTheWay:
        // The listed folder is renamed, not deleted, so it keeps its inode number and the folder
        // put in its place has to have another.
        std::filesystem::rename(tree.path("b"), tree.path("b-old"));
        std::filesystem::rename(tree.path("spare"), tree.path("b"));
        break;
      case linkOnTheWay:
        std::filesystem::rename(tree.path("b"), tree.path("b-old"));
        std::filesystem::create_directory_symlink(tree.path("spare"), tree.path("b"));
        break;
    }
    EXPECT_FALSE(platform::haveSameContents(first, second)) << c.name;
    EXPECT_FALSE(platform::haveSameContents(second, first)) << c.name;
  }
}
