/*
 * Exercises the POSIX file manager and the path name rules on real temporary trees: listing,
 * enumeration, removal, moves, folder creation, access checks and items pinned by a trail. The
 * enumeration helper gathers a whole walk into a map keyed by path relative to the root, which the
 * tests compare with the expected names. The trail tests take an item's identity first, change the
 * tree, and then expect state, removal and move to agree on the outcome. Names that are not UTF-8
 * run through many of the cases, since file names on Linux are plain bytes.
 */
#include "platform/file_manager.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using platform::EnumerationOptions;
using platform::Path;
using platform::PosixFileManager;

namespace {

// QTemporaryDir cannot remove names that are not UTF-8; this tree clears itself first.
struct FixtureTree : testing_support::FixtureTree {
  // This destructor runs before the base class's, so the tree is already empty when the base
  // cleans up. The error code overload is used because an exception leaving a destructor would end
  // the test program.
  ~FixtureTree() {
    std::error_code ec;
    std::filesystem::remove_all(root(), ec);
  }
};

// The literal is split because a hex escape takes as many hex digits as follow: written in one
// piece, the b would become part of the escape.
const std::string kBadName = "a\xff" "b";  // not valid UTF-8

// Walks the whole tree under root and returns a copy of each entry under its relative path. A name
// in skip is recorded first and then not descended into, so the folder itself still shows up in
// the result.
std::map<std::string, platform::EnumeratedEntry> enumerate(const Path& root, EnumerationOptions options = {},
                                                           const std::set<std::string>& skip = {}) {
  PosixFileManager fm;
  std::map<std::string, platform::EnumeratedEntry> seen;
  auto e = fm.enumerator(root, options);
  EXPECT_NE(e, nullptr);
  // The expectation above only records the failure; without this return a null enumerator would be
  // dereferenced.
  if (!e) return seen;
  while (const auto* entry = e->next()) {
    std::string rel = entry->path.lexically_relative(root).native();
    seen[rel] = *entry;
    if (skip.count(rel)) e->skipDescendants();
  }
  return seen;
}

std::set<std::string> keys(const std::map<std::string, platform::EnumeratedEntry>& m) {
  std::set<std::string> out;
  for (const auto& [k, v] : m) out.insert(k);
  return out;
}

}  // namespace

TEST(PathNames, LastComponentAndExtension) {
  // A trailing slash does not count as a component, and the root is its own last component. An
  // extension needs characters on both sides of its dot: .profile and name. have none, while
  // archive.tar.gz gives only gz.
  struct Case {
    std::string path, last, ext;
  } cases[] = {
      {"/a/report.pdf", "report.pdf", "pdf"},
      {"/a/archive.tar.gz", "archive.tar.gz", "gz"},
      {"/a/Notes", "Notes", ""},
      {"/a/Mail.app/", "Mail.app", "app"},
      {"/a/.profile", ".profile", ""},
      {"/a/name.", "name.", ""},
      {"/", "/", ""},
      {"file", "file", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::lastComponent(c.path), c.last) << c.path;
    EXPECT_EQ(platform::pathExtension(c.path), c.ext) << c.path;
  }
  // The display name swaps the invalid byte for U+FFFD, so it is for showing only and cannot be
  // turned back into the path.
  EXPECT_EQ(platform::displayName(kBadName), QString::fromUtf8("a\uFFFDb"));
}

TEST(NameRules, HiddenPackageAndPseudoFileSystems) {
  EXPECT_TRUE(platform::isHiddenName(".git"));
  EXPECT_FALSE(platform::isHiddenName("git"));
  EXPECT_FALSE(platform::isHiddenName(""));
  // Package extensions match whatever their case, but only as a whole: ap and apps in the next
  // loop are refused though app is accepted.
  for (const char* ext : {"app", "APP", "Bundle", "framework", "plugin", "kext", "xpc", "appex"}) {
    EXPECT_TRUE(platform::isPackageExtension(ext)) << ext;
  }
  for (const char* ext : {"", "ap", "apps", "txt", "zip"}) EXPECT_FALSE(platform::isPackageExtension(ext)) << ext;

  for (long type : {0x9fa0L, 0x62656572L, 0x1cd1L, 0x27e0ebL, 0x63677270L, 0x64626720L, 0x74726163L,
                    0x73636673L, 0x6165676cL, 0xcafe4a11L, 0x62656570L, 0x65735543L, 0x19800202L,
                    0x958458f6L, 0x0187L}) {
    EXPECT_TRUE(platform::isPseudoFileSystemType(type)) << std::hex << type;
  }
  // Real storage must stay outside the pseudo set. That includes tmpfs, which lives in memory but
  // holds ordinary files.
  for (long type : {0xef53L /* ext4 */, 0x01021994L /* tmpfs */, 0x9123683eL /* btrfs */, 0x58465342L /* xfs */}) {
    EXPECT_FALSE(platform::isPseudoFileSystemType(type)) << std::hex << type;
  }
}

