/*
 * Runs the application scanner over temporary home folders and checks what it lists as
 * applications, as their leftovers and as orphaned residue, and what uninstalling or trashing then
 * does on disk. The fixture swaps in a trash that refuses, a script runner that runs nothing and a
 * file manager that can refuse chosen items, so the failure paths can be reached at will. List
 * removals after an uninstall or a trashed orphan arrive through the main queue, so cases drain it
 * before they read the lists. Two scanner subclasses stop size measurement at a gate to catch a
 * scan under way.
 */
#include "engines/app_scanner.h"
#include "gate.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <set>

using platform::Path;
using testing_support::ScopedHome;
using testing_support::waitUntil;

namespace {

// A system Trash that always refuses, so the uninstaller falls back to home/.Trash.
class RefusingTrash : public platform::Trash {
 public:
  bool trashItem(const platform::ListedItem&) override { return false; }
};

// Records the scripts and runs none of them.
class InertScriptRunner : public platform::ScriptRunner {
 public:
  // Reports success though nothing ran, so a caller that goes by this result alone would take an
  // unmoved bundle for a moved one.
  bool run(const std::string& script) override {
    scripts.push_back(script);
    return true;
  }
  int runAsAdministrator(const std::vector<std::string>& argv) override {
    // An empty argv is recorded as an empty string, so the attempt still leaves an entry and
    // argv[0] is not read from an empty vector.
    scripts.push_back(argv.empty() ? std::string() : argv[0]);
    return 126;
  }
  std::vector<std::string> scripts;
};

// Refuses to move the items in `stuck`, by file-manager move and by rename.
class StubbornFileManager : public platform::PosixFileManager {
 public:
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed) const override {
    // The refusal comes before anything is touched, and `placed` is left as it was. Other items
    // really move, through the base class.
    if (stuck.count(from.path)) return platform::ActResult::denied;
    return PosixFileManager::moveItem(from, into, placed);
  }
  // Looked up at each move, so a test can scan first and add a path afterwards. The path has to
  // equal the listed item: for a leftover folder that is the folder, not the file inside it.
  std::set<Path> stuck;
};

// Holds every size measurement until released, so a scan stays in flight.
class HeldScanner : public AppScanner {
 public:
  using AppScanner::AppScanner;
  // Opens the gate before the base class is torn down; a measurement still waiting there would
  // otherwise never return.
  ~HeldScanner() override { release(); }
  int64_t calculateSize(const Path& url) const override {
    gate_.pass();
    return AppScanner::calculateSize(url);
  }
  void release() { gate_.open(); }

 private:
  // Mutable because calculateSize is const, yet passing the gate changes it.
  mutable testing_support::Gate gate_{testing_support::Gate::Closed};
};

// An empty argument leaves its key out altogether, so infoPlist("") is a property list without an
// identifier, not one with an empty identifier. The values go in as they are, so they must not
// hold characters that XML reserves.
QByteArray infoPlist(const std::string& identifier, const std::string& version = {}) {
  QByteArray body = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  if (!identifier.empty()) body += "<key>CFBundleIdentifier</key><string>" + QByteArray::fromStdString(identifier) + "</string>";
  if (!version.empty()) body += "<key>CFBundleShortVersionString</key><string>" + QByteArray::fromStdString(version) + "</string>";
  return body + "</dict></plist>";
}

class AppScannerTest : public ::testing::Test {
 protected:
  AppScannerTest() {
    env.homeDirectory = home.home();
    // The order matters: it is the discovery order, which decides between bundles of equal size.
    env.applicationFolders = {home.home() / "System Applications", home.home() / "Applications"};
    env.fileManager = files;
    env.trash = std::make_shared<RefusingTrash>();
    env.scriptRunner = runner;
  }

  // An application bundle with an executable of the given size.
  Path app(const std::string& relative, const std::string& identifier, int64_t size = 8192,
           const std::string& version = {}) {
    home.tree().file(relative + "/Contents/Info.plist", infoPlist(identifier, version));
    // The given size is that of the executable alone. The property list adds its own bytes to the
    // bundle, which is why the size check on Alpha is "at least 8192".
    home.tree().fileOfSize(relative + "/Contents/MacOS/bin", size);
    return home.tree().path(relative);
  }
  // Returns the path of the file made, while the scanner lists the folder directly below Caches,
  // Logs and the like. Tests that need the listed item therefore take parent_path():
  // "Library/Logs/Demo/l" gives "Library/Logs/Demo".
  Path library(const std::string& relative, int64_t size) {
    return home.tree().fileOfSize("Library/" + relative, size);
  }

