/*
 * Runs the duplicate search and the trashing of its results against real files laid out in a
 * fixture tree. Two pure helpers, the sampled digest and the byte-wise partition, are tested
 * directly. The scanner tests share a pattern: write files, give them dates, scan, wait for the
 * scanning flag to drop, then compare the published groups. The trashing tests go on from there:
 * they change the disk or the selection after the scan, request the trash, wait for its completion
 * callback and check counts, status text and the files left. Dates matter throughout, since the
 * oldest file of a group is the one that stays unselected.
 */
#include "engines/duplicate_scanner.h"

#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "platform/script_runner.h"
#include "platform/trash.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Path;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::waitUntil;

namespace {

// Doubles as the smallest file size the scanner considers: the clustering test pins that files of
// exactly this size are candidates and files one byte shorter are not.
constexpr int64_t kMiB = 1'048'576;
// Length of one sample in the sampled digest. The digest test builds its lengths and offsets from
// it, so it has to match the length the engine reads.
constexpr int64_t kSample = 65'536;

// The same seed gives the same bytes on each run, as the output of mt19937 is fixed by the C++
// standard. Different seeds keep the contents of unrelated files apart. The array may start
// uninitialized because the loop writes every byte.
QByteArray randomBytes(int64_t size, unsigned seed) {
  std::mt19937 generator(seed);
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  for (auto& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Same bytes with one byte changed at the offset.
QByteArray alteredAt(QByteArray bytes, int64_t offset) {
  // XOR with a nonzero value is sure to change the byte, whereas storing a fixed value could by
  // chance match what was there. The array came in by value, so the caller's original stays as it
  // was. The offset must lie inside the array.
  bytes[static_cast<qsizetype>(offset)] = static_cast<char>(bytes[static_cast<qsizetype>(offset)] ^ 0x5a);
  return bytes;
}

// A file that cannot be opened reads as an empty array, so comparing it with nonempty expected
// bytes fails the test instead of stopping it.
QByteArray fileBytes(const Path& path) {
  QFile file(QString::fromStdString(path.native()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets access and modification time alike, to whole seconds. Tests need it because files written
// one after the other would otherwise carry dates set by the clock. The ASSERT leaves just this
// helper: on failure the test is marked failed, but the caller runs on.
void setModificationTime(const Path& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}


// Refuses the fallback moves of "stuck" items, so the whole scheme fails for them.
class StuckFileManager : public platform::PosixFileManager {
 public:
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed) const override {
    if (isStuck(from.path)) return platform::ActResult::denied;
    return PosixFileManager::moveItem(from, into, placed);
  }

 private:
  // Looks at the last path component alone, so a folder with "stuck" in its name does not block
  // the files inside it.
  static bool isStuck(const Path& path) { return path.filename().string().find("stuck") != std::string::npos; }
};

// Keeps tests from launching anything: both calls ignore their arguments and return a constant at
// once.
class InertScriptRunner : public platform::ScriptRunner {
 public:
  bool run(const std::string&) override { return true; }
  int runAsAdministrator(const std::vector<std::string>&) override { return 126; }
};

class DuplicateScannerTest : public ::testing::Test {
 protected:
  // The environment is filled in before the scanner is built from it. Tests that change env_ later
  // build a new scanner instead of relying on the present one to notice.
  DuplicateScannerTest() {
    env_ = Environment::withHome(tree_.path("home"));
    env_.fileManager = std::make_shared<StuckFileManager>();
    auto trash = std::make_shared<FolderTrash>(tree_.path("bin"));
    // Refuses the same names as StuckFileManager. Both have to refuse: with the Trash alone
    // closed, the fallback move would still take the file away and it would count as moved.
    trash->refusePath = [](const Path& path) { return path.filename().string().find("stuck") != std::string::npos; };
    env_.trash = trash;
    env_.scriptRunner = std::make_shared<InertScriptRunner>();
    scanner_ = std::make_unique<DuplicateScanner>(env_);
  }

  // Passing nullopt scans the default folders, while a list, even an empty one, is taken as given.
  // If the wait fails, the ASSERT returns from this helper only, so callers check the groups again
  // before indexing into them.
  void scanAndWait(std::optional<std::vector<Path>> roots) {
    scanner_->scan(std::move(roots));
    ASSERT_TRUE(waitUntil([&] { return !scanner_->isScanning(); }));
  }

  // Group sizes and file names, in published order.
  std::vector<std::pair<int64_t, std::vector<std::string>>> shape() const {
    std::vector<std::pair<int64_t, std::vector<std::string>>> result;
    for (const auto& group : scanner_->duplicateGroups()) {
      std::vector<std::string> names;
      for (const auto& file : group.files()) names.push_back(file.name());
      result.emplace_back(group.size(), names);
    }
    return result;
  }

  // Members are destroyed in reverse order, so the scanner goes first, while the environment and
  // the folder tree its work may still use are alive. Keep the scanner last.
  FixtureTree tree_;
  Environment env_;
  std::unique_ptr<DuplicateScanner> scanner_;
};

using Shape = std::vector<std::pair<int64_t, std::vector<std::string>>>;

}  // namespace

// Pins which parts of a file enter the digest. Up to 2 samples in length it is the head alone, up
// to 4 samples head and tail, above that head, middle and tail. With 131,072 bytes the second half
// is not read at all, so equal digests do not prove equal files. With 262,145 bytes the samples
// start at 0, 131,072 (half the length, rounded down) and 196,609 (length minus one sample).
TEST(DuplicateSampledDigest, CoversHeadMiddleAndTailByLength) {
  FixtureTree tree;
  // (length, offsets of the samples that the digest covers)
  const std::vector<std::pair<int64_t, std::vector<int64_t>>> cases = {
      {1000, {0}},
      {2 * kSample, {0}},
      {2 * kSample + 1, {0, kSample + 1}},
      {4 * kSample, {0, 3 * kSample}},
      {4 * kSample + 1, {0, 2 * kSample, 3 * kSample + 1}},
      {3 * kMiB + 7, {0, (3 * kMiB + 7) / 2, 3 * kMiB + 7 - kSample}},
  };
  unsigned seed = 1;
  for (const auto& [length, offsets] : cases) {
    const QByteArray bytes = randomBytes(length, seed++);
    const Path file = tree.file("f" + std::to_string(length), bytes);
    QCryptographicHash expected(QCryptographicHash::Sha256);
    // The samples are hashed back to back in ascending order, and a different order would give
    // another digest. mid() stops at the end of the data, so the 1000-byte case hashes just its
    // 1000 bytes.
    for (int64_t offset : offsets) expected.addData(bytes.mid(offset, kSample));
    EXPECT_EQ(duplicate_search::sampledDigest(file), expected.result().toHex().toStdString()) << length;
  }
  // An unreadable file has no digest, which differs from the digest of an empty file: otherwise
  // unreadable files would look alike.
  EXPECT_EQ(duplicate_search::sampledDigest(tree.path("missing")), std::nullopt);
}

// The result holds indexes into the input list, not paths. Groups come in the order of their first
// member, and a file without a partner is left out.
TEST(DuplicatePartition, KeepsOnlyByteIdenticalFiles) {
  FixtureTree tree;
  const int64_t size = 3 * kMiB + 123;  // a partial last block
  const QByteArray original = randomBytes(size, 7);
  const std::vector<Path> files = {
      tree.file("a", original),
      tree.file("differs-at-end", alteredAt(original, size - 1)),
      tree.file("b", original),
      tree.file("differs-early", alteredAt(original, 1000)),
      tree.file("short", original.left(size - 10)),
      tree.file("c", original),
      tree.file("also-differs-at-end", alteredAt(original, size - 1)),
      tree.path("missing"),
  };
  // Indexes 1 and 6 carry the same altered last byte, so they form a group of their own and not
  // just a remainder of the first. Index 3 differs from all the others, 4 is shorter than the
  // stated size and 7 does not exist, so these three appear nowhere.
  const std::vector<std::vector<size_t>> expected = {{0, 2, 5}, {1, 6}};
  EXPECT_EQ(duplicate_search::partitionIdentical(files, size), expected);
}

TEST(DuplicatePartition, LargeSetsSplitTheSameWay) {
  // Above the number of files kept open at once, files are reopened block by block.
  FixtureTree tree;
  const int64_t size = 300'000;
  const QByteArray first = randomBytes(size, 11), second = alteredAt(first, 200'000);
  std::vector<Path> files;
  std::vector<std::vector<size_t>> expected(2);
  for (size_t i = 0; i < 50; ++i) {
    // Even indexes get the first content and odd ones the second, so the two expected groups are
    // 0, 2, ... 48 and 1, 3, ... 49, with 25 files each. Interleaving them shows that members are
    // sorted by content and not by neighbourhood.
    files.push_back(tree.file("f" + std::to_string(i), i % 2 ? second : first));
    expected[i % 2].push_back(i);
  }
  EXPECT_EQ(duplicate_search::partitionIdentical(files, size), expected);
}

// The two files below the floor are identical, so nothing but their size keeps them out. The 5 MiB
// file is large enough but has no partner of its size, so it does not count as a candidate either:
// the count is 2.
TEST_F(DuplicateScannerTest, ClustersBySizeFromTheFloorUp) {
  const QByteArray atFloor = randomBytes(kMiB, 1), belowFloor = randomBytes(kMiB - 1, 2);
  tree_.file("root/floor-1", atFloor);
  tree_.file("root/sub/floor-2", atFloor);
  tree_.file("root/below-1", belowFloor);
  tree_.file("root/below-2", belowFloor);
  tree_.file("root/lonely", randomBytes(5 * kMiB, 3));
  scanAndWait(std::vector<Path>{tree_.path("root")});

  ASSERT_EQ(scanner_->duplicateGroups().size(), 1u);
  EXPECT_EQ(scanner_->duplicateGroups()[0].size(), kMiB);
  EXPECT_EQ(scanner_->lastCandidateCount(), 2);
  EXPECT_EQ(scanner_->statusMessage(), "Found 1 duplicate group (" + platform::formatFileBytes(kMiB) + " reclaimable)");
}

TEST_F(DuplicateScannerTest, OldestCopyIsKeptAndTheOthersSelected) {
  const QByteArray bytes = randomBytes(2'000'000, 4);
  // The newer file is written first and also sorts first by name, so the expected order can come
  // from the dates alone.
  setModificationTime(tree_.file("root/newer", bytes), 2'000'000'000);
  setModificationTime(tree_.file("root/older", bytes), 1'000'000'000);
  scanAndWait(std::vector<Path>{tree_.path("root")});

  ASSERT_EQ(shape(), (Shape{{2'000'000, {"older", "newer"}}}));
  const DuplicateGroup& group = scanner_->duplicateGroups()[0];
  EXPECT_FALSE(group.files()[0].isSelected());
  EXPECT_TRUE(group.files()[1].isSelected());
  // Waste is the size times the copies beyond the one kept: here 2,000,000 times 1.
  EXPECT_EQ(group.wastedSize(), 2'000'000);
  EXPECT_EQ(group.files()[0].path(), tree_.path("root/older").native());
  EXPECT_EQ(group.files()[0].modificationDate(), QDateTime::fromSecsSinceEpoch(1'000'000'000));
}

TEST_F(DuplicateScannerTest, EqualDatesKeepDiscoveryOrderAndRootsAreWalkedInOrder) {
  const QByteArray bytes = randomBytes(kMiB + 5, 5);
  // One date for all three takes the date out of the ordering. The roots are passed as c, a, b,
  // which is not alphabetical, so a sorted result would fail the checks below.
  for (const char* root : {"c", "a", "b"}) setModificationTime(tree_.file(std::string(root) + "/copy", bytes), 1'000'000'000);
  scanAndWait(std::vector<Path>{tree_.path("c"), tree_.path("a"), tree_.path("b")});

  ASSERT_EQ(scanner_->duplicateGroups().size(), 1u);
  const auto& files = scanner_->duplicateGroups()[0].files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path(), tree_.path("c/copy").native());
  EXPECT_EQ(files[1].path(), tree_.path("a/copy").native());
  EXPECT_EQ(files[2].path(), tree_.path("b/copy").native());
  // Three copies, one kept: two are waste.
  EXPECT_EQ(scanner_->duplicateGroups()[0].wastedSize(), 2 * (kMiB + 5));
}

// The walk is spread over many threads; the candidates still come in the order of a depth-first
// enumeration of the roots one after the other, so groups and their files keep that order.
TEST_F(DuplicateScannerTest, ParallelWalkKeepsTheEnumerationOrder) {
  // The order is the reverse of the one in which the folders are created below, so neither
  // creation order nor sorted names can pass for root order.
  std::vector<Path> roots = {tree_.path("r2"), tree_.path("r1")};
  for (const char* root : {"r1", "r2"}) {
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 3; ++b) {
        const std::string folder = std::string(root) + "/a" + std::to_string(a) + "/b" + std::to_string(b);
        for (const char* kind : {"x", "y"}) {  // two contents of one size: two groups, equal waste
          const Path file = tree_.file(folder + "/" + kind + std::to_string(a * 3 + b), QByteArray(kind));
          // Growing the file fills it with zeros, so every x file is identical to the others and
          // differs from a y file in its first byte alone. The date is set afterwards because
          // resizing updates it.
          std::filesystem::resize_file(file, kMiB);
          setModificationTime(file, 1'000'000'000);
        }
        // Far below the size floor, so it has to be filtered out. The file in the hidden folder
        // further down has to be skipped by the walk.
        tree_.file(folder + "/small", "s");
      }
      tree_.file(std::string(root) + "/a" + std::to_string(a) + "/.hidden/x", "h");
    }
  }
  // The reference order: the deep enumerator, root by root.
  std::vector<std::string> enumerated;
  for (const Path& root : roots) {
    auto walk = platform::PosixFileManager().enumerator(root, {.skipsHiddenFiles = true, .skipsPackageDescendants = true});
    ASSERT_NE(walk, nullptr);
    while (const auto* entry = walk->next()) {
      if (entry->isRegularFile && entry->logicalSize >= kMiB) enumerated.push_back(entry->path.native());
    }
  }
  // 2 roots times 4 a-folders times 3 b-folders times 2 kinds is 48. Checking it first shows that
  // the reference list itself is complete.
  ASSERT_EQ(enumerated.size(), 48u);
  std::vector<std::string> firstKind;
  for (const std::string& path : enumerated) {
    // Which kind a folder lists first is up to the file system, so the kind of the first
    // enumerated file is looked up rather than assumed. The group of that kind is expected first.
    if (Path(path).filename().native()[0] == Path(enumerated[0]).filename().native()[0]) firstKind.push_back(path);
  }

  // Calls the search directly and gets the result as its return value, without the scanner's state
  // and signals. All 48 files share one size, hence one cluster, which the contents split into two
  // groups of 24. Both waste 23 MiB, so the sort by waste leaves the enumeration order to decide.
  const auto result = duplicate_search::search(roots, env_);
  ASSERT_EQ(result.groups.size(), 2u);
  EXPECT_EQ(result.candidateClusters, 1);
  std::vector<std::string> first;
  for (const auto& file : result.groups[0].files()) first.push_back(file.path());
  EXPECT_EQ(first, firstKind);
}

TEST_F(DuplicateScannerTest, FilesEqualInTheSamplesButDifferentElsewhereAreNoGroup) {
  const int64_t size = 2'000'000;  // samples at 0, 1,000,000 and 1,934,464
  const QByteArray original = randomBytes(size, 6);
  setModificationTime(tree_.file("root/original", original), 1'000'000'000);
  setModificationTime(tree_.file("root/copy", original), 1'100'000'000);
  // The samples cover 0 to 65,535, 1,000,000 to 1,065,535 and 1,934,464 to the end. The changed
  // bytes at 500,000, 1,500,000 and 1,500,001 all fall between them, so only the full comparison
  // can tell these files apart. The two files under "other" also differ from each other and so
  // form no pair.
  setModificationTime(tree_.file("root/edited", alteredAt(original, 500'000)), 1'200'000'000);
  tree_.file("other/a", alteredAt(original, 1'500'000));
  tree_.file("other/b", alteredAt(original, 1'500'001));
  scanAndWait(std::vector<Path>{tree_.path("root"), tree_.path("other")});

  // One digest for all five; only the true copies form a group.
  EXPECT_EQ(shape(), (Shape{{size, {"original", "copy"}}}));
}

TEST_F(DuplicateScannerTest, TwoPathsOfOneFileAreOneCandidate) {
  const QByteArray bytes = randomBytes(kMiB * 2, 8);
  const Path linked = tree_.file("links/file", bytes);
  // A hard link is a second name for the same data, so removing one of the names would free no
  // space. The two names must therefore not count as duplicates of each other.
  ASSERT_EQ(::link(linked.c_str(), tree_.path("links/hard-link").c_str()), 0);
  scanAndWait(std::vector<Path>{tree_.path("links")});
  EXPECT_TRUE(scanner_->duplicateGroups().empty());
  EXPECT_EQ(scanner_->statusMessage(), "Found 0 duplicate groups (" + platform::formatFileBytes(0) + " reclaimable)");

  // With a real copy the set holds one path of the linked file and the copy; overlapping roots
  // list the copy once.
  tree_.file("links/sub/copy", bytes);
  // The copy lies under both roots and is reached twice. Without removing repeated files the group
  // would have three entries, two of them the same file.
  scanAndWait(std::vector<Path>{tree_.path("links"), tree_.path("links/sub")});
  ASSERT_EQ(scanner_->duplicateGroups().size(), 1u);
  const auto& files = scanner_->duplicateGroups()[0].files();
  ASSERT_EQ(files.size(), 2u);
  std::set<std::string> names = {files[0].name(), files[1].name()};
  EXPECT_TRUE(names.contains("copy"));
  // Which of the two names stands for the linked file depends on the order in which the folder is
  // listed, so either is accepted.
  EXPECT_TRUE(names.contains("file") || names.contains("hard-link"));
}

TEST_F(DuplicateScannerTest, HiddenFoldersAndPackagesAreNotSearched) {
  const QByteArray bytes = randomBytes(kMiB, 9);
  tree_.file("root/.hidden/copy", bytes);
  tree_.file("root/Tool.app/Contents/copy", bytes);
  tree_.file("root/.dotfile", bytes);
  tree_.file("root/visible", bytes);
  // All four files are identical. With the hidden folder, the package and the dot file skipped,
  // one is left without a partner, hence zero candidates.
  scanAndWait(std::vector<Path>{tree_.path("root")});
  EXPECT_TRUE(scanner_->duplicateGroups().empty());
  EXPECT_EQ(scanner_->lastCandidateCount(), 0);
}

TEST_F(DuplicateScannerTest, DefaultFoldersOfTheHomeFolderAndLargestWasteFirst) {
  const QByteArray pair = randomBytes(2 * kMiB, 10), triple = randomBytes(kMiB + kMiB / 2, 11);
  tree_.file("home/Downloads/pair", pair);
  tree_.file("home/Videos/pair", pair);  // the standard Movies folder
  tree_.file("home/Documents/triple", triple);
  tree_.file("home/Desktop/triple", triple);
  tree_.file("home/Pictures/triple", triple);
  // This file and the next have the bytes of the pair, so searching either folder would raise that
  // group above the two files expected below.
  tree_.file("home/Music/pair", pair);   // not a default folder
  tree_.file("home/Movies/pair", pair);  // no standard folder
  scanAndWait(std::nullopt);

  const auto groups = shape();
  ASSERT_EQ(groups.size(), 2u);
  // Groups are ordered by waste and not by file size: the triple wastes 2 times 1.5 MiB, the pair
  // 1 times 2 MiB, so the group of smaller files comes first.
  EXPECT_EQ(groups[0].first, kMiB + kMiB / 2);  // 3 MiB wasted
  EXPECT_EQ(groups[0].second.size(), 3u);
  EXPECT_EQ(groups[1].first, 2 * kMiB);
  EXPECT_EQ(groups[1].second.size(), 2u);
}

TEST_F(DuplicateScannerTest, DefaultFoldersAreTheDesktopsStandardFolders) {
  const QByteArray pair = randomBytes(2 * kMiB, 12);
  tree_.file("home/Bilder/pair", pair);
  tree_.file("home/Pictures/pair", pair);  // not the desktop's Pictures folder
  tree_.file("elsewhere/Videos/pair", pair);
  env_.places.folders[size_t(platform::StandardFolder::pictures)] = tree_.path("home/Bilder");
  env_.places.folders[size_t(platform::StandardFolder::movies)] = tree_.path("elsewhere/Videos");
  env_.places.folders[size_t(platform::StandardFolder::desktop)].clear();  // turned off
  // Written although the desktop entry is cleared: if an empty entry fell back to home/Desktop,
  // this file would show up as a third copy.
  tree_.file("home/Desktop/pair", pair);
  scanner_ = std::make_unique<DuplicateScanner>(env_);
  scanAndWait(std::nullopt);

  ASSERT_EQ(scanner_->duplicateGroups().size(), 1u);
  // No dates are set here, so the order inside the group is not fixed. A set compares the paths
  // without it.
  std::set<std::string> paths;
  for (const auto& file : scanner_->duplicateGroups()[0].files()) paths.insert(file.path());
  EXPECT_EQ(paths, (std::set<std::string>{tree_.path("elsewhere/Videos/pair").native(),
                                          tree_.path("home/Bilder/pair").native()}));
}

TEST_F(DuplicateScannerTest, AnEmptyListScansNothingAndARequestDuringAScanIsIgnored) {
  int scanningChanges = 0, groupChanges = 0;
  QObject::connect(scanner_.get(), &DuplicateScanner::isScanningChanged, [&] { ++scanningChanges; });
  QObject::connect(scanner_.get(), &DuplicateScanner::duplicateGroupsChanged, [&] { ++groupChanges; });
  // An empty list is not the same as nullopt, which would search the default folders. The flag and
  // the status text are set before scan() returns, which the next checks rely on.
  scanner_->scan(std::vector<Path>{});
  EXPECT_TRUE(scanner_->isScanning());
  EXPECT_EQ(scanner_->statusMessage(), "Discovering candidate duplicate files...");
  scanner_->scan(std::vector<Path>{tree_.path("root")});
  ASSERT_TRUE(waitUntil([&] { return !scanner_->isScanning(); }));
  // Leaves time for a second scan to show itself if the request had been queued rather than
  // dropped. Two flag changes (on, off) and one publication mean that a single scan ran.
  testing_support::spin(std::chrono::milliseconds(50));
  EXPECT_EQ(scanningChanges, 2);
  EXPECT_EQ(groupChanges, 1);
  EXPECT_EQ(scanner_->statusMessage(), "Found 0 duplicate groups (" + platform::formatFileBytes(0) + " reclaimable)");
}

TEST_F(DuplicateScannerTest, TrashingMovesSelectedCopiesAndReportsTheCounts) {
  const QByteArray three = randomBytes(kMiB, 12), two = randomBytes(2 * kMiB, 13), stuck = randomBytes(3 * kMiB, 14);
  setModificationTime(tree_.file("root/three-a", three), 1'000'000'000);
  setModificationTime(tree_.file("root/three-b", three), 1'100'000'000);
  setModificationTime(tree_.file("root/three-c", three), 1'200'000'000);
  setModificationTime(tree_.file("root/two-a", two), 1'000'000'000);
  setModificationTime(tree_.file("root/two-b", two), 1'100'000'000);
  setModificationTime(tree_.file("root/stuck-a", stuck), 1'000'000'000);
  setModificationTime(tree_.file("root/stuck-b", stuck), 1'100'000'000);
  setModificationTime(tree_.file("root/stuck-c", stuck), 1'200'000'000);
  scanAndWait(std::vector<Path>{tree_.path("root")});
  ASSERT_EQ(scanner_->duplicateGroups().size(), 3u);

  // Keep both copies of the pair: nothing of it is selected.
  scanner_->modifyDuplicateGroups([](std::vector<DuplicateGroup>& groups) {
    for (auto& group : groups) {
      // Index 1 is the newer copy, the one the scan selected. With it cleared, the pair is left
      // out of the trash request altogether.
      if (group.size() == 2 * kMiB) group.mutableFiles()[1].setSelected(false);
    }
  });
  // Stays empty until the callback runs, which keeps "not called yet" apart from a report of all
  // zeros, as the second request below gives.
  std::optional<std::tuple<int, int64_t, int>> counts;
  scanner_->trashSelected([&](int moved, int64_t bytes, int failed) { counts.emplace(moved, bytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));

  // Selected are three-b, three-c, stuck-b and stuck-c. The first two move, 1 MiB each, and the
  // other two fail. Bytes are counted for moved files alone.
  EXPECT_EQ(*counts, std::make_tuple(2, 2 * kMiB, 2));
  EXPECT_FALSE(std::filesystem::exists(tree_.path("root/three-b")));
  EXPECT_FALSE(std::filesystem::exists(tree_.path("root/three-c")));
  EXPECT_TRUE(std::filesystem::exists(tree_.path("root/three-a")));
  // The group of three is down to one file and gone; the failed copies stay, unselected.
  EXPECT_EQ(shape(), (Shape{{3 * kMiB, {"stuck-a", "stuck-b", "stuck-c"}}, {2 * kMiB, {"two-a", "two-b"}}}));
  for (const auto& file : scanner_->duplicateGroups()[0].files()) EXPECT_FALSE(file.isSelected());
  EXPECT_EQ(scanner_->statusMessage(), "Moved 2 duplicate files (" + platform::formatFileBytes(2 * kMiB) +
                                           ") to Trash. 2 files could not be removed.");

  counts.reset();
  // The failed copies lost their selection, so a repeat does not try them again. With nothing
  // selected the callback still comes, with zeros, and the groups stay.
  scanner_->trashSelected([&](int moved, int64_t bytes, int failed) { counts.emplace(moved, bytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));
  EXPECT_EQ(*counts, std::make_tuple(0, int64_t{0}, 0));
  EXPECT_EQ(scanner_->duplicateGroups().size(), 2u);
  EXPECT_EQ(scanner_->statusMessage(),
            "Successfully moved 0 duplicate files (" + platform::formatFileBytes(0) + ") to Trash.");
}

TEST_F(DuplicateScannerTest, ASetWhoseKeptCopyIsGoneOrChangedKeepsItsSelectedCopies) {
  // Each set has its own size, so the sets cannot mix in one group, and the byte total reported at
  // the end tells which set a moved file came from. The size also serves as the seed.
  struct Set {
    const char* name;
    int64_t size;
  } sets[] = {{"vanished", kMiB}, {"changed", kMiB + 1}, {"linked", kMiB + 2}, {"whole", kMiB + 3}};
  for (const Set& set : sets) {
    const QByteArray bytes = randomBytes(set.size, static_cast<uint32_t>(set.size));
    int64_t time = 1'000'000'000;
    for (const char* copy : {"-a", "-b", "-c"}) {
      setModificationTime(tree_.file(std::string("root/") + set.name + copy, bytes), time);
      // Makes "-a" the oldest and so the kept copy of each set, with "-b" and "-c" selected.
      time += 100'000;
    }
  }
  scanAndWait(std::vector<Path>{tree_.path("root")});
  ASSERT_EQ(scanner_->duplicateGroups().size(), 4u);

  // After the scan: the kept (oldest) copy of three sets removed, rewritten with a new date, or
  // replaced by a link to a selected copy; in the fourth a selected copy vanishes.
  std::filesystem::remove(tree_.path("root/vanished-a"));
  // Just the date changes and the bytes stay equal, so a new date on the kept copy is enough to
  // hold the set back.
  setModificationTime(tree_.path("root/changed-a"), 1'500'000'000);
  std::filesystem::remove(tree_.path("root/linked-a"));
  // Read through the link, the kept copy still has the right bytes, but they are those of
  // linked-b, which is itself selected. Moving the selected copies would leave the link pointing
  // at nothing and no copy in place.
  tree_.symlink(tree_.path("root/linked-b").native(), "root/linked-a");
  std::filesystem::remove(tree_.path("root/whole-c"));

  std::optional<std::tuple<int, int64_t, int>> counts;
  scanner_->trashSelected([&](int moved, int64_t bytes, int failed) { counts.emplace(moved, bytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));

  // Only whole-b moved; the vanished whole-c counts neither as moved nor as failed.
  EXPECT_EQ(*counts, std::make_tuple(1, kMiB + 3, 6));
  for (const char* kept : {"vanished-b", "vanished-c", "changed-b", "changed-c", "linked-b", "linked-c", "whole-a"}) {
    EXPECT_TRUE(std::filesystem::exists(tree_.path(std::string("root/") + kept))) << kept;
  }
  EXPECT_FALSE(std::filesystem::exists(tree_.path("root/whole-b")));
  EXPECT_EQ(scanner_->statusMessage(), "Moved 1 duplicate file (" + platform::formatFileBytes(kMiB + 3) +
                                           ") to Trash. 6 files could not be removed.");
}

// With the system's Trash: after the scan the folder of a selected copy became a link to a folder
// holding a file of the same name and bytes. That file stays, and the copy counts as not moved.
TEST(DuplicateTrashAfterASwap, NothingBehindALinkMoves) {
  testing_support::ScopedHome home;
  Environment env = Environment::withHome(home.home());
  env.trash = std::make_shared<platform::FreedesktopTrash>();
  env.scriptRunner = std::make_shared<InertScriptRunner>();
  const QByteArray bytes = randomBytes(kMiB, 21);
  // The older date makes this the kept copy, so the one in Downloads/x is selected.
  setModificationTime(home.tree().file("Documents/keep/a.bin", bytes), 1'000'000'000);
  setModificationTime(home.tree().file("Downloads/x/a.bin", bytes), 1'100'000'000);
  const Path precious = home.tree().file("Precious/a.bin", bytes);
  DuplicateScanner scanner(env);
  scanner.scan(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  ASSERT_EQ(scanner.duplicateGroups().size(), 1u);
  std::filesystem::rename(home.tree().path("Downloads/x"), home.tree().path("Downloads/x-old"));
  // The recorded path Downloads/x/a.bin still resolves, but now to the file in Precious. Its name,
  // size and bytes match the selected copy, so none of these can reveal the swap.
  std::filesystem::create_directory_symlink(home.tree().path("Precious"), home.tree().path("Downloads/x"));

  std::optional<std::tuple<int, int64_t, int>> counts;
  scanner.trashSelected([&](int moved, int64_t movedBytes, int failed) { counts.emplace(moved, movedBytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));
  EXPECT_EQ(*counts, std::make_tuple(0, int64_t{0}, 1));
  EXPECT_TRUE(std::filesystem::exists(precious));
  EXPECT_TRUE(std::filesystem::exists(home.tree().path("Downloads/x-old/a.bin")));
  // Both destinations are checked, the system's Trash and the hidden .Trash folder used as a
  // fallback, so a file taken by either route would be noticed.
  EXPECT_FALSE(std::filesystem::exists(home.tree().path(".local/share/Trash/files/a.bin")));
  EXPECT_FALSE(std::filesystem::exists(home.tree().path(".Trash/a.bin")));
}

// With the system's Trash: after the scan the scanned folder, or the folder of a selected copy below
// it, became a link to a folder holding a file of the same name and bytes, or was replaced by that
// folder. Nothing moves, and every file keeps its bytes.
TEST(DuplicateTrashAfterASwap, NothingMovesWhenTheScannedFolderOrOneBelowItWasSwapped) {
  const struct {
    const char* swapped;
    const char* victim;
    bool asLink;
    const char* copy;  // the selected copy, relative to the swapped folder
  } cases[] = {
      {"Downloads", "Precious", true, "x/a.bin"},
      {"Downloads", "Precious", false, "x/a.bin"},
      {"Downloads/x", "Precious/x", false, "a.bin"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.swapped) + (c.asLink ? " as a link" : " as a folder");
    // A new home for each case, as the renames of one case would spoil the folders of the next.
    testing_support::ScopedHome home;
    Environment env = Environment::withHome(home.home());
    env.scriptRunner = std::make_shared<InertScriptRunner>();
    const QByteArray bytes = randomBytes(kMiB, 22);
    setModificationTime(home.tree().file("Documents/keep/a.bin", bytes), 1'000'000'000);
    setModificationTime(home.tree().file("Downloads/x/a.bin", bytes), 1'100'000'000);
    home.tree().file("Precious/x/a.bin", bytes);
    DuplicateScanner scanner(env);
    // Naming the folders makes Downloads itself a scanned root. The first two cases swap that
    // root, the third swaps the folder below it.
    scanner.scan(std::vector<Path>{home.tree().path("Documents"), home.tree().path("Downloads")});
    ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); })) << label;
    ASSERT_EQ(scanner.duplicateGroups().size(), 1u) << label;
    const Path swapped = home.tree().path(c.swapped), victim = home.tree().path(c.victim);
    // The original is moved aside first, as its name has to be free for the link or the
    // replacement folder. It also keeps the selected copy available for the byte check below.
    std::filesystem::rename(swapped, Path(swapped.native() + "-old"));
    if (c.asLink)
      std::filesystem::create_directory_symlink(victim, swapped);
    else
      std::filesystem::rename(victim, swapped);
    // Behind a link the file still lies in the victim folder, Precious/x/a.bin. After a rename
    // that folder is gone from its old place and the file is found under the swapped name, in both
    // rename cases Downloads/x/a.bin.
    const Path victimFile = (c.asLink ? victim : swapped) / c.copy;

    std::optional<std::tuple<int, int64_t, int>> counts;
    scanner.trashSelected(
        [&](int moved, int64_t movedBytes, int failed) { counts.emplace(moved, movedBytes, failed); });
    ASSERT_TRUE(waitUntil([&] { return counts.has_value(); })) << label;
    EXPECT_EQ(*counts, std::make_tuple(0, int64_t{0}, 1)) << label;
    EXPECT_EQ(fileBytes(victimFile), bytes) << label;
    EXPECT_EQ(fileBytes(Path(swapped.native() + "-old") / c.copy), bytes) << label;
    EXPECT_EQ(fileBytes(home.tree().path("Documents/keep/a.bin")), bytes) << label;
    EXPECT_FALSE(std::filesystem::exists(home.tree().path(".local/share/Trash/files/a.bin"))) << label;
    EXPECT_FALSE(std::filesystem::exists(home.tree().path(".Trash/a.bin"))) << label;
  }
}

// A kept copy rewritten after the scan with other bytes, its size and modification time restored
// (as `touch -r` does): the set's selected copies all stay.
TEST_F(DuplicateScannerTest, AKeptCopyWhoseBytesChangedUnderItsOldDateKeepsTheSet) {
  const QByteArray bytes = randomBytes(kMiB, 23), other = randomBytes(2 * kMiB, 24);
  setModificationTime(tree_.file("root/same-a", bytes), 1'000'000'000);
  setModificationTime(tree_.file("root/same-b", bytes), 1'100'000'000);
  setModificationTime(tree_.file("root/same-c", bytes), 1'200'000'000);
  // A second, untouched set. It shows that a bad kept copy holds back its own set and not the
  // whole request.
  setModificationTime(tree_.file("root/other-a", other), 1'000'000'000);
  setModificationTime(tree_.file("root/other-b", other), 1'100'000'000);
  scanAndWait(std::vector<Path>{tree_.path("root")});
  ASSERT_EQ(scanner_->duplicateGroups().size(), 2u);

  const Path kept = tree_.path("root/same-a");
  // Keeps the exact times, down to the nanosecond, so that they can be put back after the rewrite.
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);
  const QByteArray rewritten = alteredAt(bytes, kMiB / 2);
  {
    QFile file(QString::fromStdString(kept.native()));
    // ExistingOnly makes a wrong path fail instead of creating a new file. Truncating and writing
    // in place keeps it the same file, with the same size and one byte changed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly));
    ASSERT_EQ(file.write(rewritten), rewritten.size());
  }
  // Must come after the block above has closed the file: data flushed on closing would set a new
  // modification time. Afterwards path, size and modification time match the scan again.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);

  std::optional<std::tuple<int, int64_t, int>> counts;
  scanner_->trashSelected(
      [&](int moved, int64_t movedBytes, int failed) { counts.emplace(moved, movedBytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));
  // The other set still moves its selected copy.
  EXPECT_EQ(*counts, std::make_tuple(1, 2 * kMiB, 2));
  EXPECT_EQ(fileBytes(tree_.path("root/same-b")), bytes);
  EXPECT_EQ(fileBytes(tree_.path("root/same-c")), bytes);
  EXPECT_EQ(fileBytes(kept), rewritten);
  EXPECT_FALSE(std::filesystem::exists(tree_.path("root/other-b")));
  // The set of 2 MiB files is down to one file and gone. The held-back set stays in full, and its
  // selection is cleared as for other failed copies.
  ASSERT_EQ(shape(), (Shape{{kMiB, {"same-a", "same-b", "same-c"}}}));
  for (const auto& file : scanner_->duplicateGroups()[0].files()) EXPECT_FALSE(file.isSelected());
}

// The pending flag spans a trash from its request to the publication of what is left, so a page
// rebuilt meanwhile still knows a trash is under way.
TEST_F(DuplicateScannerTest, ATrashIsPendingUntilItsGroupsArePublished) {
  const QByteArray bytes = randomBytes(kMiB, 17);
  tree_.file("root/a", bytes);
  tree_.file("root/b", bytes);
  scanAndWait(std::vector<Path>{tree_.path("root")});
  ASSERT_EQ(scanner_->duplicateGroups().size(), 1u);
  EXPECT_FALSE(scanner_->isTrashPending());
  std::vector<bool> notices;
  QObject::connect(scanner_.get(), &DuplicateScanner::isTrashPendingChanged,
                   [&] { notices.push_back(scanner_->isTrashPending()); });

  std::optional<std::pair<bool, size_t>> seenAtCompletion;  // pending flag, groups
  // Reads the scanner's state from inside the callback, to prove the order: the remaining groups
  // are published and the pending flag is cleared before the caller hears of completion.
  scanner_->trashSelected([&](int, int64_t, int) {
    seenAtCompletion.emplace(scanner_->isTrashPending(), scanner_->duplicateGroups().size());
  });
  // The flag is up as soon as trashSelected() returns, before the work has reported anything.
  EXPECT_TRUE(scanner_->isTrashPending());
  ASSERT_TRUE(waitUntil([&] { return seenAtCompletion.has_value(); }));
  EXPECT_EQ(*seenAtCompletion, std::make_pair(false, size_t{0}));
  // One notice for each change. The slot reads the flag itself, so this also shows that the new
  // value is in place before the signal goes out.
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
}

TEST_F(DuplicateScannerTest, ATrashRequestDuringAScanWorksOnItsResults) {
  const QByteArray bytes = randomBytes(kMiB, 15);
  tree_.file("root/a", bytes);
  tree_.file("root/b", bytes);
  std::optional<std::tuple<int, int64_t, int>> counts;
  scanner_->scan(std::vector<Path>{tree_.path("root")});
  // Sent without waiting for the scan, when no groups are published yet. The request has to be
  // held until the scan ends, or it would find nothing selected and report zeros.
  scanner_->trashSelected([&](int moved, int64_t movedBytes, int failed) { counts.emplace(moved, movedBytes, failed); });
  ASSERT_TRUE(waitUntil([&] { return counts.has_value(); }));
  EXPECT_EQ(*counts, std::make_tuple(1, kMiB, 0));
  EXPECT_TRUE(scanner_->duplicateGroups().empty());
  // Exactly one of the two files is left. Their dates are not set, so which of them is kept is not
  // checked.
  EXPECT_NE(std::filesystem::exists(tree_.path("root/a")), std::filesystem::exists(tree_.path("root/b")));
  EXPECT_EQ(scanner_->statusMessage(),
            "Successfully moved 1 duplicate file (" + platform::formatFileBytes(kMiB) + ") to Trash.");
}

// A copy the Trash refused goes into the home folder's hidden .Trash, and the result says so.
TEST_F(DuplicateScannerTest, ACopyInTheHiddenTrashIsSaidToBeThere) {
  auto trash = std::make_shared<FolderTrash>(tree_.path("bin"));
  trash->refusePath = [](const Path&) { return true; };
  env_.trash = trash;
  // Needed because the Trash in env_ was replaced after the fixture had built its scanner.
  scanner_ = std::make_unique<DuplicateScanner>(env_);
  // The fallback places .Trash inside the home folder, and the other files of this test are
  // written elsewhere in the tree.
  tree_.folder("home");
  const QByteArray bytes = randomBytes(kMiB, 17);
  tree_.file("root/a", bytes);
  tree_.file("root/b", bytes);
  scanAndWait(std::vector<Path>{tree_.path("root")});
  bool finished = false;
  scanner_->trashSelected([&](int, int64_t, int) { finished = true; });
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  // The copy counts as moved, not as failed. This separate count is what adds the second sentence
  // to the status text.
  EXPECT_EQ(scanner_->lastHiddenTrashCount(), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree_.path("home/.Trash")), {}), 1);
  EXPECT_EQ(scanner_->statusMessage(), "Successfully moved 1 duplicate file (" + platform::formatFileBytes(kMiB) +
                                           ") to Trash. 1 file went to the hidden folder ~/.Trash, as the Trash "
                                           "could not take it.");
}

TEST_F(DuplicateScannerTest, DestroyingTheEngineDuringWorkReturns) {
  const QByteArray bytes = randomBytes(kMiB, 16);
  for (int i = 0; i < 20; ++i) tree_.file("root/f" + std::to_string(i), bytes);
  scanner_->scan(std::vector<Path>{tree_.path("root")});
  // Requested straight after the scan, so the scanner is destroyed with a scan under way and a
  // trash request waiting behind it.
  scanner_->trashSelected();
  scanner_.reset();  // cancels and joins; the trash never waits on the main thread forever
  // Gives calls still queued for the main thread a chance to run now that the scanner is gone. One
  // that touched the destroyed object would show up here; otherwise getting to the end is the
  // whole check.
  testing_support::spin(std::chrono::milliseconds(20));
  SUCCEED();
}
