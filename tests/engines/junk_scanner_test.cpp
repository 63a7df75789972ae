/*
 * Runs JunkScanner against temporary home folders, checking what a scan lists and what a clean
 * removes, frees and reports. A typical test lays out files of chosen lengths, scans, waits for
 * the scanner to go idle, then inspects the published groups or cleans them and looks at the disk
 * again. The fixture and the scanner share the substitute file manager, trash and script runner
 * through pointers, so a test can make an operation fail and later read what was asked for. A
 * clean ends by starting a rescan, so a test has to wait for idle again before it trusts the
 * published groups.
 */
#include "engines/junk_scanner.h"

#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "platform/trash.h"
#include "platform_substitutes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

using platform::Path;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::RecordingScriptRunner;
using testing_support::waitUntil;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Measures files by their logical length and refuses writability or removal for chosen paths.
class FixtureFileManager : public testing_support::LogicalSizeFileManager {
 public:
  // Entries match by exact path, so a file below a listed folder isn't affected. Fill the sets
  // while no scan or clean is running, because the overrides read them without a lock.
  std::set<Path> notWritable;
  std::set<Path> refuseRemoval;

  bool isWritable(const Path& path) const override {
    // A listed path is refused whatever its real mode bits say, which lets a test model a
    // root-owned entry without being root. For other paths the base class decides.
    return !notWritable.contains(path) && LogicalSizeFileManager::isWritable(path);
  }
  platform::ActResult removeItem(const platform::ListedItem& item) const override {
    // Returns before the base class is reached, so the refused item stays on disk.
    if (refuseRemoval.contains(item.path)) return platform::ActResult::denied;
    return LogicalSizeFileManager::removeItem(item);
  }
};

class JunkScannerTest : public ::testing::Test {
 protected:
  // Member initializers have already run when this body starts, so the substitutes exist although
  // they are declared further down. Their pointers replace the ones withHome set up, and a test
  // can still adjust the same objects after building a scanner.
  JunkScannerTest() {
    env = Environment::withHome(home.root());
    env.fileManager = files;
    env.trash = trash;
    env.scriptRunner = scripts;
  }

  // A file of the given logical length that takes no disk space.
  Path sparse(const std::string& relative, int64_t size) {
    const Path path = home.file(relative);
    // Growing the file sets its length without writing data. Sizes therefore have to be measured
    // by logical length, as the fixture's file manager does; counting allocated blocks would give
    // almost nothing and no floor would be passed.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    return path;
  }

  // A fatal assertion is only allowed in a function returning void, and it leaves just this
  // helper: after a timeout the calling test carries on with its next line.
  static void scanAndWait(JunkScanner& scanner) {
    // The scanning flag is already up when scan() returns, so the wait below can't mistake the
    // moment before the start for the end.
    scanner.scan();
    ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  }

  // The pointer leads into the scanner's own published list, and is null when the type has no
  // group. Copy the group if it is to be edited or has to outlive a rescan.
  static const JunkGroup* groupOf(const JunkScanner& scanner, JunkType type) {
    for (const JunkGroup& group : scanner.junkGroups()) {
      if (group.type == type) return &group;
    }
    return nullptr;
  }

  // Keeps the order of the items, so comparing the result with a list checks the sorting as well
  // as the contents.
  static std::vector<std::string> titles(const JunkGroup& group) {
    std::vector<std::string> out;
    for (const JunkItem& item : group.items) out.push_back(item.title.toStdString());
    return out;
  }

  // Names of a folder's children in listing order.
  std::vector<std::string> listingOrder(const std::string& relative) const {
    // Directory order depends on the filesystem. Reading it through the same file manager the
    // scanner uses gives tests the order in which ties are expected, hidden entries included.
    std::vector<std::string> names;
    const auto entries = files->contentsOfDirectory(home.path(relative), false);
    for (const auto& entry : entries.value()) names.push_back(entry.name);
    return names;
  }

  // Declaration order matters here: binFolder must come before trash, whose initializer takes its
  // root, and both trees outlive the objects declared after them because members are destroyed in
  // reverse.
  FixtureTree home;
  FixtureTree binFolder;
  std::shared_ptr<FixtureFileManager> files = std::make_shared<FixtureFileManager>();
  std::shared_ptr<FolderTrash> trash = std::make_shared<FolderTrash>(binFolder.root());
  std::shared_ptr<RecordingScriptRunner> scripts = std::make_shared<RecordingScriptRunner>();
  Environment env;
};

