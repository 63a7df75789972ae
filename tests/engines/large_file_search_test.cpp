/*
 * Runs the large-file search against real temporary folder trees and compares the finds with what
 * the fixtures hold. Most tests build sparse files sized around the threshold, pass roots to a
 * search on a small thread pool, and check the resulting paths and their order. The later tests
 * start searches that run in the background and stop them, quit the application or delete the
 * receiver while the pool is held back by a gate. Their order of calls matters: the gate opens
 * after the stop or deletion, then the pool must go idle and the event loop must turn before a
 * missing delivery means anything.
 */
#include "engines/large_file_search.h"

#include "gate.h"
#include "sparse_files.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lfs = large_file_search;
using testing_support::FixtureTree;
using testing_support::Gate;
using testing_support::sparseFile;
using testing_support::waitUntil;

namespace {

// Fixture sizes are written relative to this value, so a file of kFloor bytes is a hit and one of
// kFloor - 1 is not.
constexpr int64_t kFloor = lfs::kLargeFileThreshold;

std::shared_ptr<const platform::FileManager> posixFiles() { return std::make_shared<platform::PosixFileManager>(); }

// The roots of a search in a home whose standard folders have their default names.
std::vector<platform::Path> homeRoots(const std::optional<platform::Path>& target, const platform::Path& home) {
  return lfs::searchRoots(target, home, platform::UserPlaces::defaultsUnder(home));
}

// Keeps the order of the results, for tests that check sorting. Where order is irrelevant, pathSet
// is used.
std::vector<std::string> pathsOf(const std::vector<SearchResultItem>& results) {
  std::vector<std::string> paths;
  for (const SearchResultItem& item : results) paths.push_back(item.url().native());
  return paths;
}

// Going through a set drops order and repeated paths, so a test that must notice a file listed
// twice has to compare pathsOf or the result count instead.
std::set<std::string> pathSet(const std::vector<SearchResultItem>& results) {
  const std::vector<std::string> paths = pathsOf(results);
  return {paths.begin(), paths.end()};
}

// Blocks until the search is done and hands back its results, unlike lfs::start, which reports
// through a callback.
std::vector<SearchResultItem> searchFolder(const platform::Path& folder, platform::WorkQueue& pool) {
  return lfs::search(pool, {folder}, posixFiles());
}

// The large files of a tree in the order of a depth-first walk in listing order (a folder's
// contents right where the folder is listed), hidden entries left out.
void listingOrder(const std::string& folder, std::vector<std::string>& out) {
  // The order is whatever readdir gives, which is unsorted and may differ between file systems.
  // Expected lists are therefore computed from the disk at run time instead of being written out.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = ::readdir(dir)) {
    // Besides hidden entries this drops "." and "..", without which the recursion would not end.
    if (entry->d_name[0] == '.') continue;
    const std::string path = folder + "/" + entry->d_name;
    // lstat describes a link itself, so a symbolic link is neither a folder to enter nor a regular
    // file to list.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) listingOrder(path, out);
    else if (S_ISREG(st.st_mode) && st.st_size >= kFloor) out.push_back(path);
  }
  ::closedir(dir);
}

// Receives the finds of startDelivering and counts them.
class Receiver : public QObject {
 public:
  // Both members are plain, unsynchronised fields: publish has to run on the thread that reads
  // them, which is the main thread of the test.
  void publish(std::vector<SearchResultItem> found) {
    ++deliveries;
    results = std::move(found);
  }
  int deliveries = 0;
  std::vector<SearchResultItem> results;
};

// Holds the one thread of a pool until released.
struct PoolBlocker {
  // Closed from the start, so the task queued by block waits at the gate whenever the pool gets to
  // it.
  Gate gate{Gate::Closed};
  void block(platform::WorkQueue& pool) {
    // The task holds a pointer to this blocker. Call release and let the pool go idle before the
    // blocker is destroyed.
    pool.async([this] { gate.pass(); });
  }
  void release() { gate.open(); }
};

}  // namespace

