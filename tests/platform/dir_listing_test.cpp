/*
 * Checks folder listing, guarded opening and depth-first walking against real trees that a
 * FixtureTree builds on disk. The walking tests hand an opened root and a set of rules to a walk,
 * which calls back into a visitor for the folders and files it meets; the visitor's records are
 * then compared with what was created, with a fresh lstat or with another enumeration. The same
 * trees are walked serially and over a thread pool, where results of the sub-walks are merged
 * under a mutex. Visitors build names from folder paths, so path tracking has to be switched on in
 * the rules before such a walk.
 */
#include "platform/dir_listing.h"

#include "platform/file_manager.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <map>
#include <set>

using platform::Path;

namespace {

// Everything a walk met: relative path -> (type, position key).
struct Seen {
  std::map<std::string, unsigned char> types;
  // Keys compare lexicographically: files of the folder at index 3 have keys such as {3,0} and
  // {3,1}, which sort after a file keyed {2} and before one keyed {4}.
  std::vector<std::pair<std::vector<uint32_t>, std::string>> ordered;  // files with their positions
  size_t deepestPath = 0;
  size_t deepestLevel = 0;
};

// Borrows the Seen it writes to, so whoever sets the pointer keeps that object alive for the whole
// walk and frees it if needed. Both seen and rootPath must be set before the walk starts.
struct RecordingVisitor {
  Seen* seen = nullptr;
  std::string rootPath;
  size_t handOffs = 0;
  std::function<bool()> wantHandOff = [] { return false; };
  std::vector<platform::SubtreeRoot> handedOff;

  // Cuts the root and the slash after it: with root "/t", folder "/t/a" and name "f", "/t/a/f"
  // loses three characters and gives "a/f". This needs a rootPath without a trailing slash that is
  // a prefix of folder.path.
  std::string relative(const platform::WalkFolder& folder, const char* name) const {
    std::string path(folder.path);
    path += '/';
    path += name;
    return path.substr(rootPath.size() + 1);
  }
  bool onFolder(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    seen->types[relative(folder, entry.name)] = entry.type;
    return true;
  }
  void onFile(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    const std::string path = relative(folder, entry.name);
    seen->types[path] = entry.type;
    std::vector<uint32_t> key(folder.position.begin(), folder.position.end());
    // The folder's position alone is shared by all its files; the entry's own index makes the key
    // unique, e.g. position {2,0} and index 5 give {2,0,5}.
    key.push_back(entry.index);
    seen->ordered.emplace_back(std::move(key), path);
    seen->deepestPath = std::max(seen->deepestPath, folder.path.size());
    seen->deepestLevel = std::max(seen->deepestLevel, folder.depth);
  }
  bool wantsHandOff() const { return wantHandOff(); }
  void handOff(platform::SubtreeRoot&& root) {
    // Counted here so that a wantHandOff callback can stop after a chosen number of subtrees.
    ++handOffs;
    handedOff.push_back(std::move(root));
  }
};

platform::SubtreeRoot rootOf(const Path& path) {
  platform::SubtreeRoot root;
  root.folder = platform::openRootFolder(path);
  root.path = path.native();
  return root;
}

// Takes the rules by value, so forcing trackPaths on doesn't alter the caller's copy. The
// visitor's pointer to the local Seen is good because the walk finishes before the function
// returns.
Seen walkSerially(const Path& top, platform::WalkRules rules) {
  Seen seen;
  rules.trackPaths = true;
  RecordingVisitor visitor;
  visitor.seen = &seen;
  visitor.rootPath = top.native();
  platform::DepthFirstWalk walk(rootOf(top), rules);
  walk.run(visitor);
  return seen;
}

// The iterator holds a descriptor on /proc/self/fd while it reads, so each count includes that one
// too; it cancels out when two counts are compared.
int openDescriptorCount() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

}  // namespace

TEST(DirListing, ListsTypesWithoutDotsAndSkipsHiddenOnRequest) {
  testing_support::FixtureTree tree;
  tree.file("plain.txt", "x");
  tree.file(".hidden", "x");
  tree.folder("sub");
  tree.symlink("plain.txt", "link");
  ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);

  for (bool skipHidden : {false, true}) {
    platform::OpenFolder folder = platform::openRootFolder(tree.root());
    ASSERT_TRUE(folder.isOpen());
    platform::FolderListing listing(folder.fd(), platform::ListingBuffer::forThread(0), skipHidden);
    // Keyed by name, so the order in which the file system returns entries doesn't matter, while a
    // stray "." or ".." would add a key and break the comparison.
    std::map<std::string, unsigned char> seen;
    platform::ListedEntry entry;
    while (listing.next(&entry)) {
      struct stat st;
      bool statted = false;
      seen[entry.name] = platform::resolvedType(folder.fd(), entry, &st, &statted);
    }
    // The loop ends as soon as next() returns false, so the failure flag is asked separately; a
    // listing cut short by an error must not pass for a complete one.
    EXPECT_FALSE(listing.failed());
    // The link is expected as DT_LNK, its own type, and not as the regular file it points to.
    std::map<std::string, unsigned char> expected = {
        {"plain.txt", DT_REG}, {"sub", DT_DIR}, {"link", DT_LNK}, {"pipe", DT_FIFO}};
    if (!skipHidden) expected[".hidden"] = DT_REG;
    EXPECT_EQ(seen, expected) << "skipHidden " << skipHidden;
  }
}