// Developer caches and logs have to exceed 1 MiB, node_modules and user caches 10 MiB. A size
// exactly on the floor is left out and one byte more is kept, so the files come in such pairs.
TEST_F(JunkScannerTest, EachSearchKeepsOnlyWhatIsOverItsFloor) {
  sparse("Library/Developer/Xcode/DerivedData/Build/a.o", kMiB);          // exactly 1 MiB: left out
  sparse("Library/Developer/Xcode/Archives/x.xcarchive/b", kMiB / 2);     // 1 MiB + 1 over two files
  // Neither file passes the floor alone. Together they make 524288 + 524289 = 1048577 bytes, one
  // over 1 MiB, which shows that the folder's sum is what counts.
  sparse("Library/Developer/Xcode/Archives/c", kMiB / 2 + 1);
  sparse(".gradle/caches/modules/g.jar", 3 * kMiB);
  sparse("Desktop/small/node_modules/lib.js", 10 * kMiB);                 // exactly 10 MiB
  sparse("Documents/web/node_modules/lib.js", 10 * kMiB + 1);
  sparse(".cache/exact.db", 10 * kMiB);
  sparse(".cache/com.example.big/data", 10 * kMiB + 1);
  sparse("Library/Logs/exact.log", kMiB);
  sparse("Library/Logs/over.log", kMiB + 1);

  JunkScanner scanner(env);
  scanAndWait(scanner);

  const auto& groups = scanner.junkGroups();
  // Fatal, since the lines below index into the list. The expected order of the groups is fixed
  // and doesn't follow their sizes.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].type, JunkType::xcode);
  EXPECT_EQ(groups[1].type, JunkType::nodeModules);
  EXPECT_EQ(groups[2].type, JunkType::userCaches);
  EXPECT_EQ(groups[3].type, JunkType::logs);
  EXPECT_EQ(groups[0].title, "Xcode & Developer Caches");
  EXPECT_EQ(groups[1].description, "Duplicate or unused node_modules directories found across your workspace.");
  EXPECT_EQ(groups[2].title, "User Application Caches");
  EXPECT_EQ(groups[3].title, "App & Crash Logs");

  // Developer caches in table order, selected, with the row's detail.
  ASSERT_EQ(titles(groups[0]), (std::vector<std::string>{"Xcode Archives", "Gradle Caches"}));
  EXPECT_EQ(groups[0].items[0].size, kMiB + 1);
  EXPECT_EQ(groups[0].items[0].path, home.path("Library/Developer/Xcode/Archives"));
  EXPECT_EQ(groups[0].items[0].detail, "Old build archives and dSYMs");
  EXPECT_EQ(groups[0].items[1].detail, "Android and Kotlin Gradle dependency caches");
  EXPECT_TRUE(groups[0].allSelected());

  // node_modules: named after the project, not selected.
  ASSERT_EQ(titles(groups[1]), (std::vector<std::string>{"web/node_modules"}));
  const JunkItem& modules = groups[1].items[0];
  EXPECT_EQ(modules.path, home.path("Documents/web/node_modules"));
  EXPECT_EQ(modules.detail, "Project dependencies");
  EXPECT_FALSE(modules.isSelected);
  // The folder counts towards the group's total but not towards its selection, because
  // node_modules items start out unselected.
  EXPECT_GT(groups[1].totalSize(), 0);
  EXPECT_EQ(groups[1].selectedSize(), 0);

  ASSERT_EQ(titles(groups[2]), (std::vector<std::string>{"com.example.big"}));
  EXPECT_EQ(groups[2].items[0].detail, "Application cache data");
  EXPECT_FALSE(groups[2].items[0].isPermissionLocked);
  EXPECT_TRUE(groups[2].items[0].isSelected);

  ASSERT_EQ(titles(groups[3]), (std::vector<std::string>{"over.log"}));
  EXPECT_EQ(groups[3].items[0].detail, "Log files and crash traces");

  // The message covers unselected items too: 4 MiB + 1 of developer caches, twice 10 MiB + 1 and 1
  // MiB + 1 of logs give 25 MiB + 4 bytes.
  int64_t total = 0;
  for (const JunkGroup& group : groups) total += group.totalSize();
  EXPECT_EQ(scanner.statusMessage(), "Found " + platform::formatFileBytes(total) + " of cleanable space");
}

TEST_F(JunkScannerTest, EmptyHomePublishesNoGroupsInOrder) {
  JunkScanner scanner(env);
  std::vector<std::string> notices;
  // The three handlers write into one list, so the test pins the order across different signals.
  // They are connected before the scan starts, since its first notices come from within scan().
  QObject::connect(&scanner, &JunkScanner::junkGroupsChanged, [&] { notices.push_back("groups"); });
  QObject::connect(&scanner, &JunkScanner::isScanningChanged,
                   [&] { notices.push_back(scanner.isScanning() ? "scanning" : "idle"); });
  QObject::connect(&scanner, &JunkScanner::statusMessageChanged,
                   [&] { notices.push_back(scanner.statusMessage().toStdString()); });

  scanner.scan();
  EXPECT_TRUE(scanner.isScanning());
  EXPECT_EQ(scanner.statusMessage(), "Scanning for developer caches, logs & junk...");
  scanner.scan();  // ignored while scanning
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  // The final message is published after the idle notice. The extra time also lets the second
  // scan() call show itself, if it had been queued, as additional notices.
  testing_support::spin(std::chrono::milliseconds(50));

  EXPECT_TRUE(scanner.junkGroups().empty());
  EXPECT_EQ(notices, (std::vector<std::string>{"scanning", "Scanning for developer caches, logs & junk...", "groups",
                                               "idle", "Found Zero KB of cleanable space"}));
}