TEST(LargeFileSearch, StandardizedPathsDropDotSegmentsAndTrailingSlashesAsText) {
  // The paths are handled as text and need not exist. Segments ".." above the root are dropped, so
  // "/a/b/../../.." ends at "/", while a relative path that cancels out, "a/..", becomes "." and
  // not an empty path.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u", "/home/u"},          {"/home/u/", "/home/u"},       {"/home/u/.", "/home/u"},
      {"/home/./u//", "/home/u"},      {"/home/u/x/..", "/home/u"},   {"/", "/"},
      {"/.", "/"},                     {"//", "/"},                   {"/..", "/"},
      {"/a/b/../../..", "/"},          {"a/./b", "a/b"},              {"a/..", "."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lfs::standardizedPath(in), out) << in;
}

TEST(LargeFileSearch, TheHomeFolderInAnySpellingAndTheRootGiveTheStandardFoldersThenTheCloudFolders) {
  const platform::Path home("/tmp/fixture/home");
  // The desktop's folders, translated, one elsewhere: they are the roots, in the search's order.
  platform::UserPlaces places = platform::UserPlaces::defaultsUnder(home);
  using platform::StandardFolder;
  // The six entries are replaced with names that differ from one another, so a mixed-up index
  // would show as a wrong position in the expected list.
  places.folders[size_t(StandardFolder::downloads)] = home / "Downloads";
  places.folders[size_t(StandardFolder::documents)] = home / "Dokumente";
  places.folders[size_t(StandardFolder::desktop)] = home / "Schreibtisch";
  places.folders[size_t(StandardFolder::movies)] = home / "Videos";
  places.folders[size_t(StandardFolder::music)] = platform::Path("/srv/music");
  places.folders[size_t(StandardFolder::pictures)] = home / "Bilder";
  const std::vector<platform::Path> standard = {home / "Downloads", home / "Dokumente", home / "Schreibtisch",
                                                home / "Videos",    "/srv/music",       home / "Bilder"};
  // The six standard folders come first and the two cloud folders last, eight roots in this order.
  std::vector<platform::Path> eight = standard;
  eight.push_back(home / "Library/CloudStorage");
  eight.push_back(home / "Library/Mobile Documents/com~apple~CloudDocs");

  // All eight spellings come down to the home folder or the root once dot segments and extra
  // slashes are dropped, for instance "/tmp/fixture/home/Downloads/.." to "/tmp/fixture/home".
  for (const char* target : {"/tmp/fixture/home", "/tmp/fixture/home/", "/tmp/fixture/home/.",
                             "/tmp/fixture/./home", "/tmp/fixture/home/Downloads/..", "/", "/.", "//"}) {
    EXPECT_EQ(lfs::searchRoots(platform::Path(target), home, places), eight) << target;
  }
  // Without a target: the standard folders, without the cloud folders.
  EXPECT_EQ(lfs::searchRoots(std::nullopt, home, places), standard);
  // Any other folder is its own single root, kept as given.
  for (const char* target : {"/tmp/fixture/home/Downloads", "/tmp/fixture/./other/", "/tmp/fixture"}) {
    EXPECT_EQ(lfs::searchRoots(platform::Path(target), home, places),
              std::vector<platform::Path>{platform::Path(target)})
        << target;
  }
  // A folder the desktop turns off is no root, and a folder named twice is one.
  places.folders[size_t(StandardFolder::desktop)].clear();
  // Pictures now repeats Downloads and the desktop entry is empty, so six entries leave four
  // roots. The repeated folder keeps its earlier place at the front.
  places.folders[size_t(StandardFolder::pictures)] = home / "Downloads";
  EXPECT_EQ(lfs::searchRoots(std::nullopt, home, places),
            (std::vector<platform::Path>{home / "Downloads", home / "Dokumente", home / "Videos", "/srv/music"}));
}