// Existence is asked about the target of a final link, attributes about the link itself. A
// dangling link therefore does not exist for fileExists, yet has attributes that call it a
// symbolic link.
TEST(FileManager, ExistenceFollowsFinalLinkAttributesDoNot) {
  FixtureTree t;
  t.fileOfSize("f", 10);
  t.folder("d");
  t.symlink(t.path("d").native(), "linkToDir");
  t.symlink(t.path("missing").native(), "dangling");
  PosixFileManager fm;
  bool isDir = false;
  EXPECT_TRUE(fm.fileExists(t.path("f"), &isDir));
  EXPECT_FALSE(isDir);
  // Through the link the answer is that of the target folder, so isDir turns true here after the
  // file left it false.
  EXPECT_TRUE(fm.fileExists(t.path("linkToDir"), &isDir));
  EXPECT_TRUE(isDir);
  EXPECT_FALSE(fm.fileExists(t.path("dangling")));
  EXPECT_FALSE(fm.fileExists(t.path("missing")));

  auto attrs = fm.attributesOfItem(t.path("f"));
  ASSERT_TRUE(attrs);
  EXPECT_EQ(attrs->size, 10);
  EXPECT_TRUE(attrs->modificationDate.isValid());
  auto link = fm.attributesOfItem(t.path("dangling"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->isSymbolicLink);
  EXPECT_FALSE(link->isDirectory);
  EXPECT_FALSE(fm.attributesOfItem(t.path("missing")));
}

TEST(FileManager, OneLevelListingKeepsEveryNameAndSkipsHidden) {
  FixtureTree t;
  t.file(kBadName);
  t.file(".hidden");
  t.folder("sub/deeper");
  t.symlink("sub", "link");
  PosixFileManager fm;
  auto all = fm.contentsOfDirectory(t.root(), false);
  ASSERT_TRUE(all);
  std::map<std::string, platform::DirectoryEntry> byName;
  for (const auto& e : *all) byName[e.name] = e;
  // The four are the badly named file, .hidden, sub and link. The folder deeper is missing because
  // the listing stops after one level.
  EXPECT_EQ(byName.size(), 4u);
  ASSERT_TRUE(byName.count(kBadName));
  // The path must be rebuilt from the raw bytes of the name; a detour through a Unicode string
  // would lose the 0xff byte and name no file.
  EXPECT_EQ(byName[kBadName].path, t.root() / kBadName);
  EXPECT_TRUE(byName["sub"].isDirectory);
  EXPECT_TRUE(byName["link"].isSymbolicLink);
  EXPECT_FALSE(byName["link"].isDirectory);

  auto visible = fm.contentsOfDirectory(t.root(), true);
  ASSERT_TRUE(visible);
  EXPECT_EQ(visible->size(), 3u);
  // A folder that cannot be listed gives no value, which callers can tell from the empty list of
  // an empty folder.
  EXPECT_FALSE(fm.contentsOfDirectory(t.path("absent"), false));
}

TEST(FileManager, EnumeratorWalksEverythingWithSizesAndNeverFollowsLinks) {
  FixtureTree t;
  t.fileOfSize(kBadName, 5000);
  t.fileOfSize("d/.h/inner", 1);
  t.fileOfSize("Tool.APP/Contents/bin", 1);
  t.fileOfSize("skip/below", 1);
  t.fileOfSize("outside/target", 1);
  t.symlink(t.path("outside").native(), "d/link");

  // Without options hidden folders and package contents are walked too. Only skip/below is
  // missing, because the helper asks to skip that folder's descendants; d/link appears as an
  // entry, but nothing below it does.
  auto all = enumerate(t.root(), {}, {"skip"});
  EXPECT_EQ(keys(all), (std::set<std::string>{kBadName, "d", "d/.h", "d/.h/inner", "d/link", "Tool.APP",
                                                "Tool.APP/Contents", "Tool.APP/Contents/bin", "skip",
                                                "outside", "outside/target"}));
  const auto& bad = all[kBadName];
  EXPECT_EQ(bad.level, 1);
  EXPECT_TRUE(bad.isRegularFile);
  EXPECT_EQ(bad.logicalSize, 5000);
  ASSERT_TRUE(bad.allocatedSize);
  // Allocated size is counted in the file system's blocks, so only a lower bound is tested, not an
  // exact figure for the 5,000 bytes.
  EXPECT_GE(*bad.allocatedSize, 4096);
  EXPECT_TRUE(bad.modificationDate && bad.modificationDate->isValid());
  // Levels count from the root's direct children as 1: d is 1, .h is 2, inner is 3.
  EXPECT_EQ(all["d/.h/inner"].level, 3);
  EXPECT_TRUE(all["d/link"].isSymbolicLink);
  EXPECT_FALSE(all["d/link"].isDirectory);
  EXPECT_TRUE(all["Tool.APP"].isPackage);
  EXPECT_TRUE(all["Tool.APP"].isDirectory);
  EXPECT_FALSE(all["d"].isPackage);

  // Skipping a hidden folder drops what is below it as well, so d/.h/inner goes with d/.h. A
  // package stays as one entry and loses only its descendants. This walk has no skip set, which is
  // why skip/below is back.
  EnumerationOptions options;
  options.skipsHiddenFiles = true;
  options.skipsPackageDescendants = true;
  auto pruned = enumerate(t.root(), options);
  EXPECT_EQ(keys(pruned), (std::set<std::string>{kBadName, "d", "d/link", "Tool.APP", "skip", "skip/below",
                                                   "outside", "outside/target"}));
}

TEST(FileManager, EnumeratorOfMissingFolderIsNullAndPseudoFileSystemsYieldNothing) {
  PosixFileManager fm;
  FixtureTree t;
  // Two different answers: a folder that cannot be opened gives no enumerator, while a pseudo file
  // system gives one that ends at its first call.
  EXPECT_EQ(fm.enumerator(t.path("absent")), nullptr);
  auto proc = fm.enumerator("/proc/self");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(proc->next(), nullptr);
}

// Each folder is opened relative to its parent and only a few stay open: a chain deeper than
// PATH_MAX is walked to its end within a small descriptor limit.
TEST(FileManager, EnumeratorReachesTheEndOfAChainDeeperThanPathMax) {
  FixtureTree tree;
  constexpr int kLevels = 3000;
  // At two bytes a level, 3,000 levels make about 6,000 bytes of path, more than the 4,096 of
  // PATH_MAX on Linux. No single system call accepts such a path, so the walk has to go folder by
  // folder.
  const Path top = testing_support::makeFolderChain(tree.root(), "d", kLevels, 12345);
  int files = 0;
  int deepest = 0;
  Path bottom;
  {
    // The limit holds only inside this block; the checks and the removal below run without it.
    testing_support::ScopedDescriptorLimit limit(64);
    // The file manager is a temporary that is gone after this statement, so the enumerator has to
    // work without the object that made it.
    auto e = PosixFileManager().enumerator(top, {.fetchesModificationDate = false});
    ASSERT_NE(e, nullptr);
    while (const auto* entry = e->next()) {
      deepest = std::max(deepest, entry->level);
      if (entry->isRegularFile) {
        ++files;
        bottom = entry->path;
        EXPECT_EQ(entry->logicalSize, 12345);
      }
    }
  }
  EXPECT_EQ(files, 1);
  // The first entry below top has level 1, so a file at level 3,000 has 2,999 folders between
  // itself and top.
  EXPECT_EQ(deepest, kLevels);
  EXPECT_GT(bottom.native().size(), static_cast<size_t>(PATH_MAX));
  EXPECT_TRUE(bottom.native().ends_with("/d/d/f"));
  // The chain is taken down here by a helper made for deep trees, before the fixture's own
  // destructor gets to it.
  testing_support::removeDeepTree(top);
}

// Deeper than the open window, with files and folders on every level before and after the way
// down: folders left behind are read to the end before their descriptors close, and reopened.
TEST(FileManager, EnumeratorSeesEveryEntryOfABranchyDeepTree) {
  FixtureTree tree;
  std::string path;
  // Each level adds six entries: three files, a side folder with its leaf, and the next d. With
  // the file at the bottom that makes 40 * 6 + 1 = 241.
  for (int level = 0; level < 40; ++level) {
    for (const char* name : {"a", "m", "z"}) tree.file(path + name + ".txt", "x");
    tree.file(path + "side" + std::to_string(level) + "/leaf", "y");
    path += "d/";
  }
  tree.file(path + "bottom", "z");
  std::set<std::string> expected;
  // The standard library's iterator serves as the independent reference. Like the enumerator it
  // does not follow directory links unless told to.
  for (auto it = std::filesystem::recursive_directory_iterator(tree.root());
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    expected.insert(it->path().lexically_relative(tree.root()).native());
  }
  EXPECT_EQ(keys(enumerate(tree.root())), expected);
}

TEST(FileManager, RemoveIsRecursiveAndLeavesLinkTargets) {
  FixtureTree t;
  t.fileOfSize("keep/precious", 3);
  t.fileOfSize("victim/" + kBadName + "/file", 3);
  t.file("victim/.hidden");
  // One link lies inside the removed folder and one is removed as the item itself. In both cases
  // only the link may go, and keep/precious must survive.
  t.symlink(t.path("keep").native(), "victim/link");
  t.symlink(t.path("keep").native(), "lonelyLink");
  PosixFileManager fm;
  EXPECT_EQ(fm.removeItem(t.path("victim")), platform::ActResult::done);
  EXPECT_FALSE(fm.attributesOfItem(t.path("victim")));
  EXPECT_EQ(fm.removeItem(t.path("lonelyLink")), platform::ActResult::done);
  EXPECT_FALSE(fm.attributesOfItem(t.path("lonelyLink")));
  EXPECT_TRUE(fm.fileExists(t.path("keep/precious")));
  EXPECT_EQ(fm.removeItem(t.path("absent")), platform::ActResult::done);  // nothing stands there
}

TEST(FileManager, AMoveTakesTheNextFreeNameAndReplacesNothing) {
  FixtureTree t;
  t.file(kBadName, "payload");
  t.file("dest/" + kBadName, "other");
  PosixFileManager fm;
  // The move takes an open folder instead of a path, so the destination is settled once, before
  // the move starts.
  const platform::HeldFolder into = platform::openFolderFrom(t.root(), t.path("dest"), false, std::nullopt);
  ASSERT_TRUE(into.isOpen());
  std::string placed;
  EXPECT_EQ(fm.moveItem(t.path(kBadName), into, &placed), platform::ActResult::done);
  // The name holds no dot, so the number goes at its end. The name is chosen on raw bytes, and the
  // 0xff survives in it.
  EXPECT_EQ(placed, kBadName + " (1)");
  EXPECT_FALSE(fm.attributesOfItem(t.path(kBadName)));
  // The sizes tell the two files apart: 5 bytes for the one already there (other), 7 for the one
  // moved in (payload).
  EXPECT_EQ(fm.attributesOfItem(t.path("dest/" + kBadName))->size, 5);
  EXPECT_EQ(fm.attributesOfItem(t.path("dest/" + placed))->size, 7);
}

TEST(FileManager, MoveAcrossVolumesCopiesTreeAndRemovesSource) {
  QTemporaryDir other("/dev/shm/quivane-test-XXXXXX");
  // Declared after the temporary folder and so destroyed before it: the badly named file is gone
  // by the time QTemporaryDir does its own removal.
  struct Clear {
    const QTemporaryDir& dir;
    ~Clear() {
      std::error_code ec;
      std::filesystem::remove_all(dir.path().toStdString(), ec);
    }
  } clear{other};
  FixtureTree t;
  struct stat a, b;
  // A plain rename would do within one device, so the test is worth running only when the device
  // numbers differ. The order matters: a is compared only after both stat calls have filled their
  // structures.
  if (!other.isValid() || ::stat(other.path().toUtf8().constData(), &a) != 0 ||
      ::stat(t.root().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second volume";
  }
  t.fileOfSize("tree/" + kBadName, 70000, 'q');
  t.file("tree/sub/.hidden", "h");
  t.symlink("sub", "tree/rel-link");
  ::chmod(t.path("tree/sub/.hidden").c_str(), 0640);
  PosixFileManager fm;
  const Path volume = other.path().toStdString();
  // The descriptor goes straight into the HeldFolder and the test does not close it itself.
  // O_DIRECTORY makes the open fail for anything that is not a folder.
  const platform::HeldFolder into(::open(volume.c_str(), O_RDONLY | O_DIRECTORY), volume);
  const Path dest = volume / "tree";
  ASSERT_EQ(fm.moveItem(t.path("tree"), into), platform::ActResult::done);
  EXPECT_FALSE(fm.attributesOfItem(t.path("tree")));
  EXPECT_EQ(fm.attributesOfItem(dest / kBadName)->size, 70000);
  struct stat st;
  ASSERT_EQ(::lstat((dest / "sub/.hidden").c_str(), &st), 0);
  // The copy has to carry over the permission bits, here 0640, and not leave the file with
  // whatever the umask allows.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_TRUE(fm.attributesOfItem(dest / "rel-link")->isSymbolicLink);
  // The relative link is copied as a link with its text unchanged, so it now resolves to the sub
  // folder inside the copied tree.
  EXPECT_TRUE(fm.fileExists(dest / "rel-link/.hidden"));
}

TEST(FileManager, CreateDirectoryWithAndWithoutParents) {
  FixtureTree t;
  PosixFileManager fm;
  // Has to come first: once the next line has made the parents, this call could no longer show
  // that a missing parent is a failure.
  EXPECT_FALSE(fm.createDirectory(t.path("a/b/c"), false));
  EXPECT_TRUE(fm.createDirectory(t.path("a/b/c"), true));
  EXPECT_TRUE(fm.createDirectory(t.path("a/b/c"), true));  // already there
  bool isDir = false;
  EXPECT_TRUE(fm.fileExists(t.path("a/b/c"), &isDir) && isDir);
  t.file("plain");
  // A regular file stands where a parent folder is needed, so even creating parents cannot
  // succeed.
  EXPECT_FALSE(fm.createDirectory(t.path("plain/sub"), true));
}

TEST(FileManager, AccessTests) {
  FixtureTree t;
  t.file("x");
  PosixFileManager fm;
  EXPECT_TRUE(fm.isReadable(t.path("x")));
  EXPECT_TRUE(fm.isWritable(t.path("x")));
  EXPECT_TRUE(fm.isDirectoryListable(t.root()));
  EXPECT_FALSE(fm.isDirectoryListable(t.path("x")));
}

TEST(FileManager, ItemsAreReachedAlongTheirTrailOrNotAtAll) {
  FixtureTree t;
  PosixFileManager fm;
  t.file("home/Caches/app/blob", "b");
  t.file("outside/app/blob", "o");
  const Path home = t.path("home");
  const Path item = t.path("home/Caches/app");
  const std::optional<platform::ItemTrail> trail = fm.trailTo(home, item);
  ASSERT_TRUE(trail);
  // The trail records the base and each folder down to the item's parent; the item's own identity
  // is kept apart from them.
  EXPECT_EQ(trail->folders.size(), 2u);  // home, Caches
  ASSERT_TRUE(trail->item);
  const platform::ListedItem listed(item, *trail);
  EXPECT_EQ(fm.itemState(listed), platform::ItemState::present);

  // Caches swapped for a link, for another folder, the item for another one, or gone.
  struct Case {
    const char* name;
    std::function<void()> change;
    platform::ItemState state;
  } cases[] = {
      {"folder swapped for a link",
       [&] {
         // Renaming keeps the old folder and its inode alive. Had it been deleted, the new folder
         // could receive the same inode number and pass for the old one.
         std::filesystem::rename(t.path("home/Caches"), t.path("home/Caches.moved"));
         std::filesystem::create_directory_symlink(t.path("outside"), t.path("home/Caches"));
       },
       platform::ItemState::unreachable},
      {"folder swapped for another",
       [&] {
         std::filesystem::rename(t.path("home/Caches"), t.path("home/Caches.moved"));
         t.file("home/Caches/app/blob", "n");
       },
       platform::ItemState::unreachable},
      {"item swapped for another",
       [&] {
         std::filesystem::rename(t.path("home/Caches/app"), t.path("home/app.moved"));
         t.file("home/Caches/app/blob", "n");
       },
       platform::ItemState::replaced},
      {"folder gone", [&] { std::filesystem::rename(t.path("home/Caches"), t.path("home/Caches.moved")); },
       platform::ItemState::absent},
  };
  for (const Case& c : cases) {
    // Every case rebuilds both trees and pins the item anew, because the new folders have new
    // identities and a trail from the last round would no longer match.
    std::filesystem::remove_all(t.path("home"));
    std::filesystem::remove_all(t.path("outside"));
    t.file("home/Caches/app/blob", "b");
    t.file("outside/app/blob", "o");
    const platform::ListedItem scanned(item, fm.trailTo(home, item).value());
    // The change comes after the trail is taken, as it would between a scan and the user's action.
    c.change();
    EXPECT_EQ(fm.itemState(scanned), c.state) << c.name;
    // Nothing at the item's place is done already; anything else is refused.
    const platform::ActResult expected =
        c.state == platform::ItemState::absent ? platform::ActResult::done : platform::ActResult::refused;
    EXPECT_EQ(fm.removeItem(scanned), expected) << c.name;
    // From the second case on the folder is already there, which this call accepts. It stays empty
    // throughout, since no case may move anything into it.
    std::filesystem::create_directory(t.path("moved"));
    const platform::HeldFolder into = platform::openFolderFrom(t.root(), t.path("moved"), false, std::nullopt);
    EXPECT_EQ(fm.moveItem(scanned, into), expected) << c.name;
    EXPECT_TRUE(std::filesystem::exists(t.path("outside/app/blob"))) << c.name;
    // Whatever now stands at the item's path must be left there, except where the folder was taken
    // away and nothing stands there at all.
    EXPECT_TRUE(std::filesystem::exists(t.path("home/Caches/app/blob")) || c.state == platform::ItemState::absent)
        << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(t.path("moved"))) << c.name;
  }
}

TEST(FileManager, AFixedFolderThatIsOrLiesBehindALinkIsNotListed) {
  FixtureTree t;
  PosixFileManager fm;
  t.file("elsewhere/Caches/big", "x");
  t.file("home/Library/Logs/old.log", "l");
  std::filesystem::create_directory_symlink(t.path("elsewhere/Caches"), t.path("home/Library/Caches"));
  std::filesystem::create_directory_symlink(t.path("elsewhere"), t.path("home/Linked"));
  const Path home = t.path("home");
  // The first path is itself a link, the second passes through one. Both are refused, so a link at
  // the end and a link on the way count alike.
  EXPECT_FALSE(fm.contentsOfFixedFolder(home, t.path("home/Library/Caches"), false, nullptr));
  EXPECT_FALSE(fm.contentsOfFixedFolder(home, t.path("home/Linked/Caches"), false, nullptr));
  EXPECT_FALSE(fm.trailTo(home, t.path("home/Linked/Caches/big")));

  // The listing fills in the trail for the folder, that is base and folder identities. It has no
  // item yet; each entry's own identity completes it before the state is asked.
  platform::ItemTrail trail;
  const auto logs = fm.contentsOfFixedFolder(home, t.path("home/Library/Logs"), false, &trail);
  ASSERT_TRUE(logs);
  ASSERT_EQ(logs->size(), 1u);
  EXPECT_EQ(logs->front().path, t.path("home/Library/Logs/old.log"));
  ASSERT_TRUE(logs->front().identity);
  EXPECT_EQ(trail.base, home);
  EXPECT_EQ(trail.folders.size(), 3u);  // home, Library, Logs
  trail.item = logs->front().identity;
  EXPECT_EQ(fm.itemState(platform::ListedItem(logs->front().path, trail)), platform::ItemState::present);
  // A dangling link is an item like any other, and removing a folder never follows a link inside it.
  t.symlink("../nowhere", "home/Library/Logs/dangling");
  // Links to elsewhere from inside a folder that is removed below; the big file there has to
  // outlive that.
  t.symlink(t.path("elsewhere").native(), "home/Library/Logs/dir/inner");
  // Asked with a bare path and no trail. The link's target does not exist, yet the link is
  // present, because the state describes the link itself.
  EXPECT_EQ(fm.itemState(t.path("home/Library/Logs/dangling")), platform::ItemState::present);
  EXPECT_EQ(fm.removeItem(t.path("home/Library/Logs/dangling")), platform::ActResult::done);
  EXPECT_EQ(fm.removeItem(t.path("home/Library/Logs/dir")), platform::ActResult::done);
  EXPECT_EQ(fm.itemState(t.path("home/Library/Logs/dangling")), platform::ItemState::absent);
  EXPECT_TRUE(std::filesystem::exists(t.path("elsewhere/Caches/big")));
}