TEST_F(JunkScannerTest, HiddenEntriesAreSkippedExceptInTheTrash) {
  // Sizes in this test lie well above the floors, 20 MiB against 10 and 2 MiB against 1, so only
  // the hidden name can be what keeps these entries out.
  sparse(".cache/.hidden-cache/data", 20 * kMiB);
  sparse("Library/Logs/.hidden.log", 2 * kMiB);
  sparse("Projects/.tools/node_modules/lib.js", 20 * kMiB);
  // Here the hidden folder sits further down, inside a visible project: the search for
  // node_modules must skip hidden folders at any depth, not just directly below a root.
  sparse("Projects/app/.cache/node_modules/lib.js", 20 * kMiB);
  home.file(".local/share/Trash/files/.DS_Store");
  // Trash items have no size floor. Even an empty file or folder is listed, so that emptying the
  // Trash leaves nothing behind.
  home.file(".local/share/Trash/files/empty.txt");
  home.folder(".local/share/Trash/files/empty folder");
  sparse(".local/share/Trash/files/movie.mov", 3000);
  sparse(".local/share/Trash/files/notes/a.txt", 2000);
  sparse(".Trash/literal.bin", 9000);  // a folder nothing on this system fills

  JunkScanner scanner(env);
  scanAndWait(scanner);

  ASSERT_EQ(scanner.junkGroups().size(), 1u);
  const JunkGroup& trashGroup = scanner.junkGroups()[0];
  EXPECT_EQ(trashGroup.type, JunkType::trash);
  EXPECT_EQ(trashGroup.title, "Trash");
  EXPECT_EQ(trashGroup.description, "Items currently sitting in your Trash waiting to be permanently removed.");

  // Largest first; the three empty entries keep their listing order.
  std::vector<std::string> expected = {"movie.mov", "notes"};
  // The empty entries tie at size zero, and their order comes from the filesystem. The expectation
  // is therefore built from a real listing instead of being written out.
  for (const std::string& name : listingOrder(".local/share/Trash/files")) {
    if (name != "movie.mov" && name != "notes") expected.push_back(name);
  }
  EXPECT_EQ(titles(trashGroup), expected);
  EXPECT_EQ(trashGroup.items[0].size, 3000);
  EXPECT_EQ(trashGroup.items[1].size, 2000);
  for (const JunkItem& item : trashGroup.items) {
    EXPECT_EQ(item.detail, "Deleted item in Trash");
    EXPECT_TRUE(item.isSelected);
  }
}

// What the system's own "Move to Trash" put away is what the Trash group lists and empties.
TEST(JunkScannerTrash, TheGroupReadsAndEmptiesTheTrashTheSystemFills) {
  testing_support::ScopedHome home;
  // Uses the environment's own trash and file manager instead of the fixture's substitutes, so
  // both the move to the Trash and the emptying are real.
  Environment env = Environment::withHome(home.home());
  const Path report = home.tree().fileOfSize("Documents/report.pdf", 1234);
  ASSERT_TRUE(env.trash->trashItem(report));
  JunkScanner scanner(env);
  scanner.scan();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  // One group with one item also shows that the trashinfo file in the neighbouring folder isn't
  // listed as an item of its own.
  ASSERT_EQ(scanner.junkGroups().size(), 1u);
  const JunkGroup& group = scanner.junkGroups()[0];
  EXPECT_EQ(group.type, JunkType::trash);
  ASSERT_EQ(group.items.size(), 1u);
  EXPECT_EQ(group.items[0].title, "report.pdf");
  const Path trashed = home.home() / ".local/share/Trash/files/report.pdf";
  EXPECT_EQ(group.items[0].path, trashed);
  ASSERT_TRUE(std::filesystem::exists(home.home() / ".local/share/Trash/info/report.pdf.trashinfo"));

  // Compared with the size the scan recorded and not with 1234, so the test holds whichever way
  // this file manager measures a file.
  EXPECT_EQ(scanner.clean(group), group.items[0].size);
  EXPECT_FALSE(std::filesystem::exists(trashed));
  // A trashed item has two halves, the file and its info entry. Emptying has to remove both, or
  // the Trash would keep a record of something that no longer exists.
  EXPECT_FALSE(std::filesystem::exists(home.home() / ".local/share/Trash/info/report.pdf.trashinfo"));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  EXPECT_TRUE(scanner.junkGroups().empty());
}

TEST(JunkScannerTrash, ADanglingLinkInTheTrashIsListedSizedAndEmptied) {
  testing_support::ScopedHome home;
  Environment env = Environment::withHome(home.home());
  home.tree().file("docs/report.pdf", "r");
  // A relative link dangles once it lies in the Trash's files folder.
  const Path link = home.tree().symlink("report.pdf", "docs/current");
  ASSERT_TRUE(env.trash->trashItem(link));
  const Path trashed = home.home() / ".local/share/Trash/files/current";
  // exists() follows the link and finds no target, while is_symlink() looks at the link itself.
  // The pair proves that the link is there and dangling before the scan starts.
  ASSERT_FALSE(std::filesystem::exists(trashed));
  ASSERT_TRUE(std::filesystem::is_symlink(trashed));

  JunkScanner scanner(env);
  scanner.scan();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  ASSERT_EQ(scanner.junkGroups().size(), 1u);
  const JunkGroup& group = scanner.junkGroups()[0];
  ASSERT_EQ(group.items.size(), 1u);
  // A link is measured by the length of the target text it stores, 10 bytes for "report.pdf", and
  // not by the file it names.
  EXPECT_EQ(group.items[0].size, static_cast<int64_t>(std::strlen("report.pdf")));
  EXPECT_NE(group.formattedTotalSize(), "Zero KB");

  EXPECT_EQ(scanner.clean(group), group.items[0].size);
  // exists() would be false for a dangling link even if it were still there, so the removal has to
  // be checked with is_symlink().
  EXPECT_FALSE(std::filesystem::is_symlink(trashed));
  EXPECT_FALSE(std::filesystem::exists(home.home() / ".local/share/Trash/info/current.trashinfo"));
  // Removing the link must leave alone the file it pointed to in its original folder.
  EXPECT_TRUE(std::filesystem::exists(home.home() / "docs/report.pdf"));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  EXPECT_TRUE(scanner.junkGroups().empty());
}