TEST(LargeFileSearch, AFileIsAHitFromTwentyMebibytesOn) {
  FixtureTree tree;
  // The two files around the limit differ by a single byte, which pins the comparison as "at
  // least" and not "more than".
  sparseFile(tree.path("at-floor.bin"), kFloor);
  sparseFile(tree.path("below.bin"), kFloor - 1);
  sparseFile(tree.path("deep/er/still/huge.mov"), 5 * kFloor);
  tree.file("small.txt", "x");
  platform::WorkQueue pool("test.search", 4);
  const std::vector<SearchResultItem> results = searchFolder(tree.root(), pool);
  ASSERT_EQ(results.size(), 2u);
  // The larger file comes first although it lies four folders deep: results are sorted by size,
  // not by depth or name.
  EXPECT_EQ(results[0].url(), tree.path("deep/er/still/huge.mov"));
  EXPECT_EQ(results[0].name(), "huge.mov");
  EXPECT_EQ(results[0].size(), 5 * kFloor);
  EXPECT_EQ(results[0].category(), FileCategory::video);
  EXPECT_EQ(results[1].url(), tree.path("at-floor.bin"));
  EXPECT_EQ(results[1].size(), kFloor);
  EXPECT_EQ(results[1].category(), FileCategory::other);
}

TEST(LargeFileSearch, TheSixteenNamesAreSkippedInExactCaseAsFoldersOnly) {
  // Guards the loop below: with an empty list it would check nothing and still pass.
  ASSERT_EQ(lfs::skippedFolderNames().size(), 16u);
  FixtureTree tree;
  struct Expect {
    std::string path;
    bool found;
  };
  // The parents a, b and c keep the variants apart. In one shared parent the file called by a
  // listed name would collide with the folder of that name.
  std::vector<Expect> expected;
  for (std::string_view view : lfs::skippedFolderNames()) {
    const std::string name(view);
    const bool hidden = name[0] == '.';
    // The folder of that name is not entered.
    expected.push_back({sparseFile(tree.path("a/" + name + "/inside.bin"), kFloor).native(), false});
    // A name differing in letter case is entered (hidden names stay out whatever their case).
    std::string recased = name;
    // In a hidden name index 0 is the dot, which has no case, so the letter after it is flipped. A
    // name like "build" would become "Build".
    const size_t letter = hidden ? 1 : 0;
    // The casts to unsigned char are needed because isupper, tolower and toupper are undefined for
    // negative char values.
    recased[letter] = std::isupper(static_cast<unsigned char>(recased[letter]))
                          ? static_cast<char>(std::tolower(static_cast<unsigned char>(recased[letter])))
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(recased[letter])));
    expected.push_back({sparseFile(tree.path("b/" + recased + "/inside.bin"), kFloor).native(), !hidden});
    // A file of that name is examined like any file.
    expected.push_back({sparseFile(tree.path("c/" + name), kFloor).native(), !hidden});
  }
  platform::WorkQueue pool("test.search", 4);
  const std::set<std::string> found = pathSet(searchFolder(tree.root(), pool));
  // Looking up both expected and unwanted paths one by one names the path that went wrong in the
  // failure message.
  for (const Expect& e : expected) EXPECT_EQ(found.count(e.path), e.found ? 1u : 0u) << e.path;
}

TEST(LargeFileSearch, HiddenEntriesPackageContentsAndLinksStayOut) {
  FixtureTree tree;
  // The link targets live in a second tree, so finding them could only be the result of following
  // a link.
  FixtureTree outside;
  sparseFile(tree.path(".hidden.bin"), kFloor);
  sparseFile(tree.path(".hidden/visible-name.bin"), kFloor);
  sparseFile(tree.path("Tool.app/Contents/payload.bin"), kFloor);
  sparseFile(tree.path("Loud.APP/payload.bin"), kFloor);  // the package test ignores case
  sparseFile(tree.path("Plugin.bundle/payload.bin"), kFloor);
  sparseFile(tree.path("Kit.framework/payload.bin"), kFloor);
  const platform::Path appFile = sparseFile(tree.path("archive.app"), kFloor);  // a file, not a package
  const platform::Path plain = sparseFile(tree.path("folder.app2/payload.bin"), kFloor);
  sparseFile(outside.path("target.bin"), kFloor);
  sparseFile(outside.path("folder/inside.bin"), kFloor);
  tree.symlink(outside.path("target.bin").native(), "link-to-file.bin");
  tree.symlink(outside.path("folder").native(), "link-to-folder");
  platform::WorkQueue pool("test.search", 4);
  const std::vector<SearchResultItem> results = searchFolder(tree.root(), pool);
  // Two files remain: "archive.app" is a plain file, and "folder.app2" merely begins like a
  // package suffix, so its contents are searched.
  EXPECT_EQ(pathSet(results), (std::set<std::string>{appFile.native(), plain.native()}));
  for (const SearchResultItem& item : results) {
    if (item.url() == appFile) {
      EXPECT_EQ(item.category(), FileCategory::application);
    }
  }
}