  void scan(AppScanner& scanner) {
    scanner.scanApps();
    // scanApps has already set isScanning when it returns, so this wait cannot end on the idle
    // state from before the request. A timeout leaves this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  }
  // Runs what was posted to the main queue before this call.
  static void drainMainQueue() {
    bool done = false;
    // Queued calls to one object run in the order they were posted, so once this one has run, the
    // removals posted earlier have run too.
    QMetaObject::invokeMethod(qApp, [&] { done = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return done; }));
  }
  static AppInfoPtr find(const AppScanner& scanner, const std::string& name) {
    // The first match in list order wins, so of two bundles with one name this gives the larger,
    // or the first discovered when they are equal. Null means the name is not listed.
    for (const AppInfoPtr& app : scanner.installedApps()) {
      if (app->name() == name) return app;
    }
    return nullptr;
  }

  // Members are initialised in the order of declaration, and the initialiser of env reads home, so
  // home has to stay above it.
  ScopedHome home;
  std::shared_ptr<StubbornFileManager> files = std::make_shared<StubbornFileManager>();
  std::shared_ptr<InertScriptRunner> runner = std::make_shared<InertScriptRunner>();
  Environment env = Environment::withHome(home.home());
};

// LOUD.APP shows that the suffix is matched without regard to case. Deep.app lies one level too
// far down, .Hidden.app is hidden, and Broken.app is a plain file, so four of the bundle-like
// names are left.
TEST_F(AppScannerTest, FindsTopLevelBundlesOfBothFoldersLargestFirst) {
  app("System Applications/Alpha.app", "com.example.alpha", 8192, "3.1");
  app("System Applications/LOUD.APP", "com.example.loud", 400'000);
  app("System Applications/Nested/Deep.app", "com.example.deep");
  app("System Applications/.Hidden.app", "com.example.hidden");
  home.tree().file("System Applications/Broken.app", "a file, not a bundle");
  home.tree().file("System Applications/readme.txt", "text");
  app("Applications/Alpha.app", "com.example.alpha", 8192, "3.1");
  home.tree().fileOfSize("Applications/NoInfo.app/Contents/MacOS/bin", 100'000);

  AppScanner scanner(env);
  scan(scanner);

  std::vector<std::pair<std::string, Path>> found;
  for (const AppInfoPtr& a : scanner.installedApps()) found.emplace_back(a->name(), a->bundleURL());
  const std::vector<std::pair<std::string, Path>> expected = {
      {"LOUD", home.home() / "System Applications/LOUD.APP"},
      {"NoInfo", home.home() / "Applications/NoInfo.app"},
      {"Alpha", home.home() / "System Applications/Alpha.app"},  // equal totals keep discovery order
      {"Alpha", home.home() / "Applications/Alpha.app"},
  };
  EXPECT_EQ(found, expected);

  const AppInfoPtr alpha = scanner.installedApps()[2];
  EXPECT_EQ(alpha->bundleIdentifier(), "com.example.alpha");
  EXPECT_EQ(alpha->version(), "3.1");
  EXPECT_GE(alpha->bundleSize(), 8192);
  EXPECT_TRUE(alpha->icon().has_value());
  // The two copies share name, identifier and version but not the id: an id belongs to one record
  // of one bundle.
  EXPECT_NE(alpha->id(), scanner.installedApps()[3]->id());

  const AppInfoPtr noInfo = find(scanner, "NoInfo");
  // Without a property list the identifier is built from the name in lower case, NoInfo giving
  // unknown.noinfo, and the version falls back to 1.0.
  EXPECT_EQ(noInfo->bundleIdentifier(), "unknown.noinfo");
  EXPECT_EQ(noInfo->version(), "1.0");
  EXPECT_EQ(scanner.statusMessage(), "Found 4 applications, 0 leftover items");
}

TEST_F(AppScannerTest, PublishesOnceInOrderAndIgnoresASecondRequest) {
  app("Applications/Demo.app", "com.example.demo");
  library("Caches/Stray Tool/data", 200'000);
  // The gate is closed from the start, so the scan cannot finish between the two requests below.
  HeldScanner scanner(env);
  std::vector<std::string> changes;
  QObject::connect(&scanner, &AppScanner::installedAppsChanged, [&] { changes.push_back("apps"); });
  QObject::connect(&scanner, &AppScanner::orphanedLeftoversChanged, [&] { changes.push_back("orphans"); });
  QObject::connect(&scanner, &AppScanner::isScanningChanged,
                   [&] { changes.push_back(scanner.isScanning() ? "scanning" : "idle"); });
  QObject::connect(&scanner, &AppScanner::statusMessageChanged,
                   [&] { changes.push_back(scanner.statusMessage().toStdString()); });

  scanner.scanApps();
  EXPECT_TRUE(scanner.isScanning());
  scanner.scanApps();
  // The second request adds nothing: no new state, no repeated status line.
  EXPECT_EQ(changes, (std::vector<std::string>{"scanning", "Discovering installed applications..."}));

  scanner.release();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  // Both lists are published before the state turns idle, so a listener that waits for isScanning
  // to fall finds them complete. The summary line comes last, with the singular used for a count
  // of 1.
  EXPECT_EQ(changes, (std::vector<std::string>{"scanning", "Discovering installed applications...", "apps", "orphans",
                                               "idle", "Found 1 application, 1 leftover item"}));
}

// An application is looked up by name and by identifier, and which comes first depends on the
// folder: Application Support and Logs try "Demo" first, Caches tries "com.example.demo" first.
// The list keeps that order and is not sorted by size, so the indices used in later tests rest on
// it.
TEST_F(AppScannerTest, LeftoversInCandidateOrderOncePerPath) {
  app("Applications/Demo.app", "com.example.demo");
  library("Application Support/Demo/state", 3000);
  library("Application Support/com.example.demo/db", 3000);
  library("Caches/com.example.demo/blob", 3000);
  library("Caches/Demo/blob", 3000);
  home.tree().folder("Library/Containers/com.example.demo/Data");  // measures 0: not listed
  library("Preferences/com.example.demo.plist", 10);
  library("Saved Application State/com.example.demo.savedState/window", 3000);
  library("WebKit/com.example.demo/store", 3000);
  library("Logs/Demo/log", 3000);
  library("Logs/com.example.demo/log", 3000);
  home.tree().symlink("nowhere", "Library/Caches/Tool");  // dangling: absent

  // Name and identifier are the same here, so both lookups lead to one path. Each such path has to
  // appear once: three entries, not one for each lookup.
  app("Applications/tool.same.app", "tool.same");
  library("Application Support/tool.same/x", 3000);
  library("Caches/tool.same/x", 3000);
  library("Logs/tool.same/x", 3000);

  AppScanner scanner(env);
  scan(scanner);

  using T = AssociatedFileType;
  const Path lib = home.home() / "Library";
  const std::vector<std::pair<Path, T>> demoExpected = {
      {lib / "Application Support/Demo", T::appSupport},
      {lib / "Application Support/com.example.demo", T::appSupport},
      {lib / "Caches/com.example.demo", T::caches},
      {lib / "Caches/Demo", T::caches},
      {lib / "Preferences/com.example.demo.plist", T::preferences},
      {lib / "Saved Application State/com.example.demo.savedState", T::savedState},
      {lib / "WebKit/com.example.demo", T::webkit},
      {lib / "Logs/Demo", T::logs},
      {lib / "Logs/com.example.demo", T::logs},
  };
  const std::vector<std::pair<Path, T>> sameExpected = {
      {lib / "Application Support/tool.same", T::appSupport},
      {lib / "Caches/tool.same", T::caches},
      {lib / "Logs/tool.same", T::logs},
  };
  for (const auto& [name, expected] : {std::pair{"Demo", demoExpected}, std::pair{"tool.same", sameExpected}}) {
    SCOPED_TRACE(name);
    const AppInfoPtr a = find(scanner, name);
    ASSERT_TRUE(a);
    std::vector<std::pair<Path, T>> got;
    for (const AssociatedItem& item : a->associatedItems()) {
      got.emplace_back(item.url(), item.type());
      EXPECT_GT(item.size(), 0);
      EXPECT_TRUE(item.isSelected());
    }
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(find(scanner, "Demo")->associatedItems()[4].size(), 10);  // a file counts its length
  // Leftovers are not residue.
  EXPECT_EQ(scanner.statusMessage(), "Found 2 applications, 0 leftover items");
}

TEST_F(AppScannerTest, IdentifiersThatAreNotOneNameReachNoOtherFolder) {
  // Taken literally, Caches/.. would name Library itself, Caches/../.. the home folder and
  // Caches/com.x/.. the Caches folder, so an uninstall could carry off the files of others. An
  // empty identifier would give the Caches folder and Preferences/.plist.
  for (const char* id : {"..", "../..", "com.x/..", ""}) {
    SCOPED_TRACE(id);
    ScopedHome fixture;
    // Copies the fixture's environment, so the refusing trash, the script runner and the file
    // manager stay shared and just the folders change.
    Environment e = env;
    e.homeDirectory = fixture.home();
    e.applicationFolders = {fixture.home() / "Applications"};
    fixture.tree().file("Applications/Evil.app/Contents/Info.plist", infoPlist(id));
    // These two files give the wrongly reachable folders and Preferences/.plist some weight.
    // Without them such a path would measure 0 and be dropped for that reason, and the test would
    // prove nothing.
    fixture.tree().fileOfSize("Library/Caches/other/data", 4000);
    fixture.tree().fileOfSize("Library/Preferences/.plist", 4000);
    AppScanner scanner(e);
    scan(scanner);
    ASSERT_EQ(scanner.installedApps().size(), 1u);
    EXPECT_TRUE(scanner.installedApps()[0]->associatedItems().empty());
  }
}

TEST_F(AppScannerTest, OrphanedResidueHonoursKeywordsKnownNamesAndTheSizeFloor) {
  app("Applications/Demo.app", "com.example.demo");
  home.tree().file("Applications/Broken.app", "not a bundle");
  // The floor is exclusive: 102,401 bytes are listed, 102,400 are not.
  library("Application Support/Leftover Big", 102'401);
  library("Application Support/Leftover Edge", 102'400);
  // No application made here accounts for MailData, com.apple.thing or Quick Look Extras, so it is
  // not the list of installed bundles that keeps these three out, large as they are.
  library("Application Support/MailData", 200'000);
  library("Application Support/com.apple.thing", 200'000);
  library("Application Support/Quick Look Extras", 200'000);
  // The match with the installed Demo ignores case and takes in longer names: both demo-helper and
  // com.example.demo.agent count as belonging to it.
  library("Application Support/demo-helper", 200'000);
  library("Application Support/com.example.demo.agent", 200'000);
  library("Application Support/broken settings", 200'000);
  library("Application Support/.hidden", 200'000);
  library("Caches/Cache Orphan", 300'000);
  library("Saved Application State/gone.savedState/data", 150'000);
  library("Logs/Not Residue", 500'000);

  AppScanner scanner(env);
  scan(scanner);

  const Path lib = home.home() / "Library";
  std::vector<std::pair<Path, AssociatedFileType>> got;
  // Residue comes largest first across the folders: 300,000, then 150,000, then 102,401.
  for (const AssociatedItem& item : scanner.orphanedLeftovers()) {
    got.emplace_back(item.url(), item.type());
    EXPECT_TRUE(item.isSelected());
  }
  const std::vector<std::pair<Path, AssociatedFileType>> expected = {
      {lib / "Caches/Cache Orphan", AssociatedFileType::caches},
      {lib / "Saved Application State/gone.savedState", AssociatedFileType::savedState},
      {lib / "Application Support/Leftover Big", AssociatedFileType::appSupport},
  };
  EXPECT_EQ(got, expected);
  // Leftover Big is a file and not a folder, so its listed size is exactly its length.
  EXPECT_EQ(scanner.orphanedLeftovers()[2].size(), 102'401);
  EXPECT_EQ(scanner.statusMessage(), "Found 1 application, 3 leftover items");
}

TEST_F(AppScannerTest, WithoutApplicationFoldersOnlyResidueIsReported) {
  library("Caches/Stray", 200'000);
  AppScanner scanner(env);
  scan(scanner);
  EXPECT_TRUE(scanner.installedApps().empty());
  ASSERT_EQ(scanner.orphanedLeftovers().size(), 1u);
  EXPECT_EQ(scanner.statusMessage(), "Found 0 applications, 1 leftover item");
  EXPECT_FALSE(scanner.isScanning());
}

// A bundle or leftover being measured does not hold the scanner's destruction.
TEST_F(AppScannerTest, DestroyedWhileMeasuringReturnsPromptly) {
  const Path bundle = app("Applications/Huge.app", "com.example.huge");
  // The folder carries the identifier of Other.app, so it is measured as a leftover of that
  // application. The two rounds thus cover both kinds of measurement.
  const Path leftover = home.tree().folder("Library/Caches/com.example.other");
  app("Applications/Other.app", "com.example.other");
  for (const Path& measured : {bundle, leftover}) {
    auto slow = std::make_shared<testing_support::SlowFolderFileManager>(measured, 200'000,
                                                                         std::chrono::microseconds(20));
    Environment slowEnv = env;
    slowEnv.fileManager = slow;
    auto scanner = std::make_unique<AppScanner>(slowEnv);
    scanner->scanApps();
    // The scanner is destroyed only after the measurement has been reached; earlier, the test
    // could pass without anything being interrupted.
    ASSERT_TRUE(waitUntil([&] { return slow->reached(); })) << measured;
    const auto start = std::chrono::steady_clock::now();
    scanner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << measured;
  }
}

TEST_F(AppScannerTest, UninstallMovesTheBundleAndTheSelectedLeftovers) {
  for (bool deleteAssociated : {true, false}) {
    SCOPED_TRACE(deleteAssociated);
    ScopedHome fixture;
    Environment e = env;
    // Each round gets its own home, since the first one really moves the bundle away.
    e.homeDirectory = fixture.home();
    e.applicationFolders = {fixture.home() / "Applications"};
    fixture.tree().file("Applications/Demo.app/Contents/Info.plist", infoPlist("com.example.demo"));
    // Caches are looked up before Logs, so this leftover is item 0 and the one in Logs is item 1.
    const Path kept = fixture.tree().fileOfSize("Library/Caches/com.example.demo/c", 4000);
    const Path moved = fixture.tree().fileOfSize("Library/Logs/Demo/l", 4000);
    AppScanner scanner(e);
    scan(scanner);
    const AppInfoPtr demo = find(scanner, "Demo");
    ASSERT_TRUE(demo);
    ASSERT_EQ(demo->associatedItems().size(), 2u);
    demo->mutableAssociatedItems()[0].setSelected(false);  // the Caches folder

    const auto result = scanner.uninstall(demo, deleteAssociated);
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.error.has_value());
    // The deselected Caches folder stays, but it does not count as unmoved: the number covers what
    // was asked for and failed.
    EXPECT_EQ(result.unmovedLeftoverCount, 0);
    const Path trash = fixture.home() / ".Trash";
    EXPECT_FALSE(std::filesystem::exists(demo->bundleURL()));
    EXPECT_TRUE(std::filesystem::exists(trash / "Demo.app"));
    EXPECT_TRUE(std::filesystem::exists(kept));
    // With true, Logs/Demo leaves its place and turns up as .Trash/Demo; with false both checks
    // turn round. The Caches folder stays in both rounds because it is deselected.
    EXPECT_EQ(std::filesystem::exists(moved.parent_path()), !deleteAssociated);
    EXPECT_EQ(std::filesystem::exists(trash / "Demo"), deleteAssociated);

    EXPECT_EQ(scanner.installedApps().size(), 1u);  // the removal is posted to the main queue
    drainMainQueue();
    EXPECT_TRUE(scanner.installedApps().empty());
  }
}

TEST_F(AppScannerTest, BundleThatCannotMoveLeavesEverythingInPlace) {
  app("Applications/Demo.app", "com.example.demo");
  const Path leftover = library("Caches/com.example.demo/c", 4000).parent_path();
  AppScanner scanner(env);
  scan(scanner);
  const AppInfoPtr demo = find(scanner, "Demo");
  // Added after the scan, so the bundle is listed as usual and fails only when it is to be moved.
  files->stuck.insert(demo->bundleURL());

  // Without a second argument the uninstall takes the selected leftovers too, as
  // UninstallCountsSelectedLeftoversThatStayed shows. That the leftover stays here is therefore
  // due to the bundle's failure.
  const auto result = scanner.uninstall(demo);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, "Could not move Demo.app to Trash. Please verify permissions or administrator credentials.");
  EXPECT_FALSE(runner->scripts.empty());  // the last resort was tried
  EXPECT_TRUE(std::filesystem::exists(demo->bundleURL()));
  EXPECT_TRUE(std::filesystem::exists(leftover));
  // Drained first, so that a removal posted in spite of the failure would show in the count below.
  drainMainQueue();
  EXPECT_EQ(scanner.installedApps().size(), 1u);
}

// After the scan the applications folder became a link to another folder, or the bundle another
// bundle of the same name: the uninstall moves neither that bundle nor the leftovers.
TEST_F(AppScannerTest, UninstallTakesOnlyTheBundleTheScanListed) {
  for (const bool folderBecameALink : {true, false}) {
    SCOPED_TRACE(folderBecameALink ? "folder became a link" : "bundle replaced");
    ScopedHome fixture;
    Environment e = env;
    e.homeDirectory = fixture.home();
    e.applicationFolders = {fixture.home() / "Applications"};
    fixture.tree().file("Applications/Demo.app/Contents/Info.plist", infoPlist("com.example.demo"));
    const Path leftover = fixture.tree().fileOfSize("Library/Logs/Demo/l", 4000);
    AppScanner scanner(e);
    scan(scanner);
    const AppInfoPtr demo = find(scanner, "Demo");
    ASSERT_TRUE(demo);
    Path other;
    if (folderBecameALink) {
      other = fixture.tree().file("Other/Demo.app/Contents/Info.plist", infoPlist("com.example.other"));
      // The old folder is renamed, not deleted, so the listed bundle still exists and its inode
      // cannot be given to a new one. The path recorded in the scan then leads through the link to
      // Other/Demo.app, and a check by path or name alone would accept it.
      std::filesystem::rename(fixture.home() / "Applications", fixture.home() / "Applications-old");
      std::filesystem::create_directory_symlink(fixture.home() / "Other", fixture.home() / "Applications");
    } else {
      // The same holds here: Demo-old.app keeps the old inode in use, so the new Demo.app surely
      // differs in identity.
      std::filesystem::rename(demo->bundleURL(), fixture.home() / "Demo-old.app");
      other = fixture.tree().file("Applications/Demo.app/Contents/Info.plist", infoPlist("com.example.other"));
    }

    const auto result = scanner.uninstall(demo, true);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(leftover));
    // The bundle with the borrowed name must not turn up in the trash either.
    EXPECT_FALSE(std::filesystem::exists(fixture.home() / ".Trash/Demo.app"));
  }
}

TEST_F(AppScannerTest, UninstallCountsSelectedLeftoversThatStayed) {
  app("Applications/Demo.app", "com.example.demo");
  const Path stuck = library("Caches/com.example.demo/c", 4000).parent_path();
  const Path movable = library("Logs/Demo/l", 4000).parent_path();
  const Path deselected = library("Application Support/Demo/s", 4000).parent_path();
  AppScanner scanner(env);
  scan(scanner);
  const AppInfoPtr demo = find(scanner, "Demo");
  ASSERT_EQ(demo->associatedItems().size(), 3u);
  // Application Support comes before Caches and Logs in lookup order, hence index 0.
  demo->mutableAssociatedItems()[0].setSelected(false);  // Application Support/Demo
  files->stuck.insert(stuck);

  const auto result = scanner.uninstall(demo);
  // Success speaks of the bundle. A leftover that would not move is reported by the count alone:
  // one stuck, one moved, and one deselected that is not counted.
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.unmovedLeftoverCount, 1);
  EXPECT_TRUE(std::filesystem::exists(stuck));
  EXPECT_FALSE(std::filesystem::exists(movable));
  EXPECT_TRUE(std::filesystem::exists(deselected));
}

// A record held from before a rescan names the same bundle as the rescan's record: the uninstall
// takes both out, so no row of the moved bundle stays behind.
TEST_F(AppScannerTest, UninstallOfARecordFromAnEarlierScanTakesOutItsSuccessor) {
  app("Applications/Demo.app", "com.example.demo");
  app("Applications/Other.app", "com.example.other", 100'000);
  AppScanner scanner(env);
  scan(scanner);
  const AppInfoPtr held = find(scanner, "Demo");
  scan(scanner);
  const AppInfoPtr successor = find(scanner, "Demo");
  ASSERT_TRUE(held && successor);
  // A rescan makes new records with new ids, so a removal that compared ids alone would take out
  // nothing from the current list.
  ASSERT_NE(held->id(), successor->id());

  ASSERT_TRUE(scanner.uninstall(held).success);
  drainMainQueue();
  ASSERT_EQ(scanner.installedApps().size(), 1u);
  EXPECT_EQ(scanner.installedApps()[0]->name(), "Other");
}

// Holds the measurement of one path while its gate is closed (open at first).
class HeldAtOnePath : public AppScanner {
 public:
  HeldAtOnePath(Environment env, Path held) : AppScanner(std::move(env)), held_(std::move(held)) {}
  // Opened here as well, so a test that fails while the gate is closed does not leave a
  // measurement waiting.
  ~HeldAtOnePath() override { gate.open(); }
  int64_t calculateSize(const Path& url) const override {
    if (url == held_) {
      // Counted before the gate, so a test can see that the measurement has arrived while it is
      // still held there. The counter is atomic because the scan and the test read and write it
      // from different threads.
      ++arrivals;
      gate.pass();
    }
    return AppScanner::calculateSize(url);
  }
  mutable testing_support::Gate gate{testing_support::Gate::Open};
  mutable std::atomic<int> arrivals{0};

 private:
  Path held_;
};

// A residue trashed and a bundle uninstalled while a rescan runs that had already listed them: the
// rescan's lists, once published, hold neither.
TEST_F(AppScannerTest, WhatLeavesDuringARescanIsNotListedByIt) {
  app("Applications/Demo.app", "com.example.demo");
  const Path early = library("Application Support/aa-gone/data", 200'000).parent_path();
  const Path held = library("Application Support/zz-held/data", 200'000).parent_path();
  HeldAtOnePath scanner(env, held);
  // The gate is open in this first scan, which brings arrivals to 1; the rescan below makes it 2.
  scan(scanner);
  ASSERT_EQ(scanner.orphanedLeftovers().size(), 2u);
  const AppInfoPtr demo = find(scanner, "Demo");
  ASSERT_TRUE(demo);
  // Both residues have the same size, so their order is not relied on and the entry is picked by
  // its path.
  const AssociatedItem orphan =
      scanner.orphanedLeftovers()[0].url() == early ? scanner.orphanedLeftovers()[0] : scanner.orphanedLeftovers()[1];
  ASSERT_EQ(orphan.url(), early);

  scanner.gate.close();
  scanner.scanApps();
  // From here on the rescan is stopped at zz-held, with its lists still unpublished.
  ASSERT_TRUE(waitUntil([&] { return scanner.arrivals == 2; }));
  ASSERT_TRUE(scanner.trashOrphan(orphan));
  ASSERT_TRUE(scanner.uninstall(demo).success);
  // The removals are applied to the current lists before the rescan publishes its own. If the
  // scanner did not also remember what had left, the new lists would bring both entries back.
  drainMainQueue();
  scanner.gate.open();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  ASSERT_EQ(scanner.orphanedLeftovers().size(), 1u);
  EXPECT_EQ(scanner.orphanedLeftovers()[0].url(), held);
  EXPECT_EQ(find(scanner, "Demo"), nullptr);
}

TEST_F(AppScannerTest, TrashOrphanRemovesTheEntryOnlyWhenTheItemLeft) {
  // The sizes differ so that the order is fixed: Movable at 400,000, Stuck at 300,000, Gone at
  // 200,000.
  const Path gone = library("Caches/Gone Tool/data", 200'000).parent_path();
  const Path stuck = library("Caches/Stuck Tool/data", 300'000).parent_path();
  const Path movable = library("Caches/Movable Tool/data", 400'000).parent_path();
  AppScanner scanner(env);
  scan(scanner);
  ASSERT_EQ(scanner.orphanedLeftovers().size(), 3u);
  const AssociatedItem movableItem = scanner.orphanedLeftovers()[0];
  const AssociatedItem stuckItem = scanner.orphanedLeftovers()[1];
  const AssociatedItem goneItem = scanner.orphanedLeftovers()[2];
  ASSERT_EQ(goneItem.url(), gone);
  // Removed behind the scanner's back. trashOrphan still answers true, because the item is no
  // longer there, and its row goes as well.
  std::filesystem::remove_all(gone);
  files->stuck.insert(stuck);

  EXPECT_TRUE(scanner.trashOrphan(goneItem));
  EXPECT_FALSE(scanner.trashOrphan(stuckItem));
  EXPECT_TRUE(scanner.trashOrphan(movableItem));
  EXPECT_FALSE(std::filesystem::exists(movable));
  EXPECT_TRUE(std::filesystem::exists(home.home() / ".Trash/Movable Tool"));
  drainMainQueue();
  ASSERT_EQ(scanner.orphanedLeftovers().size(), 1u);
  // The refused item is the one row left, so a failed move has not cost it its place in the list.
  EXPECT_EQ(scanner.orphanedLeftovers()[0], stuckItem);
}

}  // namespace