TEST_F(JunkScannerTest, NestedNodeModulesAreListedOnceForTheOuterFolder) {
  // The inner folder holds 11 MiB and would pass the floor by itself. Its absence from the result
  // shows that the search doesn't go on inside a node_modules folder it has found.
  sparse("Projects/app/node_modules/dep/node_modules/inner/x.js", 11 * kMiB);
  sparse("Projects/app/node_modules/dep/index.js", kMiB);
  sparse("Developer/tool.app/Contents/node_modules/x.js", 11 * kMiB);  // packages are entered
  sparse("Workspace/site/node_modules/x.js", 11 * kMiB);
  sparse("Workspace/Node_Modules/x.js", 11 * kMiB);  // the name matches case-sensitively

  JunkScanner scanner(env);
  scanAndWait(scanner);

  const JunkGroup* group = groupOf(scanner, JunkType::nodeModules);
  ASSERT_NE(group, nullptr);
  // Roots in order: Developer, Projects, Workspace.
  EXPECT_EQ(titles(*group), (std::vector<std::string>{"Contents/node_modules", "app/node_modules", "site/node_modules"}));
  // The title takes the name of the direct parent folder. This largest entry stands second, so the
  // group follows the order of the roots and isn't sorted by size.
  EXPECT_EQ(group->items[1].path, home.path("Projects/app/node_modules"));
  // The outer folder's size includes the nested one: 11 MiB in inner plus 1 MiB in dep.
  EXPECT_EQ(group->items[1].size, 12 * kMiB);
}

TEST_F(JunkScannerTest, UserCachesKeepTheTwentyLargestWithEarlierListedWinningTies) {
  // 15 of distinct sizes, then 10 that tie at the cut.
  std::map<std::string, int64_t> sizes;
  // Sizes one byte apart rise with the index, so distinct14 is the largest and has to come first.
  for (int i = 0; i < 15; ++i) sizes["distinct" + std::to_string(i)] = 20 * kMiB + i;
  for (int i = 0; i < 10; ++i) sizes["tied" + std::to_string(i)] = 11 * kMiB;
  for (const auto& [name, size] : sizes) sparse(".cache/" + name + "/blob", size);

  JunkScanner scanner(env);
  scanAndWait(scanner);

  const JunkGroup* group = groupOf(scanner, JunkType::userCaches);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->items.size(), 20u);
  // Index 0 expects distinct14 and index 14 expects distinct0, that is, largest first.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(group->items[i].title.toStdString(), "distinct" + std::to_string(14 - i));
  std::vector<std::string> tiedInListing;
  for (const std::string& name : listingOrder(".cache")) {
    if (name.starts_with("tied")) tiedInListing.push_back(name);
  }
  // The 15 distinct caches leave 20 - 15 = 5 places for the ten that tie, and the first five in
  // listing order get them.
  tiedInListing.resize(5);
  const std::vector<std::string> kept = titles(*group);
  EXPECT_EQ(std::vector<std::string>(kept.begin() + 15, kept.end()), tiedInListing);
}

TEST_F(JunkScannerTest, NonWritableCacheIsShownAsRootOwnedAndLocked) {
  // This cache is a plain file directly in the cache home, which counts as an item just as a
  // folder does. At 12 MiB it sorts ahead of the other one.
  const Path locked = sparse(".cache/com.system.daemon", 12 * kMiB);
  sparse(".cache/com.user.app/blob", 11 * kMiB);
  files->notWritable.insert(locked);

  JunkScanner scanner(env);
  scanAndWait(scanner);

  const JunkGroup* group = groupOf(scanner, JunkType::userCaches);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->items.size(), 2u);
  EXPECT_EQ(group->items[0].path, locked);
  EXPECT_EQ(group->items[0].detail, "Root-owned cache (requires admin permissions)");
  EXPECT_TRUE(group->items[0].isPermissionLocked);
  // Being locked doesn't change the default selection, so a locked cache is part of a clean of the
  // selection unless the user unticks it.
  EXPECT_TRUE(group->items[0].isSelected);
  EXPECT_EQ(group->items[1].detail, "Application cache data");
  EXPECT_FALSE(group->items[1].isPermissionLocked);
}