TEST(LargeFileSearch, HomeRootsAreSearchedInOrderMissingOnesPassedOver) {
  FixtureTree home;
  // No Library/CloudStorage, no Videos; Music holds only small files.
  const auto downloads = sparseFile(home.path("Downloads/b.iso"), 2 * kFloor);
  const auto documents = sparseFile(home.path("Documents/a.pdf"), 2 * kFloor);
  const auto pictures = sparseFile(home.path("Pictures/big.psd"), 3 * kFloor);
  const auto cloud = sparseFile(home.path("Library/Mobile Documents/com~apple~CloudDocs/c.zip"), 2 * kFloor);
  home.file("Music/small.mp3", "x");
  // At four times the threshold, this file and Library/other.bin would head the results if the
  // home folder or Library itself were walked.
  sparseFile(home.path("elsewhere.bin"), 4 * kFloor);  // in the home folder, outside every root
  sparseFile(home.path("Library/other.bin"), 4 * kFloor);
  platform::WorkQueue pool("test.search", 4);
  // Passing the home folder as its own target adds the cloud folders to the roots, which is how
  // c.zip is reached.
  const auto results = lfs::search(pool, homeRoots(home.root(), home.root()), posixFiles());
  // Largest first; equal sizes in the order of the roots.
  EXPECT_EQ(pathsOf(results),
            (std::vector<std::string>{pictures.native(), downloads.native(), documents.native(), cloud.native()}));
  // Without a target the cloud folders are not searched.
  const auto noTarget = lfs::search(pool, homeRoots(std::nullopt, home.root()), posixFiles());
  EXPECT_EQ(pathsOf(noTarget), (std::vector<std::string>{pictures.native(), downloads.native(), documents.native()}));
}

TEST(LargeFileSearch, AnUnreadableRootIsPassedOver) {
  FixtureTree home;
  sparseFile(home.path("Downloads/kept.bin"), kFloor);
  sparseFile(home.path("Documents/refused.bin"), kFloor);
  auto files = std::make_shared<testing_support::RefusingFileManager>();
  // Refusing just this folder leaves Downloads readable, so the result shows that a failed root
  // does not end the whole search.
  files->refused.insert(home.path("Documents"));
  platform::WorkQueue pool("test.search", 2);
  const auto results = lfs::search(pool, homeRoots(home.root(), home.root()), files);
  EXPECT_EQ(pathsOf(results), std::vector<std::string>{home.path("Downloads/kept.bin").native()});
}

TEST(LargeFileSearch, AFileReachedThroughTwoRootsOrTwoLinksIsListedOnce) {
  FixtureTree home;
  const auto shared = sparseFile(home.path("Downloads/desk/shared.bin"), 2 * kFloor);
  home.symlink(home.path("Downloads/desk").native(), "Desktop");  // a root that links into another
  const auto original = sparseFile(home.path("Documents/original.bin"), kFloor);
  home.folder("Documents/sub");
  // A hard link gives one file two equally real names, so the paths cannot reveal the repetition;
  // the file's identity has to.
  ASSERT_EQ(::link(original.c_str(), home.path("Documents/sub/hard-link.bin").c_str()), 0);
  platform::WorkQueue pool("test.search", 4);
  const auto results = lfs::search(pool, homeRoots(home.root(), home.root()), posixFiles());
  // The first met is kept: Downloads comes before Desktop, and within Documents the walk order.
  std::vector<std::string> expectedDocuments;
  // Whether original.bin or sub/hard-link.bin is met first depends on the listing order of this
  // folder, so the expected survivor is looked up and not assumed.
  listingOrder(home.path("Documents").native(), expectedDocuments);
  ASSERT_EQ(expectedDocuments.size(), 2u);
  EXPECT_EQ(pathsOf(results), (std::vector<std::string>{shared.native(), expectedDocuments[0]}));
  // The same folder given twice as a root is searched once in effect.
  EXPECT_EQ(lfs::search(pool, {home.path("Downloads"), home.path("Downloads/")}, posixFiles()).size(), 1u);
}