TEST(DirListing, SubfoldersOpenWithoutFollowingLinksAndPseudoFileSystemsAreRefused) {
  testing_support::FixtureTree tree;
  tree.folder("real");
  tree.symlink("real", "alias");
  tree.file("file", "x");
  platform::OpenFolder root = platform::openRootFolder(tree.root());
  ASSERT_TRUE(root.isOpen());
  EXPECT_TRUE(platform::openSubfolder(root.fd(), root.device(), "real").isOpen());
  EXPECT_FALSE(platform::openSubfolder(root.fd(), root.device(), "alias").isOpen());
  EXPECT_FALSE(platform::openSubfolder(root.fd(), root.device(), "file").isOpen());
  EXPECT_FALSE(platform::openSubfolder(root.fd(), root.device(), "absent").isOpen());
  // A root named through a link is followed.
  EXPECT_TRUE(platform::openRootFolder(tree.path("alias")).isOpen());

  bool pseudo = false;
  EXPECT_FALSE(platform::openRootFolder("/proc", &pseudo).isOpen());
  EXPECT_TRUE(pseudo);
  platform::OpenFolder top = platform::openRootFolder("/", &pseudo);
  ASSERT_TRUE(top.isOpen());
  // The flag still held true from the /proc call, so this also proves that a successful open
  // resets it.
  EXPECT_FALSE(pseudo);
  EXPECT_FALSE(platform::openSubfolder(top.fd(), top.device(), "proc").isOpen());
}