// The user caches are the children of the XDG cache home: $XDG_CACHE_HOME when it is absolute,
// else ~/.cache. ~/Library/Caches is no cache home here; its CocoaPods row stays a developer cache.
TEST_F(JunkScannerTest, UserCachesAreTheXdgCacheHomes) {
  // Environment::system() looks at the process's own surroundings, so the home it finds has to be
  // a temporary one for this test and not the fixture's folder.
  testing_support::ScopedHome scoped;
  FixtureTree elsewhere;
  auto sparseIn = [](FixtureTree& tree, const std::string& relative, int64_t size) {
    const Path path = tree.file(relative);
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    return path;
  };
  sparseIn(scoped.tree(), ".cache/default-cache/blob", 12 * kMiB);
  // At 13 MiB it would pass the floor for user caches, so its absence means that the folder isn't
  // searched as a cache home.
  sparseIn(scoped.tree(), "Library/Caches/library-cache/blob", 13 * kMiB);
  // 2 MiB is enough for a developer cache, whose floor is 1 MiB.
  sparseIn(scoped.tree(), "Library/Caches/CocoaPods/spec.json", 2 * kMiB);
  sparseIn(elsewhere, "cache/set-cache/blob", 14 * kMiB);

  struct Case {
    // No value stands for an unset variable, which is a different case from one that is set but
    // empty. Both have to fall back to the default folder.
    std::optional<QByteArray> variable;
    std::vector<std::string> caches;
  };
  const QByteArray set = QByteArray::fromStdString(elsewhere.path("cache").native());
  const Case cases[] = {
      {set, {"set-cache"}},
      {std::nullopt, {"default-cache"}},
      {QByteArray(), {"default-cache"}},
      {QByteArray("relative/cache"), {"default-cache"}},  // relative: ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable ? c.variable->toStdString() : "(unset)");
    if (c.variable)
      qputenv("XDG_CACHE_HOME", *c.variable);
    else
      qunsetenv("XDG_CACHE_HOME");
    // Built inside the loop, after the variable has been set, so each case sees its own value.
    Environment system = Environment::system();
    system.fileManager = files;
    system.trash = trash;
    system.scriptRunner = scripts;
    JunkScanner scanner(system);
    scanAndWait(scanner);
    const JunkGroup* caches = groupOf(scanner, JunkType::userCaches);
    ASSERT_NE(caches, nullptr);
    EXPECT_EQ(titles(*caches), c.caches);
    // An optional without a value compares unequal to set, so the unset case falls through to the
    // default folder together with the empty and relative ones.
    EXPECT_EQ(caches->items[0].path.parent_path(),
              c.variable == set ? elsewhere.path("cache") : scoped.tree().path(".cache"));
    const JunkGroup* developer = groupOf(scanner, JunkType::xcode);
    ASSERT_NE(developer, nullptr);
    EXPECT_EQ(titles(*developer), std::vector<std::string>{"CocoaPods Cache"});
  }
}

// node_modules are looked for in the desktop's Desktop and Documents folders, whatever their names,
// and in the home's developer folders, each folder once.
TEST_F(JunkScannerTest, ProjectRootsAreTheStandardDesktopAndDocumentsAndTheDeveloperFolders) {
  sparse("Schreibtisch/a/node_modules/lib.js", 11 * kMiB);
  sparse("Dokumente/b/node_modules/lib.js", 12 * kMiB);
  sparse("Documents/c/node_modules/lib.js", 13 * kMiB);  // not the desktop's Documents folder
  sparse("Projects/d/node_modules/lib.js", 14 * kMiB);
  // The roots are given as paths, so a localized folder is found without its name being known to
  // the search.
  env.places.folders[size_t(platform::StandardFolder::desktop)] = home.path("Schreibtisch");
  env.places.folders[size_t(platform::StandardFolder::documents)] = home.path("Projects");  // named twice
  JunkScanner first(env);
  scanAndWait(first);
  const JunkGroup* modules = groupOf(first, JunkType::nodeModules);
  ASSERT_NE(modules, nullptr);
  // Projects is both the documents folder and a developer folder here, yet d is listed once. c is
  // missing because nothing points to Documents any more, although its 13 MiB would pass the
  // floor.
  EXPECT_EQ(titles(*modules), (std::vector<std::string>{"a/node_modules", "d/node_modules"}));

  env.places.folders[size_t(platform::StandardFolder::documents)] = home.path("Dokumente");
  // An empty path stands for a folder that is turned off and adds no root, so a drops out.
  env.places.folders[size_t(platform::StandardFolder::desktop)].clear();  // turned off
  JunkScanner second(env);
  scanAndWait(second);
  modules = groupOf(second, JunkType::nodeModules);
  ASSERT_NE(modules, nullptr);
  // Projects is no longer the documents folder, but d stays because the developer folders are
  // searched regardless.
  EXPECT_EQ(titles(*modules), (std::vector<std::string>{"b/node_modules", "d/node_modules"}));
}

TEST_F(JunkScannerTest, TogglesFlipSelectionAndIgnoreUnknownIdentities) {
  sparse("Library/Logs/a.log", 3 * kMiB);
  sparse("Library/Logs/b.log", 2 * kMiB);
  sparse("Library/Logs/c.log", 2 * kMiB + 1);
  JunkScanner scanner(env);
  scanAndWait(scanner);
  ASSERT_EQ(scanner.junkGroups().size(), 1u);
  const QUuid groupId = scanner.junkGroups()[0].id;
  const QUuid firstId = scanner.junkGroups()[0].items[0].id;
  // Reads the published list afresh on each call and returns a copy, so every expectation sees the
  // state after the latest toggle.
  auto group = [&] { return scanner.junkGroups()[0]; };

  int notices = 0;
  QObject::connect(&scanner, &JunkScanner::junkGroupsChanged, [&] { ++notices; });

  // An unknown item in a known group, a known item under an unknown group, and an unknown group.
  // None may change the selection or publish a notice.
  scanner.toggleItemSelection(groupId, QUuid::createUuid());
  scanner.toggleItemSelection(QUuid::createUuid(), firstId);
  scanner.toggleGroupSelection(QUuid::createUuid());
  EXPECT_EQ(notices, 0);
  EXPECT_TRUE(group().allSelected());

  scanner.toggleItemSelection(groupId, firstId);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(group().items[0].isSelected);
  EXPECT_FALSE(group().allSelected());
  EXPECT_TRUE(group().hasSomeSelected());
  // The first item is a.log, the largest at 3 MiB. Without it, c.log with 2 MiB + 1 and b.log with
  // 2 MiB remain.
  EXPECT_EQ(group().selectedSize(), 4 * kMiB + 1);

  // A group toggle publishes once, however many items it changes.
  scanner.toggleGroupSelection(groupId);  // some selected: all become selected
  EXPECT_TRUE(group().allSelected());
  EXPECT_EQ(notices, 2);
  scanner.toggleGroupSelection(groupId);  // all selected: all become unselected
  EXPECT_FALSE(group().hasSomeSelected());
  EXPECT_EQ(group().selectedSize(), 0);
  EXPECT_EQ(notices, 3);
}