TEST(LargeFileSearch, EqualSizesKeepTheWalkOrderAcrossSubtreesSearchedInParallel) {
  FixtureTree tree;
  for (int top = 0; top < 24; ++top) {
    // As 7 and 24 share no factor, the numbers 0 to 23 come up once each but out of sequence: top
    // 1 makes t7, top 4 makes t4. Creation order thus differs from name order.
    const std::string folder = "t" + std::to_string(top * 7 % 24);
    for (int inner = 0; inner < 3; ++inner) {
      sparseFile(tree.path(folder + "/s" + std::to_string(inner) + "/f.bin"), kFloor);
      sparseFile(tree.path(folder + "/g" + std::to_string(inner) + ".bin"), kFloor);
    }
    sparseFile(tree.path("top" + std::to_string(top) + ".bin"), kFloor);
  }
  // One byte more than the others is enough to sort it first. The remaining 168 files tie on size,
  // so their order depends wholly on the walk.
  sparseFile(tree.path("t3/s1/larger.bin"), kFloor + 1);
  std::vector<std::string> expected;
  // Taken after the last file is made, because adding entries can change the order in which a
  // folder is listed.
  listingOrder(tree.root().native(), expected);
  std::stable_partition(expected.begin(), expected.end(),
                        [](const std::string& path) { return path.ends_with("larger.bin"); });
  // Eight threads let subtrees finish in varying order, and three rounds give a merge that depends
  // on timing more chances to show.
  platform::WorkQueue pool("test.search", 8);
  for (int round = 0; round < 3; ++round) EXPECT_EQ(pathsOf(searchFolder(tree.root(), pool)), expected);
}

// After the search, the root or a folder below it is replaced by another real folder that holds the
// very file found (a hard link of it) under its name: the file is no longer reached along its trail.
TEST(LargeFileSearch, AFindIsReachedOnlyThroughTheFoldersTheSearchListed) {
  // The swap is tried at the root itself, in the middle and at the file's own folder, so identity
  // is checked at each level of the trail.
  for (const char* swapped : {"root", "root/a", "root/a/b"}) {
    FixtureTree tree;
    sparseFile(tree.path("root/a/b/big.bin"), kFloor);
    platform::WorkQueue pool("test.search", 2);
    const auto results = searchFolder(tree.path("root"), pool);
    ASSERT_EQ(results.size(), 1u) << swapped;
    const platform::PosixFileManager files;
    // Establishes that the item is reachable before the swap. Otherwise the later "unreachable"
    // could come from a record that was wrong from the beginning.
    EXPECT_EQ(files.itemState(results[0].listedItem()), platform::ItemState::present) << swapped;

    // The same names down to the file, in new folders from the swapped one on.
    const platform::Path old = tree.path(std::string(swapped) + "-old");
    // A rename moves the folder with its identity, so the old folder still exists, under another
    // name.
    std::filesystem::rename(tree.path(swapped), old);
    std::filesystem::create_directories(tree.path("root/a/b"));
    // The part of the path beneath the swapped folder: for "root/a" it is "b/big.bin", which then
    // locates the file inside "root/a-old".
    const std::string below = tree.path("root/a/b/big.bin").lexically_relative(tree.path(swapped)).native();
    // The new name leads to the same file, with the same inode. Only the folders on the way
    // differ, so a check of path and file alone would still answer "present".
    ASSERT_EQ(::link((old / below).c_str(), tree.path("root/a/b/big.bin").c_str()), 0) << swapped;
    EXPECT_EQ(files.itemState(results[0].listedItem()), platform::ItemState::unreachable) << swapped;
  }
}