TEST(DirListing, FilesThatShouldBeRegularOpenWithoutBlocking) {
  testing_support::FixtureTree tree;
  const Path file = tree.file("Info.plist", "<plist/>");
  tree.symlink("Info.plist", "link.plist");
  const Path fifo = tree.path("fifo.plist");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
  // /dev/null would open at once but is a character device, so it has to be turned down for its
  // type.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::openRegularFileForReading(fifo), -1);
  EXPECT_EQ(platform::openRegularFileForReading("/dev/null"), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  struct stat st;
  const int fd = platform::openRegularFileForReading(file, true, &st);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(st.st_size, 8);
  // Non-blocking mode must not leak out to the caller: the returned descriptor has to behave like
  // one from a plain open.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
  const int followed = platform::openRegularFileForReading(tree.path("link.plist"));
  EXPECT_GE(followed, 0);
  if (followed >= 0) ::close(followed);
  // With false as the second argument a link in the last component is refused, whereas the default
  // above follows it.
  EXPECT_EQ(platform::openRegularFileForReading(tree.path("link.plist"), false), -1);
}

TEST(DirListing, WalkReachesTheEndOfAChainDeeperThanPathMaxWithFewDescriptors) {
  testing_support::FixtureTree tree;
  constexpr int kLevels = 3000;
  const Path top = testing_support::makeFolderChain(tree.root(), "d", kLevels, 4096);
  tree.file("d/sibling.txt", "abc");  // listed before or after the chain; reached either way
  Seen seen;
  int mostOpen = 0;
  {
    // A walk holding one descriptor per level would need about 3000 and run out at this limit. The
    // block ends the walk and the limit before the checks below count descriptors again.
    testing_support::ScopedDescriptorLimit limit(openDescriptorCount() + 64);
    platform::WalkRules rules;
    rules.trackPaths = true;
    rules.openLimit = 8;
    // onFolder is not virtual; this version hides the inherited one and is reached because the
    // walk works with the visitor's concrete type. Passing it as a RecordingVisitor would silently
    // skip the measuring.
    struct Counting : RecordingVisitor {
      int* mostOpen;
      bool onFolder(const platform::WalkEntry& e, const platform::WalkFolder& f) {
        // Counting lists a directory, so it is sampled at depths 0, 500, 1000 and so on instead of
        // at each of the 3000 levels.
        if (f.depth % 500 == 0) *mostOpen = std::max(*mostOpen, openDescriptorCount());
        return RecordingVisitor::onFolder(e, f);
      }
    } visitor;
    visitor.seen = &seen;
    visitor.rootPath = top.native();
    visitor.mostOpen = &mostOpen;
    platform::DepthFirstWalk walk(rootOf(top), rules);
    walk.run(visitor);
  }
  // The top folder has depth 0, so the last of 3000 folders has depth 2999.
  EXPECT_EQ(seen.deepestLevel, static_cast<size_t>(kLevels - 1));
  // Each level adds the two characters "/d", so the deepest path has about 6000 characters, more
  // than the 4096 of PATH_MAX on Linux.
  EXPECT_GT(seen.deepestPath, static_cast<size_t>(PATH_MAX));
  EXPECT_EQ(seen.types.count("sibling.txt"), 1u);
  std::string bottom;
  // Starts at 1 because the first "d" is the top itself and is missing from relative paths, which
  // leaves 2999 repeats.
  for (int level = 1; level < kLevels; ++level) bottom += "d/";
  EXPECT_EQ(seen.types.count(bottom + "f"), 1u);
  // The walk is over by now, so this count is the baseline; the margin of 20 covers the window of
  // 8 and a few extra descriptors, far below one per level.
  EXPECT_LT(mostOpen, openDescriptorCount() + 20);
  testing_support::removeDeepTree(top);
}

TEST(DirListing, ClosedFoldersAreReopenedForTheirRemainingSubfolders) {
  // Many branches at every level with a window of two descriptors: going back up must reopen
  // the folders left behind to enter their later subfolders.
  testing_support::FixtureTree tree;
  std::set<std::string> expected;
  for (const char* a : {"a1", "a2", "a3"}) {
    for (const char* b : {"b1", "b2", "b3"}) {
      for (const char* c : {"c1", "c2"}) {
        // On the way to f six folders lie on the path, from the root to y, against a window of
        // two, so a1 and b1 have been closed by the time c2 or b2 is due.
        const std::string file = std::string(a) + "/" + b + "/" + c + "/x/y/f";
        tree.file(file, "1");
        expected.insert(file);
      }
    }
  }
  platform::WalkRules rules;
  rules.openLimit = 2;
  Seen seen = walkSerially(tree.root(), rules);
  std::set<std::string> files;
  for (const auto& [key, path] : seen.ordered) files.insert(path);
  EXPECT_EQ(files, expected);
}

TEST(DirListing, HandedOffSubtreesCoverTheTreeAndPositionsRestoreListingOrder) {
  testing_support::FixtureTree tree;
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 5; ++b) {
      tree.file("top" + std::to_string(a) + "/mid" + std::to_string(b) + "/leaf" + std::to_string(b) + ".bin", "z");
      tree.file("top" + std::to_string(a) + "/file" + std::to_string(b), "z");
    }
  }
  tree.file(".hidden/secret", "z");
  platform::WalkRules rules;
  rules.skipHidden = true;
  const Seen serial = walkSerially(tree.root(), rules);
  EXPECT_EQ(serial.types.count(".hidden"), 0u);
  // 6 top folders × 5 rounds × 2 files give 60; the file under .hidden is not among them.
  EXPECT_EQ(serial.ordered.size(), 60u);

  // The same walk spread over a pool, every sub-walk handing off as much as it can.
  platform::WorkQueue pool(QStringLiteral("walk.test"), 4);
  std::mutex mutex;
  Seen spread;
  rules.trackPaths = true;
  const std::string rootPath = tree.root().native();
  platform::walkOnPool(
      pool, rootOf(tree.root()), rules,
      [&] {
        auto visitor = std::make_unique<RecordingVisitor>();
        // The visitor doesn't own this record; the finishing callback below merges it and then
        // deletes it.
        visitor->seen = new Seen;
        visitor->rootPath = rootPath;
        return visitor;
      },
      [&](std::unique_ptr<RecordingVisitor>&& visitor) {
        // Guards spread against sub-walks finishing at the same time. The reads further down take
        // no lock, so they rely on walkOnPool returning after the last callback.
        std::lock_guard lock(mutex);
        for (auto& item : visitor->seen->ordered) spread.ordered.push_back(item);
        spread.types.insert(visitor->seen->types.begin(), visitor->seen->types.end());
        delete visitor->seen;
      });
  EXPECT_EQ(spread.types, serial.types);
  // Sorted by position, files come in the order of a depth-first enumeration (each folder's
  // contents right after it).
  std::sort(spread.ordered.begin(), spread.ordered.end());
  std::vector<std::string> byPosition;
  for (const auto& [key, path] : spread.ordered) byPosition.push_back(path);
  std::vector<std::string> enumerated;
  auto enumerator = platform::PosixFileManager().enumerator(tree.root(), {.skipsHiddenFiles = true});
  ASSERT_NE(enumerator, nullptr);
  while (const platform::EnumeratedEntry* entry = enumerator->next()) {
    if (entry->isRegularFile) enumerated.push_back(entry->path.lexically_relative(tree.root()).native());
  }
  EXPECT_EQ(byPosition, enumerated);

  // A serial walk that hands off: what it hands off is opened and placed.
  Seen partial;
  RecordingVisitor visitor;
  visitor.seen = &partial;
  visitor.rootPath = rootPath;
  // Reads the counter that handOff raises, so the answer is yes for three subtrees and no from
  // then on.
  visitor.wantHandOff = [&] { return visitor.handOffs < 3; };
  platform::DepthFirstWalk walk(rootOf(tree.root()), rules);
  walk.run(visitor);
  ASSERT_EQ(visitor.handedOff.size(), 3u);
  for (const platform::SubtreeRoot& root : visitor.handedOff) {
    EXPECT_TRUE(root.folder.isOpen());
    EXPECT_EQ(root.depth, 1u);
    // A subtree directly below the top carries one number, its index in the top's listing, from
    // which the keys of its files are continued.
    ASSERT_EQ(root.position.size(), 1u);
    EXPECT_EQ(std::filesystem::path(root.path).parent_path(), tree.root());
  }
  // Each top folder holds 5 leaf files and 5 direct ones, so three subtrees given away take 30
  // files and leave 30 for this walk.
  EXPECT_EQ(partial.ordered.size(), 60u - 3 * 10);
}