TEST_F(JunkScannerTest, OneCleanAtATime) {
  const Path log = sparse("Library/Logs/app.log", 2 * kMiB);
  JunkScanner scanner(env);
  scanAndWait(scanner);
  std::vector<bool> flags;
  QObject::connect(&scanner, &JunkScanner::isCleaningChanged, [&] { flags.push_back(scanner.isCleaning()); });

  // Another engine's clean holds the flag: the scanner's own cleans do nothing meanwhile.
  ASSERT_TRUE(scanner.beginClean());
  EXPECT_TRUE(scanner.isCleaning());
  // The flag doesn't nest: a second caller is turned away, and must not call endClean() for a
  // begin that failed.
  EXPECT_FALSE(scanner.beginClean());
  const JunkGroup logs = scanner.junkGroups()[0];
  EXPECT_EQ(scanner.cleanAllSelected(), 0);
  EXPECT_EQ(scanner.cleanSelected({JunkType::logs}), 0);
  EXPECT_EQ(scanner.clean(logs), 0);
  EXPECT_TRUE(std::filesystem::exists(log));
  EXPECT_FALSE(scanner.isScanning());  // a refused clean starts no rescan
  // Whoever succeeded with beginClean() has to release the flag, otherwise later cleans would keep
  // returning 0.
  scanner.endClean();

  // Its own clean holds the flag while it removes, and lets it go before returning.
  bool cleaningDuringRemoval = false;
  // The refusal hook serves as a probe here. It runs while an item is being put in the Trash, and
  // returning false lets the move go ahead.
  trash->refusePath = [&](const Path&) {
    cleaningDuringRemoval = scanner.isCleaning();
    return false;
  };
  EXPECT_EQ(scanner.cleanAllSelected(), 2 * kMiB);
  EXPECT_TRUE(cleaningDuringRemoval);
  EXPECT_FALSE(scanner.isCleaning());
  EXPECT_FALSE(std::filesystem::exists(log));
  // One pair comes from the explicit begin and end, the other from the scanner's own clean. The
  // refused attempts in between publish nothing.
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
}

TEST_F(JunkScannerTest, CleanAllSelectedRemovesTheSelectionAndRescans) {
  const Path log = sparse("Library/Logs/app.log", 2 * kMiB);
  const Path modules = sparse("Projects/site/node_modules/x.js", 11 * kMiB).parent_path();
  const Path trashed = sparse(".local/share/Trash/files/old.zip", 5000);
  const Path hiddenTrashed = home.file(".local/share/Trash/files/.DS_Store");
  // The trashed file was placed by hand, so its info entry has to be made by hand too. The second
  // entry has no matching file and shows that only the info of removed items goes.
  const Path trashedInfo = home.file(".local/share/Trash/info/old.zip.trashinfo", "[Trash Info]\nPath=/x/old.zip\n");
  const Path otherInfo = home.file(".local/share/Trash/info/other.trashinfo", "[Trash Info]\nPath=/x/other\n");

  JunkScanner scanner(env);
  scanAndWait(scanner);
  ASSERT_EQ(scanner.junkGroups().size(), 3u);

  const int64_t freed = scanner.cleanAllSelected();
  // The log and the zip make up the sum. The hidden Trash file goes as well but adds no bytes, and
  // the unselected 11 MiB of node_modules are not in it.
  EXPECT_EQ(freed, 2 * kMiB + 5000);
  EXPECT_TRUE(scanner.isScanning());  // the closing rescan has started
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_FALSE(std::filesystem::exists(trashed));
  EXPECT_FALSE(std::filesystem::exists(hiddenTrashed));
  EXPECT_FALSE(std::filesystem::exists(trashedInfo));  // no info entry is left orphaned
  EXPECT_TRUE(std::filesystem::exists(otherInfo));
  EXPECT_TRUE(std::filesystem::exists(modules));  // not selected
  // The log went to the system Trash; Trash items were removed for good, not moved.
  EXPECT_EQ(trash->calls, std::vector<Path>{log});

  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  // What was left unselected is found again by the rescan, so its group is the one that remains.
  ASSERT_EQ(scanner.junkGroups().size(), 1u);
  EXPECT_EQ(scanner.junkGroups()[0].type, JunkType::nodeModules);
}