TEST(LargeFileSearch, TheRecordCarriesTheFileDateAndANewIdentityPerSearch) {
  FixtureTree tree;
  const auto path = sparseFile(tree.path("dated.mp4"), kFloor);
  testing_support::setModificationTime(path, 1'600'000'000);
  platform::WorkQueue pool("test.search", 2);
  const auto first = searchFolder(tree.root(), pool);
  const auto second = searchFolder(tree.root(), pool);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].modificationDate().toSecsSinceEpoch(), 1'600'000'000);
  // The threshold is 20 x 1,048,576 = 20,971,520 bytes, which is 20.97 in decimal megabytes and is
  // shown rounded.
  EXPECT_EQ(first[0].formattedSize(), QStringLiteral("21 MB"));
  EXPECT_EQ(first[0].displayFolder(), platform::displayPath(tree.root()));
  // Equality follows this identity and not the path: two searches finding the same file give
  // unequal items, while a copy stays equal and hashes alike.
  EXPECT_NE(first[0].id(), second[0].id());
  EXPECT_FALSE(first[0] == second[0]);
  const SearchResultItem copy = first[0];
  EXPECT_TRUE(copy == first[0]);
  EXPECT_EQ(std::hash<SearchResultItem>{}(copy), std::hash<SearchResultItem>{}(first[0]));
}

TEST(LargeFileSearch, ManySearchesOnASmallPoolAllFinish) {
  // More searches than pool threads: a coordinator that waited on a pool thread would starve them.
  FixtureTree tree;
  for (int i = 0; i < 6; ++i) sparseFile(tree.path("d" + std::to_string(i) + "/f.bin"), kFloor);
  platform::WorkQueue pool("test.search", 2);
  // The callbacks may run on several pool threads at once, hence atomic counters.
  std::atomic<int> finished{0};
  std::atomic<int> wrong{0};
  for (int i = 0; i < 12; ++i) {
    // The root is given twice, yet six results are expected, since a file met again is dropped.
    // The callback captures local variables by reference, so the test must not return while a
    // search is still running.
    lfs::start(pool, {tree.root(), tree.root()}, posixFiles(), [&](std::vector<SearchResultItem> results, bool) {
      // Counted before finished goes up, so once finished reads 12 the value of wrong is final.
      if (results.size() != 6) ++wrong;
      ++finished;
    });
  }
  EXPECT_TRUE(waitUntil([&] { return finished.load() == 12; }));
  EXPECT_EQ(wrong.load(), 0);
  // The last callback may have counted while its task is still returning, so the pool is drained
  // before the locals go.
  pool.waitUntilIdle();
}

TEST(LargeFileSearch, AStoppedSearchWalksNoFurtherAndDeliversNothing) {
  FixtureTree tree;
  for (int i = 0; i < 20; ++i) sparseFile(tree.path("d" + std::to_string(i) + "/f.bin"), kFloor);
  // With a single thread held by the blocker, neither search can list a folder until release,
  // which makes the stop certain to come first.
  platform::WorkQueue pool("test.search", 1);
  PoolBlocker blocker;
  blocker.block(pool);
  std::atomic<bool> completed{false};
  std::atomic<bool> reportedStopped{false};
  // Starts at a value the search cannot produce here, so reading 0 later proves that the callback
  // ran and stored it.
  std::atomic<size_t> found{99};
  auto run = lfs::start(pool, {tree.root()}, posixFiles(), [&](std::vector<SearchResultItem> results, bool stopped) {
    found = results.size();
    reportedStopped = stopped;
    completed = true;
  });
  Receiver receiver;
  auto delivering = lfs::startDelivering(pool, {tree.root()}, posixFiles(), &receiver, &Receiver::publish);
  // Both searches count as running from their start, even though the pool has not yet begun work
  // on them.
  EXPECT_EQ(lfs::runningCount(), 2);
  run->stop();
  delivering->stop();
  blocker.release();
  pool.waitUntilIdle();
  // A callback given to start is still called after a stop, with no results and the stopped flag
  // set, whereas startDelivering stays silent towards its receiver.
  EXPECT_TRUE(completed.load());
  EXPECT_TRUE(reportedStopped.load());
  EXPECT_EQ(found.load(), 0u);
  // A delivery would arrive through the event loop, so the loop is given time to run before zero
  // deliveries is accepted.
  testing_support::spin(std::chrono::milliseconds(30));
  EXPECT_EQ(receiver.deliveries, 0);
  EXPECT_EQ(lfs::runningCount(), 0);
}