// Every folder met, in a serial walk and in one spread over a pool with subtrees handed off at every
// level, carries the identities of the folders from the top down to it, as they stand on disk.
TEST(DirListing, EachFolderCarriesTheIdentitiesOfTheFoldersAboveIt) {
  testing_support::FixtureTree tree;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 3; ++c) {
        tree.file("a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c) + "/f", "z");
      }
    }
  }
  struct ChainVisitor {
    explicit ChainVisitor(std::string t) : top(std::move(t)) {}
    std::string top;
    size_t checked = 0;
    std::vector<std::string> wrong;
    bool onFolder(const platform::WalkEntry&, const platform::WalkFolder&) { return true; }
    void onFile(const platform::WalkEntry&, const platform::WalkFolder& folder) {
      const std::string path(folder.path);
      std::vector<std::string> chain;
      // Searching from the end of top makes top itself the first link: for top "/t" and path
      // "/t/a0/b1/c2" the loop yields "/t", "/t/a0" and "/t/a0/b1", and the full path is added
      // after it.
      for (size_t slash = path.find('/', top.size()); slash != std::string::npos; slash = path.find('/', slash + 1))
        chain.push_back(path.substr(0, slash));
      chain.push_back(path);
      std::vector<platform::FileIdentity> expected;
      for (const std::string& folderPath : chain) {
        struct stat st;
        // A failed lstat leaves the list one short, which the size check below reports as a
        // mismatch.
        if (::lstat(folderPath.c_str(), &st) == 0) expected.push_back({st.st_dev, st.st_ino});
      }
      // Counted so that an empty list of wrong folders can't pass when files were missed; the
      // trees hold 4 × 4 × 3 = 48 files.
      ++checked;
      if (expected.size() != folder.depth + 1 ||
          !std::equal(expected.begin(), expected.end(), folder.folders.begin(), folder.folders.end())) {
        wrong.emplace_back(folder.path);
      }
    }
    bool wantsHandOff() const { return false; }
    void handOff(platform::SubtreeRoot&&) {}
  };
  platform::WalkRules rules;
  rules.trackPaths = true;
  const std::string top = tree.root().native();

  ChainVisitor serial(top);
  platform::DepthFirstWalk walk(rootOf(tree.root()), rules);
  walk.run(serial);
  EXPECT_EQ(serial.checked, 48u);
  EXPECT_EQ(serial.wrong, std::vector<std::string>{});

  // Set after the serial walk, so this rule affects just the pooled one.
  rules.handOffEagerly = true;
  platform::WorkQueue pool(QStringLiteral("walk.test"), 4);
  std::mutex mutex;
  size_t checked = 0, walks = 0;
  std::vector<std::string> wrong;
  platform::walkOnPool(
      pool, rootOf(tree.root()), rules, [&] { return std::make_unique<ChainVisitor>(top); },
      [&](std::unique_ptr<ChainVisitor>&& visitor) {
        std::lock_guard lock(mutex);
        ++walks;
        checked += visitor->checked;
        wrong.insert(wrong.end(), visitor->wrong.begin(), visitor->wrong.end());
      });
  EXPECT_GT(walks, 4u);  // subtrees below the top level were handed off too
  EXPECT_EQ(checked, 48u);
  EXPECT_EQ(wrong, std::vector<std::string>{});
}