TEST_F(JunkScannerTest, CleanCountsEachRemovedPathOnceAndNothingForVanishedItems) {
  // With the cache home at Library/Caches, the CocoaPods cache is listed in two groups.
  const Path pods = sparse("Library/Caches/CocoaPods/Pods/spec.json", 12 * kMiB).parent_path().parent_path();
  const Path kept = sparse("Library/Logs/kept.log", 2 * kMiB);
  const Path vanished = sparse("Library/Logs/vanished.log", 3 * kMiB);
  // Now CocoaPods is a row of the developer caches and also a child of the cache home, and at 12
  // MiB it passes both floors.
  env.places.cacheHome = home.path("Library/Caches");

  JunkScanner scanner(env);
  scanAndWait(scanner);
  ASSERT_NE(groupOf(scanner, JunkType::xcode), nullptr);
  ASSERT_NE(groupOf(scanner, JunkType::userCaches), nullptr);
  EXPECT_EQ(groupOf(scanner, JunkType::xcode)->items[0].path, pods);
  EXPECT_EQ(groupOf(scanner, JunkType::userCaches)->items[0].path, pods);

  // Removed after the scan, so the published list still holds it with 3 MiB when the clean starts.
  std::filesystem::remove(vanished);
  // Adding up the recorded sizes would give 12 + 12 + 2 + 3 = 29 MiB. The shared path counts once
  // and the vanished log not at all, which leaves 14 MiB.
  EXPECT_EQ(scanner.cleanAllSelected(), 12 * kMiB + 2 * kMiB);
  EXPECT_FALSE(std::filesystem::exists(pods));
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(JunkScannerTest, CleanCountsAPathRemovedBeforeTheFolderThatHoldsItOnce) {
  const Path inner = sparse("Library/Logs/app/inner.log", 2 * kMiB);
  sparse("Library/Logs/app/other.log", 3 * kMiB);
  JunkScanner scanner(env);
  scanAndWait(scanner);
  // A copy, because the list is edited below to hold a file next to the folder that contains it,
  // an overlap the scan itself didn't produce.
  JunkGroup logs = *groupOf(scanner, JunkType::logs);
  ASSERT_EQ(logs.items.size(), 1u);
  EXPECT_EQ(logs.items[0].size, 5 * kMiB);
  // The file goes first, then its folder, whose recorded size already holds the file's.
  logs.items.insert(logs.items.begin(), JunkItem("inner.log", inner, 2 * kMiB, "d"));
  // The file's 2 MiB and the folder's recorded 5 MiB must not add up to 7, since the folder held
  // just 3 MiB more by the time it was removed.
  EXPECT_EQ(scanner.clean(logs), 5 * kMiB);
  EXPECT_FALSE(std::filesystem::exists(home.path("Library/Logs/app")));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
}

TEST_F(JunkScannerTest, FailedRemovalFreesNothingAndLeavesTheItem) {
  const Path stuck = sparse("Library/Logs/stuck.log", 2 * kMiB);
  const Path gone = sparse("Library/Logs/gone.log", 3 * kMiB);
  // With the Trash refusing both logs, each falls back to direct removal. That works for gone.log
  // and is denied for stuck.log, which moves on to the privileged script.
  trash->refuse = true;
  files->refuseRemoval.insert(stuck);

  JunkScanner scanner(env);
  scanAndWait(scanner);

  EXPECT_EQ(scanner.cleanAllSelected(), 3 * kMiB);
  // The script runner records the command without running it, so the file is still there and its 2
  // MiB are not counted as freed.
  EXPECT_TRUE(std::filesystem::exists(stuck));
  EXPECT_FALSE(std::filesystem::exists(gone));
  // The last resort was asked for the stuck item only, with administrator rights.
  ASSERT_EQ(scripts->scripts.size(), 1u);
  // rfind with start position 0 can match at the very beginning only, so this checks that the
  // command starts with the prefix.
  EXPECT_EQ(scripts->scripts[0].rfind("pkexec ", 0), 0u);
  EXPECT_NE(scripts->scripts[0].find("quivane-act remove "), std::string::npos);
  EXPECT_NE(scripts->scripts[0].find("stuck.log"), std::string::npos);
}

// The items outside the Trash group that the Trash did not take and that went for good instead
// are counted; those the Trash took, Trash-group items and items that stayed are not.
TEST_F(JunkScannerTest, CleanCountsTheItemsRemovedForGoodInsteadOfTrashed) {
  const Path taken = sparse("Library/Logs/taken.log", 2 * kMiB);
  const Path refusedLog = sparse("Library/Logs/refused.log", 2 * kMiB);
  const Path refusedCache = sparse(".cache/refused/blob", 11 * kMiB).parent_path();
  const Path stuck = sparse("Library/Logs/stuck.log", 2 * kMiB);
  const Path trashed = sparse(".local/share/Trash/files/old.zip", 100);
  // The Trash takes one log and refuses everything else it is offered, which sends the other items
  // to direct removal.
  trash->refusePath = [&](const Path& path) { return path != taken; };
  files->refuseRemoval.insert(stuck);  // and the privileged removal is only recorded

  JunkScanner scanner(env);
  scanAndWait(scanner);
  // Starts at a value no count can have, so a clean that never wrote the result would be noticed.
  int removedForGood = -1;
  // The two logs that went give 4 MiB, the refused cache 11 MiB and the old Trash item 100 bytes.
  // The stuck log adds nothing.
  EXPECT_EQ(scanner.cleanAllSelected(&removedForGood), 15 * kMiB + 100);
  // Counts refused.log and the refused cache. The stuck log wasn't removed, and the item already
  // in the Trash was meant to go for good.
  EXPECT_EQ(removedForGood, 2);
  EXPECT_TRUE(std::filesystem::exists(stuck));
  for (const Path& path : {taken, refusedLog, refusedCache, trashed}) EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));

  // Only the chosen types count, and each clean counts anew.
  sparse("Library/Logs/again.log", 2 * kMiB);
  sparse(".cache/again/blob", 11 * kMiB);
  scanAndWait(scanner);
  // The Trash still refuses, but both logs belong to a type that wasn't chosen. So the count is 1,
  // and the earlier 2 isn't carried over.
  EXPECT_EQ(scanner.cleanSelected({JunkType::userCaches}, nullptr, &removedForGood), 11 * kMiB);
  EXPECT_EQ(removedForGood, 1);
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  trash->refusePath = nullptr;  // the new log and the one that stayed go to the Trash now
  // The new log and stuck.log have 2 MiB each. Direct removal of stuck.log is still denied, but it
  // isn't needed once the Trash accepts the file.
  EXPECT_EQ(scanner.cleanAllSelected(&removedForGood), 4 * kMiB);
  EXPECT_EQ(removedForGood, 0);
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));

  EXPECT_EQ(JunkScanner::removedForGoodText(0), "");
  EXPECT_EQ(JunkScanner::removedForGoodText(1), "1 item could not be moved to the Trash and was removed for good.");
  EXPECT_EQ(JunkScanner::removedForGoodText(3), "3 items could not be moved to the Trash and were removed for good.");
}