TEST(LargeFileSearch, StopAllEndsEverySearchInProgress) {
  FixtureTree home;
  sparseFile(home.path("Downloads/f.bin"), kFloor);
  // Holds the searches at Downloads, so neither can finish before stopAll is called.
  auto gate = std::make_shared<testing_support::GateFileManager>(home.path("Downloads"));
  testing_support::GateRelease release{gate};
  platform::WorkQueue pool("test.search", 4);
  Receiver first;
  Receiver second;
  auto a = lfs::startDelivering(pool, {home.path("Downloads")}, gate, &first, &Receiver::publish);
  auto b = lfs::startDelivering(pool, {home.path("Downloads")}, gate, &second, &Receiver::publish);
  // The runs must already read as stopped when this returns, while the gate is still shut. The
  // wait for the pool comes after the gate opens, or it would not end.
  lfs::stopAll();
  EXPECT_TRUE(a->isStopped());
  EXPECT_TRUE(b->isStopped());
  gate->release();
  pool.waitUntilIdle();
  testing_support::spin(std::chrono::milliseconds(30));
  EXPECT_EQ(first.deliveries + second.deliveries, 0);
}

TEST(LargeFileSearch, TheApplicationQuittingStopsTheSearches) {
  FixtureTree home;
  sparseFile(home.path("Downloads/f.bin"), kFloor);
  auto gate = std::make_shared<testing_support::GateFileManager>(home.path("Downloads"));
  testing_support::GateRelease release{gate};
  platform::WorkQueue pool("test.search", 2);
  Receiver receiver;
  auto run = lfs::startDelivering(pool, {home.path("Downloads")}, gate, &receiver, &Receiver::publish);
  // The event loop ends as it does when the application quits (aboutToQuit is emitted).
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  // The quit is queued as a timer because quit has no effect before the loop runs. exec then
  // returns after aboutToQuit has been emitted, so the next line can check the run directly.
  QCoreApplication::exec();
  EXPECT_TRUE(run->isStopped());
  gate->release();
  pool.waitUntilIdle();
  testing_support::spin(std::chrono::milliseconds(30));
  EXPECT_EQ(receiver.deliveries, 0);
}

TEST(LargeFileSearch, FindsReachTheReceiverOnTheMainThreadOnlyWhileItLives) {
  FixtureTree home;
  sparseFile(home.path("Downloads/f.bin"), kFloor);
  platform::WorkQueue pool("test.search", 4);

  // A receiver that lives gets the finds.
  Receiver kept;
  lfs::startDelivering(pool, {home.path("Downloads")}, posixFiles(), &kept, &Receiver::publish);
  // waitUntil lets the event loop turn, which a delivery to the main thread needs. Waiting for the
  // pool alone would not bring it.
  ASSERT_TRUE(waitUntil([&] { return kept.deliveries == 1; }));
  EXPECT_EQ(kept.results.size(), 1u);

  // A receiver deleted while its search runs (not stopped) is not reached.
  auto gate = std::make_shared<testing_support::GateFileManager>(home.path("Downloads"));
  testing_support::GateRelease release{gate};
  // Made with new so that it can be deleted in the middle of the search, at a moment the test
  // chooses.
  auto* gone = new Receiver;
  QPointer<Receiver> watch(gone);
  // A static can be used in the handler without a capture, and it outlives the receiver. The reset
  // on the next line keeps a repeated run in one process from starting with an old count.
  static int lateDeliveries = 0;
  lateDeliveries = 0;
  auto run = lfs::startDelivering(pool, {home.path("Downloads")}, gate, static_cast<QObject*>(gone),
                                  [](QObject*, std::vector<SearchResultItem>) { ++lateDeliveries; });
  // Deleted while the gate is shut, so the search finds its result after the receiver has gone.
  delete gone;
  gate->release();
  pool.waitUntilIdle();
  testing_support::spin(std::chrono::milliseconds(30));
  // Shows that the delivery was dropped because the receiver was gone and not because the search
  // had been stopped.
  EXPECT_FALSE(run->isStopped());
  EXPECT_EQ(lateDeliveries, 0);
  EXPECT_TRUE(watch.isNull());
}