TEST_F(JunkScannerTest, CleanOfOneGroupValueAndCleanOfChosenTypes) {
  const Path log = sparse("Library/Logs/a.log", 2 * kMiB);
  const Path trashed = sparse(".local/share/Trash/files/b.bin", 100);
  const Path cache = sparse(".cache/c/blob", 11 * kMiB).parent_path();

  JunkScanner scanner(env);
  scanAndWait(scanner);

  // The value passed in decides, not the published list.
  JunkGroup trashGroup = *groupOf(scanner, JunkType::trash);
  EXPECT_EQ(scanner.clean(trashGroup), 100);
  EXPECT_FALSE(std::filesystem::exists(trashed));
  // Items of the Trash group are deleted directly; handing them to the Trash again would move them
  // and free nothing.
  EXPECT_TRUE(trash->calls.empty());
  EXPECT_TRUE(std::filesystem::exists(log));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));

  JunkGroup logs = *groupOf(scanner, JunkType::logs);
  // Changes the copy alone. The published item is still selected, so a result of 0 shows that the
  // clean follows the value it was given.
  logs.items[0].isSelected = false;
  EXPECT_EQ(scanner.clean(logs), 0);
  EXPECT_TRUE(std::filesystem::exists(log));
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));

  EXPECT_EQ(scanner.cleanSelected({JunkType::userCaches}), 11 * kMiB);
  EXPECT_FALSE(std::filesystem::exists(cache));
  // The log is selected in the published list but its type wasn't chosen, so both conditions must
  // hold for an item to go.
  EXPECT_TRUE(std::filesystem::exists(log));
}

TEST_F(JunkScannerTest, CleanOffTheMainThreadPublishesOnTheMainThread) {
  sparse("Library/Logs/a.log", 2 * kMiB);
  sparse(".local/share/Trash/files/b.bin", 100);
  JunkScanner scanner(env);
  scanAndWait(scanner);

  QThread* mainThread = QCoreApplication::instance()->thread();
  bool offMainNotice = false;
  int scanStarts = 0;
  QObject::connect(&scanner, &JunkScanner::isScanningChanged, [&] {
    // The flag is sticky: one notice on another thread is enough to fail the test, whatever comes
    // after it.
    offMainNotice |= QThread::currentThread() != mainThread;
    if (scanner.isScanning()) ++scanStarts;
  });

  // Atomic because the worker writes it while the main thread polls it. A clean never returns a
  // negative amount, so -1 means that it hasn't finished.
  std::atomic<int64_t> freed = -1;
  std::thread worker([&] { freed = scanner.cleanAllSelected(); });
  // Waiting this way before the join keeps the main thread free to handle what the clean passes
  // over to it; blocking in join straight away would hold that up.
  ASSERT_TRUE(waitUntil([&] { return freed != -1; }));
  worker.join();
  EXPECT_EQ(freed, 2 * kMiB + 100);
  // The rescan is announced on the main thread and may start after the worker has returned.
  // Checking for idle alone could succeed before it began, so its start has to be seen too.
  ASSERT_TRUE(waitUntil([&] { return scanStarts == 1 && !scanner.isScanning(); }));
  EXPECT_FALSE(offMainNotice);
  EXPECT_TRUE(scanner.junkGroups().empty());
}

// Every measurement stops when the scanner goes: quitting never waits for a large cache folder.
TEST_F(JunkScannerTest, DestroyedWhileMeasuringAHugeFolderReturnsPromptly) {
  // One folder is a developer cache and the other a user cache, so stopping is checked in both
  // searches.
  for (const char* folder : {"Library/Developer/Xcode/DerivedData", ".cache/huge"}) {
    SCOPED_TRACE(folder);
    home.folder(folder);
    // At 20 microseconds for each of 200,000 entries a full pass takes about 4 seconds, far above
    // the 500 ms allowed below, so a destructor that waited for the measurement would fail.
    auto slow = std::make_shared<testing_support::SlowFolderFileManager>(home.path(folder), 200'000,
                                                                         std::chrono::microseconds(20));
    Environment slowEnv = env;
    slowEnv.fileManager = slow;
    auto scanner = std::make_unique<JunkScanner>(slowEnv);
    scanner->scan();
    // The scanner must be inside the slow folder before it is destroyed, otherwise the time taken
    // would say nothing about interrupting a measurement.
    ASSERT_TRUE(waitUntil([&] { return slow->reached(); }));
    const auto start = std::chrono::steady_clock::now();
    scanner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    std::filesystem::remove_all(home.path(folder));
  }
}

TEST_F(JunkScannerTest, DestroyedWhileScanningPublishesNothing) {
  sparse("Projects/a/node_modules/x.js", 11 * kMiB);
  auto scanner = std::make_unique<JunkScanner>(env);
  scanner->scan();
  scanner.reset();
  // Gives a late result the chance to arrive after the scanner is gone. There is no expectation to
  // meet; getting through this wait without a crash is the check.
  testing_support::spin(std::chrono::milliseconds(20));
}

}  // namespace
