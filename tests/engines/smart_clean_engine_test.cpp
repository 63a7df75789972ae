#include "engines/smart_clean_engine.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/system_monitor.h"
#include "platform/formatters.h"
#include "platform/system_statistics.h"
#include "platform/trash.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

using platform::Path;
using testing_support::FixtureTree;
using testing_support::FolderTrash;
using testing_support::waitUntil;

namespace {

constexpr int64_t kMiB = 1'048'576;
constexpr int64_t kGiB = 1'073'741'824;

// The clutter table includes its upper bounds: exactly kGiB / 4 bytes still scores 60 and one byte
// more drops to 52. The disk table includes its lower bounds: exactly 25 GiB free scores 25 and
// one byte less scores 20.
TEST(SmartCareScores, TablesAtEveryBoundary) {
  const std::vector<std::pair<int64_t, int>> clutter = {
      {0, 60},           {kGiB / 4, 60},     {kGiB / 4 + 1, 52}, {kGiB, 52},          {kGiB + 1, 44},
      {3 * kGiB, 44},    {3 * kGiB + 1, 32}, {8 * kGiB, 32},     {8 * kGiB + 1, 20},  {20 * kGiB, 20},
      {20 * kGiB + 1, 10}};
  for (const auto& [bytes, score] : clutter) EXPECT_EQ(smart_care::clutterScore(bytes), score) << bytes;

  // (free bytes, after a scan, after a clean)
  const std::vector<std::tuple<int64_t, int, int>> disk = {
      {100 * kGiB, 25, 25}, {25 * kGiB, 25, 25}, {25 * kGiB - 1, 20, 20}, {15 * kGiB, 20, 20},
      {15 * kGiB - 1, 14, 14}, {8 * kGiB, 14, 14}, {8 * kGiB - 1, 6, 14}, {0, 6, 14}};
  // The flag changes the result only in the lowest band: under 8 GiB free scores 6 after a scan
  // but 14 after a clean.
  for (const auto& [bytes, afterScan, afterClean] : disk) {
    EXPECT_EQ(smart_care::diskScore(bytes, false), afterScan) << bytes;
    EXPECT_EQ(smart_care::diskScore(bytes, true), afterClean) << bytes;
  }

  // A threshold belongs to the lower score, so 80 gives 12 and 90 gives 8. A reading above 100
  // percent stays at 8.
  const std::vector<std::pair<double, int>> memory = {{0, 15}, {79.99, 15}, {80, 12}, {89.99, 12}, {90, 8}, {120, 8}};
  for (const auto& [percent, score] : memory) EXPECT_EQ(smart_care::memoryScore(percent), score) << percent;

  // After a scan the three parts are added with a floor of 25: 10 + 6 + 8 is 24 and comes out as
  // 25, while 20 + 6 + 8 stays 34. After a clean the clutter part counts as the full 60 and the
  // floor is 95: 60 + 14 + 8 is 82, raised to 95, while 60 + 25 + 12 stays 97.
  EXPECT_EQ(smart_care::healthScoreAfterScan(10, 6, 8), 25);
  EXPECT_EQ(smart_care::healthScoreAfterScan(20, 6, 8), 34);
  EXPECT_EQ(smart_care::healthScoreAfterScan(60, 25, 15), 100);
  EXPECT_EQ(smart_care::healthScoreAfterClean(14, 8), 95);
  EXPECT_EQ(smart_care::healthScoreAfterClean(25, 12), 97);
  EXPECT_EQ(smart_care::healthScoreAfterClean(25, 15), 100);
}

// Unselected junk adds nothing, so xcode gives 1 + 2 = 3 and not 53. The node_modules group (1000)
// and the orphaned junk group (5000) land in no field; the residue figure comes from the orphan
// list alone, 30 + 40 = 70.
TEST(SmartCareSummary, SumsSelectedJunkByTypeAndEveryOrphan) {
  // (size, selected)
  int serial = 0;
  // The serial number is shared by all calls, so every item gets a path of its own. Repeated paths
  // would bring in the count-once rule, which the next test covers separately.
  auto group = [&serial](JunkType type, std::vector<std::pair<int64_t, bool>> sizes) {
    std::vector<JunkItem> items;
    for (auto [size, selected] : sizes)
      items.emplace_back("t", Path("/p" + std::to_string(++serial)), size, "d", selected);
    return JunkGroup(type, "title", "description", items);
  };
  const std::vector<JunkGroup> groups = {group(JunkType::xcode, {{1, true}, {2, true}, {50, false}}),
                                         group(JunkType::nodeModules, {{1000, true}}),
                                         group(JunkType::userCaches, {{10, true}, {20, false}}),
                                         group(JunkType::logs, {{100, true}}),
                                         group(JunkType::trash, {{0, true}, {7, true}, {9, false}}),
                                         group(JunkType::orphaned, {{5000, true}})};
  // The first orphan is built with false as its last argument and its 30 bytes are still expected
  // in the sum.
  const std::vector<AssociatedItem> orphans = {AssociatedItem(Path("/o1"), AssociatedFileType::caches, 30, false),
                                               AssociatedItem(Path("/o2"), AssociatedFileType::appSupport, 40)};
  EXPECT_EQ(smart_care::summarize(groups, orphans), (SmartCleanSummary{3, 70, 10, 100, 7, {}}));
  EXPECT_EQ(smart_care::summarize({}, {}), SmartCleanSummary());
}

// Each category reports the full size of a shared path, and only the total removes the overlap.
// The size is chosen so that a double count shows in the score: 2,150,000,000 bytes is under 3 GiB
// and scores 44, while twice that is over 3 GiB and would score 32.
TEST(SmartCareSummary, ACacheThatIsAlsoAnOrphanCountsOnceInTheTotalAndTheScore) {
  const int64_t cache = 2'150'000'000;
  const Path path("/home/u/Library/Caches/com.gone.app");
  const std::vector<JunkGroup> groups = {
      JunkGroup(JunkType::userCaches, "title", "description", {JunkItem("app", path, cache, "d")})};
  const std::vector<AssociatedItem> orphans = {AssociatedItem(path, AssociatedFileType::caches, cache)};
  const SmartCleanSummary summary = smart_care::summarize(groups, orphans);
  EXPECT_EQ(summary.systemCacheBytes, cache);
  EXPECT_EQ(summary.orphanedResidueBytes, cache);
  EXPECT_EQ(summary.totalReclaimableBytes(), cache);
  EXPECT_EQ(smart_care::clutterScore(summary.totalReclaimableBytes()), 44);
}

// Memory usage and free space as set by the test.
class FixedStatistics : public platform::SystemStatistics {
 public:
  // With these defaults the disk part is 14 (8 to 15 GiB free) and the memory part is 12 (80 to 90
  // percent used). The engine tests' expected 86 and 95 rest on them.
  int64_t freeBytes = 10 * kGiB;
  uint64_t usedPages = 850;  // of 1000: 85 %

  std::optional<std::vector<platform::ProcessorLoadInfo>> processorLoadInfo() const override { return std::nullopt; }
  // The two page counts add up to 1000, in step with physicalMemory(), which is 1000 pages of
  // pageSize() bytes. Keep usedPages at 1000 or below, because the unsigned subtraction would
  // wrap.
  std::optional<platform::VmStatistics> vmStatistics() const override {
    return platform::VmStatistics{1000 - usedPages, usedPages, 0, 0};
  }
  uint64_t pageSize() const override { return 4096; }
  uint64_t physicalMemory() const override { return 1000 * 4096; }
  // The path is ignored: whichever volume is asked about, the answer is freeBytes out of 500 GiB.
  std::optional<platform::VolumeCapacities> volumeCapacities(const Path&) const override {
    return platform::VolumeCapacities{500 * kGiB, freeBytes, freeBytes};
  }
  std::optional<platform::FileSystemStatistics> fileSystemStatistics(const Path&) const override {
    return std::nullopt;
  }
  QString hostName() const override { return "host"; }
  QString operatingSystemVersionString() const override { return "os"; }
  double systemUptime() const override { return 0; }
};

// Denies every removal and move of the chosen paths, as for a root-owned item whose administrator
// step is declined.
class DenyingFileManager : public platform::PosixFileManager {
 public:
  // Matched by exact path, so denying a folder does not by itself deny the entries inside it.
  // Empty by default, which leaves the real file operations in force.
  std::set<Path> denied;
  // The denial is returned before the base class is called, so a denied item stays untouched on
  // disk. Everything else is really moved.
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed = nullptr) const override {
    return denied.contains(from.path) ? platform::ActResult::denied : PosixFileManager::moveItem(from, into, placed);
  }
  // Carries the same check as moveItem(), since an item refused on only one of the two routes
  // could still leave by the other.
  platform::ActResult removeItem(const platform::ListedItem& item) const override {
    return denied.contains(item.path) ? platform::ActResult::denied : PosixFileManager::removeItem(item);
  }
};

class SmartCleanEngineTest : public ::testing::Test {
 protected:
  // The log, the cache folder, the trashed file and DeadApp's folder each feed a different summary
  // category. The node_modules folder is there to prove that it is neither counted nor cleaned.
  SmartCleanEngineTest() {
    tree_.fileOfSize("home/Library/Logs/app.log", 2 * kMiB);
    tree_.fileOfSize("home/.cache/bigcache/data", 11 * kMiB);  // the cache home: no orphan
    tree_.fileOfSize("home/.local/share/Trash/files/old.bin", 100);
    tree_.fileOfSize("home/Projects/site/node_modules/pkg/blob", 11 * kMiB);
    tree_.fileOfSize("home/Library/Application Support/DeadApp/data", 200'000);

    Environment env = Environment::withHome(tree_.path("home"));
    // Nothing is created in this folder, so no installed app lays claim to DeadApp's data and it
    // is listed as an orphan.
    env.applicationFolders = {tree_.path("home/Applications")};
    env.trash = trash_;
    env.statistics = statistics_;
    env.fileManager = files_;
    junk_ = std::make_unique<JunkScanner>(env);
    apps_ = std::make_unique<AppScanner>(env);
    monitor_ = std::make_unique<SystemMonitor>(env);
    // The engine receives raw pointers to the very scanners and monitor that the tests also drive
    // directly, which is how a test plays the part of another page.
    engine_ = std::make_unique<SmartCleanEngine>(junk_.get(), apps_.get(), monitor_.get(), env);
  }

  // A failed ASSERT in a helper returns from the helper only, not from the calling test, so after
  // a timeout the test body still runs on.
  void scanAndWait() {
    engine_->runSmartScan();
    ASSERT_TRUE(waitUntil([&] { return !engine_->isScanning(); }));
  }
  // If the engine refuses to start, the first wait ends at once, so callers must check the outcome
  // and not take the return as proof of a clean. An empty set is not the default: it chooses no
  // category.
  void cleanAndWait(const std::set<SmartCleanCategory>& categories = SmartCleanEngine::allCategories()) {
    engine_->cleanAll(categories);
    ASSERT_TRUE(waitUntil([&] { return !engine_->isCleaning(); }));
    // Let the junk rescan that the clean started settle.
    ASSERT_TRUE(waitUntil([&] { return !junk_->isScanning(); }));
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(tree_.path("home/" + relative)); }

  // Declaration order matters here. tree_ comes first because trash_ takes its path from it, and
  // engine_ comes last so that it is destroyed before the scanners and monitor it points to.
  FixtureTree tree_;
  // This folder lies beside home, not inside it, so what a clean moves here is outside the scanned
  // home. It is separate from home/.local/share/Trash, whose contents are themselves junk to be
  // found.
  std::shared_ptr<FolderTrash> trash_ = std::make_shared<FolderTrash>(tree_.path("bin"));
  std::shared_ptr<FixedStatistics> statistics_ = std::make_shared<FixedStatistics>();
  std::shared_ptr<DenyingFileManager> files_ = std::make_shared<DenyingFileManager>();
  std::unique_ptr<JunkScanner> junk_;
  std::unique_ptr<AppScanner> apps_;
  std::unique_ptr<SystemMonitor> monitor_;
  std::unique_ptr<SmartCleanEngine> engine_;
};

}  // namespace

TEST_F(SmartCleanEngineTest, SmartScanPublishesTheSummaryAndScoresInOrder) {
  // Values before any scan. The 98 does not come from the fixture's files, for which the scan
  // below arrives at 86.
  EXPECT_EQ(engine_->healthScore(), 98);
  EXPECT_EQ(engine_->statusMessage(), "Ready for Smart Scan");
  std::vector<std::string> order;
  // The name is captured by value because record's parameter is gone by the time a signal fires,
  // while the order vector outlives the connections' use.
  auto record = [&](auto signal, const char* name) {
    QObject::connect(engine_.get(), signal, [&order, name] { order.push_back(name); });
  };
  record(&SmartCleanEngine::summaryChanged, "summary");
  record(&SmartCleanEngine::clutterScoreChanged, "clutter");
  record(&SmartCleanEngine::diskScoreChanged, "disk");
  record(&SmartCleanEngine::memoryScoreChanged, "memory");
  record(&SmartCleanEngine::healthScoreChanged, "health");
  record(&SmartCleanEngine::isScanningChanged, "isScanning");
  record(&SmartCleanEngine::hasScannedInitialChanged, "hasScannedInitial");
  record(&SmartCleanEngine::statusMessageChanged, "status");

  engine_->runSmartScan();
  // Read straight after the call, with no wait: the message and both scanners' flags must already
  // be set when runSmartScan() returns.
  EXPECT_EQ(engine_->statusMessage(), "Analyzing system health, developer caches, and orphaned residues...");
  EXPECT_TRUE(junk_->isScanning());
  EXPECT_TRUE(apps_->isScanning());
  const size_t before = order.size();
  engine_->runSmartScan();  // ignored while scanning
  EXPECT_EQ(order.size(), before);
  ASSERT_TRUE(waitUntil([&] { return !engine_->isScanning(); }));

  // The first isScanning is the rise and the second the fall. Summary and scores come before the
  // fall, so a listener that reacts to the flag reads finished figures. No clutter entry is
  // expected, although it is recorded, as that score ends at 60.
  EXPECT_EQ(order, (std::vector<std::string>{"isScanning", "status", "summary", "disk", "memory", "health",
                                             "isScanning", "hasScannedInitial", "status"}));
  const SmartCleanSummary& summary = engine_->summary();
  // The published summary must be the plain function applied to what the two scanners list now,
  // with nothing added by the engine.
  EXPECT_EQ(summary, smart_care::summarize(junk_->junkGroups(), apps_->orphanedLeftovers()));
  EXPECT_EQ(summary.logBytes, 2 * kMiB);
  EXPECT_EQ(summary.trashBytes, 100);
  EXPECT_GE(summary.systemCacheBytes, 11 * kMiB);
  EXPECT_GT(summary.orphanedResidueBytes, 0);
  EXPECT_EQ(summary.developerJunkBytes, 0);  // node_modules counts nowhere
  EXPECT_EQ(engine_->clutterScore(), 60);
  EXPECT_EQ(engine_->diskScore(), 14);   // 10 GiB free
  EXPECT_EQ(engine_->memoryScore(), 12);  // 85 %
  // 60 for clutter, 14 for disk and 12 for memory.
  EXPECT_EQ(engine_->healthScore(), 86);
  EXPECT_TRUE(engine_->hasScannedInitial());
  EXPECT_EQ(engine_->statusMessage(), "Smart Scan completed: " + summary.formattedTotal() + " can be reclaimed");
}

TEST_F(SmartCleanEngineTest, CleanTakesOnlyTheChosenCategories) {
  scanAndWait();
  // Taken by value, since the clean replaces the summary that the engine hands out.
  const SmartCleanSummary scanned = engine_->summary();
  const int64_t logs = scanned.logBytes, orphans = scanned.orphanedResidueBytes;
  ASSERT_GT(scanned.systemCacheBytes, 0);
  ASSERT_GT(scanned.trashBytes, 0);
  cleanAndWait({SmartCleanCategory::logs, SmartCleanCategory::orphanedResidue});

  EXPECT_FALSE(exists("Library/Logs/app.log"));
  EXPECT_FALSE(exists("Library/Application Support/DeadApp"));
  EXPECT_TRUE(exists(".cache/bigcache"));
  EXPECT_TRUE(exists(".local/share/Trash/files/old.bin"));
  // The log and DeadApp's folder share no path, so the bytes freed are simply the sum of the two
  // categories.
  EXPECT_EQ(engine_->cleanedBytesLastRun(), logs + orphans);
  EXPECT_EQ(engine_->statusMessage(), "Clean complete! Reclaimed " + platform::formatFileBytes(logs + orphans));
  // The categories not chosen keep what they hold.
  SmartCleanSummary left = scanned;
  left.logBytes = 0;
  left.orphanedResidueBytes = 0;
  EXPECT_EQ(engine_->summary(), left);
  // Marks the figures as what a clean left behind and not as a scan's findings; the next Smart
  // Scan clears it again.
  EXPECT_TRUE(engine_->summaryIsCleanResult());
  EXPECT_TRUE(engine_->hasCompletedClean());
  EXPECT_EQ(engine_->clutterScore(), 60);
  EXPECT_EQ(engine_->diskScore(), 14);
  EXPECT_EQ(engine_->healthScore(), 95);  // 60 + 14 + 12 = 86, raised to 95
}

TEST_F(SmartCleanEngineTest, ThePromisedTotalCountsSharedPathsOnceAndIsWhatTheCleanFrees) {
  // The CocoaPods cache is developer junk and an orphan; a removed app's cache folder is an orphan.
  tree_.fileOfSize("home/Library/Caches/CocoaPods/Specs/blob", 12 * kMiB);
  tree_.fileOfSize("home/Library/Caches/GoneApp/blob", 11 * kMiB);
  scanAndWait();

  // Rebuilds the expected total independently of the engine: one entry per path, holding the
  // larger size when junk and orphans both list it. A new key starts at 0, so the first size
  // always goes in.
  std::map<Path, int64_t> distinct;
  int64_t listed = 0;
  for (const JunkGroup& group : junk_->junkGroups()) {
    // Skipped because the summary gives node_modules no place either. The other items are added
    // without a look at their selection, so the comparison relies on the scan leaving them ticked.
    if (group.type == JunkType::nodeModules) continue;
    for (const JunkItem& item : group.items) {
      distinct[item.path] = std::max(distinct[item.path], item.size);
      listed += item.size;
    }
  }
  for (const AssociatedItem& orphan : apps_->orphanedLeftovers()) {
    distinct[orphan.url()] = std::max(distinct[orphan.url()], orphan.size());
    listed += orphan.size();
  }
  ASSERT_TRUE(distinct.contains(tree_.path("home/Library/Caches/CocoaPods")));
  ASSERT_TRUE(distinct.contains(tree_.path("home/Library/Caches/GoneApp")));
  int64_t once = 0;
  for (const auto& [path, size] : distinct) once += size;
  // Proves that some path really is listed twice. CocoaPods alone adds its 12 MiB to listed once
  // as junk and once as an orphan, but only once to the distinct sum; without such an overlap the
  // checks below would prove nothing.
  ASSERT_GT(listed, once);

  const SmartCleanSummary promised = engine_->summary();
  EXPECT_EQ(promised.totalReclaimableBytes(), once);
  EXPECT_EQ(engine_->statusMessage(), "Smart Scan completed: " + platform::formatFileBytes(once) + " can be reclaimed");
  cleanAndWait();
  EXPECT_FALSE(exists("Library/Caches/CocoaPods"));
  EXPECT_FALSE(exists("Library/Caches/GoneApp"));
  // The clean meets the shared folders in two categories too, and must credit their bytes once for
  // the result to match the promise.
  EXPECT_EQ(engine_->cleanedBytesLastRun(), promised.totalReclaimableBytes());
}

TEST_F(SmartCleanEngineTest, CleanNeverRemovesNodeModulesAndCleansUnselectedOrphans) {
  scanAndWait();
  // Flips the selection of node_modules as a user could on the junk page, to show that even this
  // does not bring them into a Smart Care clean.
  for (const JunkGroup& group : junk_->junkGroups()) {
    if (group.type == JunkType::nodeModules) junk_->toggleGroupSelection(group.id);
  }
  ASSERT_FALSE(apps_->orphanedLeftovers().empty());
  // Read after the toggle, so it is the promise that applies to the clean about to run.
  const int64_t total = engine_->summary().totalReclaimableBytes();
  cleanAndWait();

  EXPECT_TRUE(exists("Projects/site/node_modules/pkg/blob"));
  EXPECT_FALSE(exists("Library/Logs/app.log"));
  EXPECT_FALSE(exists(".cache/bigcache"));
  EXPECT_FALSE(exists(".local/share/Trash/files/old.bin"));
  EXPECT_FALSE(exists("Library/Application Support/DeadApp"));
  EXPECT_EQ(engine_->cleanedBytesLastRun(), total);
}

// The bytes reported must come from what was actually removed, not from the scan's summary. A
// clean that finds nothing still finishes normally and reports a formatted zero.
TEST_F(SmartCleanEngineTest, NothingFreedIsReportedAsZeroNotTheEstimate) {
  scanAndWait();
  ASSERT_GT(engine_->summary().totalReclaimableBytes(), 0);
  // Everything vanished after the scan: the clean takes nothing away.
  std::filesystem::remove_all(tree_.path("home/Library"));
  std::filesystem::remove_all(tree_.path("home/.cache"));
  std::filesystem::remove_all(tree_.path("home/.local/share/Trash"));
  cleanAndWait();
  EXPECT_EQ(engine_->cleanedBytesLastRun(), 0);
  EXPECT_EQ(engine_->statusMessage(), "Clean complete! Reclaimed " + platform::formatFileBytes(0));
}

// Junk that the Trash did not take and that went for good is said so in the result, Trash items
// aside; a clean whose junk all went to the Trash says nothing of it.
TEST_F(SmartCleanEngineTest, TheResultCountsJunkRemovedForGoodInsteadOfTrashed) {
  scanAndWait();
  // Only this one path is refused, so the log still goes to the Trash while the cache folder has
  // to be deleted outright.
  trash_->refusePath = [&](const Path& path) { return path == tree_.path("home/.cache/bigcache"); };
  cleanAndWait({SmartCleanCategory::appCaches, SmartCleanCategory::logs, SmartCleanCategory::trash});
  EXPECT_FALSE(exists(".cache/bigcache"));
  EXPECT_FALSE(exists(".local/share/Trash/files/old.bin"));
  // One and not two: old.bin is also deleted for good, but it was in the Trash already and does
  // not count as junk the Trash turned down.
  EXPECT_EQ(engine_->removedForGoodLastRun(), 1);
  EXPECT_EQ(engine_->statusMessage(), "Clean complete! Reclaimed " +
                                          platform::formatFileBytes(engine_->cleanedBytesLastRun()) +
                                          ". 1 item could not be moved to the Trash and was removed for good.");

  // The second round shows that the count belongs to a single run: with the Trash accepting again
  // it is back to 0 and the extra sentence disappears from the message.
  trash_->refusePath = nullptr;
  tree_.fileOfSize("home/Library/Logs/next.log", 2 * kMiB);
  scanAndWait();
  cleanAndWait();
  EXPECT_FALSE(exists("Library/Logs/next.log"));
  EXPECT_EQ(engine_->removedForGoodLastRun(), 0);
  EXPECT_EQ(engine_->statusMessage(),
            "Clean complete! Reclaimed " + platform::formatFileBytes(engine_->cleanedBytesLastRun()));
}

// An item that no step could remove keeps its bytes in its category, and the clean that left it
// is no clean in the score: the health score is the scan's rule over what is left.
TEST_F(SmartCleanEngineTest, WhatTheCleanCouldNotRemoveStaysInTheSummaryAndTheScore) {
  scanAndWait();
  const SmartCleanSummary scanned = engine_->summary();
  // Two separate obstacles: the Trash turns everything away, and the two denied paths cannot be
  // deleted either. The log and DeadApp's folder meet only the first, so they are deleted for good
  // and counted as freed.
  trash_->refuse = true;
  files_->denied = {tree_.path("home/.cache/bigcache"), tree_.path("home/.local/share/Trash/files/old.bin")};
  cleanAndWait();
  EXPECT_TRUE(exists(".cache/bigcache"));
  EXPECT_TRUE(exists(".local/share/Trash/files/old.bin"));
  EXPECT_FALSE(exists("Library/Logs/app.log"));  // refused by the Trash, removed for good

  // Starts from zeros and puts back just the two categories whose items survived.
  SmartCleanSummary left;
  left.systemCacheBytes = scanned.systemCacheBytes;
  left.trashBytes = scanned.trashBytes;
  EXPECT_EQ(engine_->summary(), left);
  EXPECT_EQ(engine_->cleanedBytesLastRun(), scanned.logBytes + scanned.orphanedResidueBytes);
  // Contrast with the clean of chosen categories, which reaches 95 with bytes left over. Leftovers
  // nobody chose do not hold the score down; a chosen item that could not be removed does.
  EXPECT_EQ(engine_->clutterScore(), 60);
  EXPECT_EQ(engine_->healthScore(), 86);  // 60 + 14 + 12, not raised to 95

  // A second clean that now takes them ends with nothing left.
  trash_->refuse = false;
  files_->denied.clear();
  // A fresh scan is needed before the retry so that the surviving items are listed and counted
  // anew.
  scanAndWait();
  cleanAndWait();
  EXPECT_FALSE(exists(".cache/bigcache"));
  EXPECT_EQ(engine_->summary(), SmartCleanSummary());
  // 60 + 14 + 12 is 86, and this time the clean left nothing behind, so the floor of 95 applies.
  EXPECT_EQ(engine_->healthScore(), 95);
}

TEST_F(SmartCleanEngineTest, ScoresAfterACleanReadTheMonitor) {
  // One byte under 8 GiB falls in the lowest disk band, the only one whose score differs between a
  // scan (6) and a clean (14). Half the pages in use gives the full memory score of 15.
  statistics_->freeBytes = 8 * kGiB - 1;
  statistics_->usedPages = 500;
  // Makes the monitor take in the changed figures before the scan computes its scores from them.
  monitor_->refresh();
  scanAndWait();
  EXPECT_EQ(engine_->diskScore(), 6);
  EXPECT_EQ(engine_->memoryScore(), 15);
  // With no category chosen the clean still runs to its end and rescores: 60 + 14 + 15 is 89,
  // raised to 95, with nothing removed.
  cleanAndWait({});
  EXPECT_EQ(engine_->diskScore(), 14);
  EXPECT_EQ(engine_->healthScore(), 95);
  EXPECT_TRUE(exists("Library/Logs/app.log"));  // no category chosen
  EXPECT_EQ(engine_->cleanedBytesLastRun(), 0);
}

TEST_F(SmartCleanEngineTest, CleanDuringAScanDoesNothing) {
  engine_->runSmartScan();
  // Called before the scan has had a chance to finish. The refusal shows at once in both flags, so
  // the junk scanner's clean must not have been claimed either.
  engine_->cleanAll();
  EXPECT_FALSE(engine_->isCleaning());
  EXPECT_FALSE(junk_->isCleaning());
  ASSERT_TRUE(waitUntil([&] { return !engine_->isScanning(); }));
  EXPECT_TRUE(exists("Library/Logs/app.log"));
  EXPECT_TRUE(exists(".local/share/Trash/files/old.bin"));
  EXPECT_FALSE(engine_->hasCompletedClean());
  EXPECT_GT(engine_->summary().logBytes, 0);  // the scan's totals, nothing removed under them
}

// The junk page's or the uninstaller's own rescan in flight: a clean now would take items whose
// rescan is about to list them again; it does not start.
TEST_F(SmartCleanEngineTest, CleanWhileAScannerRescansForItsPageDoesNothing) {
  // Both rounds use the same engine and files. The second is only meaningful because the first
  // removed nothing, and hasCompletedClean() must stay false through both.
  for (const bool junkRescan : {true, false}) {
    SCOPED_TRACE(junkRescan ? "junk rescan" : "apps rescan");
    scanAndWait();
    if (junkRescan)
      junk_->scan();
    else
      apps_->scanApps();
    // The engine's own scan is over at this point, so the refusal has to come from the state of
    // the scanners.
    engine_->cleanAll();
    EXPECT_FALSE(engine_->isCleaning());
    EXPECT_FALSE(junk_->isCleaning());
    ASSERT_TRUE(waitUntil([&] { return !junk_->isScanning() && !apps_->isScanning(); }));
    EXPECT_TRUE(exists("Library/Logs/app.log"));
    EXPECT_TRUE(exists(".local/share/Trash/files/old.bin"));
    EXPECT_TRUE(exists("Library/Application Support/DeadApp/data"));
    EXPECT_FALSE(engine_->hasCompletedClean());
  }
}

// What keeps a clean from starting is named, and announced when it comes and goes.
TEST_F(SmartCleanEngineTest, CleanBlockNamesWhatACleanWaitsFor) {
  using smart_care::CleanBlock;
  int changes = 0;
  QObject::connect(engine_.get(), &SmartCleanEngine::cleanBlockChanged, [&] { ++changes; });
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::none);
  engine_->runSmartScan();
  // Both scanners are running now as well, yet the Smart Scan is the reason given, ahead of
  // junkScan and appScan.
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::smartScan);
  ASSERT_TRUE(waitUntil([&] { return !engine_->isScanning(); }));
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::none);

  const std::vector<std::pair<std::function<void()>, CleanBlock>> starts = {
      {[&] { junk_->scan(); }, CleanBlock::junkScan},
      {[&] { apps_->scanApps(); }, CleanBlock::appScan},
  };
  // Each start must announce the block before it returns, and its end must announce again. The
  // counts are lower bounds, so additional announcements are allowed.
  for (const auto& [start, block] : starts) {
    changes = 0;
    start();
    EXPECT_EQ(engine_->cleanBlock(), block);
    EXPECT_GE(changes, 1);
    ASSERT_TRUE(waitUntil([&] { return !junk_->isScanning() && !apps_->isScanning(); }));
    EXPECT_EQ(engine_->cleanBlock(), CleanBlock::none);
    EXPECT_GE(changes, 2);
  }

  changes = 0;
  // beginClean() claims the scanner's clean and returns true on success; each claim needs its
  // endClean(). The exact count of 2 below stands for one change to junkClean and one back to
  // none.
  ASSERT_TRUE(junk_->beginClean());  // the junk page's clean
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::junkClean);
  junk_->endClean();
  EXPECT_EQ(changes, 2);
  engine_->cleanAll();
  // The engine's clean also holds the junk scanner's, but the block names the Smart Care clean and
  // not junkClean.
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::smartClean);
  // Its cleanAll() is ignored because a clean is already running; the call serves here to wait for
  // that one.
  cleanAndWait();
  EXPECT_EQ(engine_->cleanBlock(), CleanBlock::none);
}

TEST_F(SmartCleanEngineTest, SummaryFollowsTheJunkSelectionUntilAClean) {
  scanAndWait();
  const SmartCleanSummary scanned = engine_->summary();
  const int health = engine_->healthScore();
  // Looks the group up again on every use instead of keeping a reference across toggles and
  // rescans, which may change the list. Throwing makes a missing group fail the test rather than
  // return a dangling reference.
  auto logsGroup = [&]() -> const JunkGroup& {
    for (const JunkGroup& group : junk_->junkGroups())
      if (group.type == JunkType::logs) return group;
    throw std::runtime_error("no logs group");
  };
  ASSERT_EQ(logsGroup().items.size(), 1u);

  // Unticked on the junk page: neither counted nor cleaned; the health score stays the scan's.
  junk_->toggleItemSelection(logsGroup().id, logsGroup().items[0].id);
  SmartCleanSummary expected = scanned;
  expected.logBytes = 0;
  EXPECT_EQ(engine_->summary(), expected);
  EXPECT_EQ(engine_->healthScore(), health);
  // The group's only item is unticked, so the toggle ticks it and the summary is the scan's again;
  // the next toggle unticks it for the clean.
  junk_->toggleGroupSelection(logsGroup().id);
  EXPECT_EQ(engine_->summary(), scanned);
  junk_->toggleGroupSelection(logsGroup().id);
  EXPECT_EQ(engine_->summary(), expected);

  cleanAndWait();
  EXPECT_TRUE(exists("Library/Logs/app.log"));
  EXPECT_FALSE(exists(".local/share/Trash/files/old.bin"));
  EXPECT_EQ(engine_->cleanedBytesLastRun(), expected.totalReclaimableBytes());
  // The clean's rescan lists the log again; the summary stays zero until the next Smart Scan.
  ASSERT_FALSE(junk_->junkGroups().empty());
  EXPECT_EQ(engine_->summary(), SmartCleanSummary());
  scanAndWait();
  // The log survived the clean and is counted again, so the earlier untick does not carry over
  // into a new Smart Scan.
  EXPECT_EQ(engine_->summary().logBytes, 2 * kMiB);
  EXPECT_FALSE(engine_->summaryIsCleanResult());
}

TEST_F(SmartCleanEngineTest, CleanHoldsTheJunkScannersCleanAndYieldsToIt) {
  scanAndWait();
  // The junk page is cleaning: the Smart Care clean does not start.
  ASSERT_TRUE(junk_->beginClean());
  engine_->cleanAll();
  EXPECT_FALSE(engine_->isCleaning());
  junk_->endClean();
  EXPECT_TRUE(exists("Library/Logs/app.log"));

  // Connected only after the claim and release above, so the list holds just the changes that the
  // engine's own clean causes.
  std::vector<std::pair<bool, bool>> seen;  // (engine cleaning, junk scanner cleaning)
  QObject::connect(junk_.get(), &JunkScanner::isCleaningChanged,
                   [&] { seen.emplace_back(engine_->isCleaning(), junk_->isCleaning()); });
  engine_->cleanAll();
  EXPECT_TRUE(engine_->isCleaning());
  EXPECT_TRUE(junk_->isCleaning());
  EXPECT_EQ(junk_->cleanAllSelected(), 0);  // the junk page's clean waits its turn
  cleanAndWait();  // ignored while cleaning; waits for the first
  EXPECT_FALSE(junk_->isCleaning());
  EXPECT_FALSE(exists("Library/Logs/app.log"));
  // Claimed before the engine's flag rose, released before it fell.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
}

TEST_F(SmartCleanEngineTest, ASecondCleanWhileCleaningIsIgnoredAndDestructionDuringACleanReturns) {
  int cleaningChanges = 0;
  QObject::connect(engine_.get(), &SmartCleanEngine::isCleaningChanged, [&] { ++cleaningChanges; });
  // No scan has run in this test: a clean may start without one, and it still claims the junk
  // scanner.
  engine_->cleanAll();
  engine_->cleanAll();
  // One change is the rise alone; the second call must return without touching the flag or
  // emitting anything.
  EXPECT_EQ(cleaningChanges, 1);
  EXPECT_EQ(engine_->statusMessage(), "Safely purging selected caches and residues to the Trash...");
  EXPECT_TRUE(junk_->isCleaning());  // the engine holds the junk scanner's clean
  engine_.reset();  // the clean's junk step waits on the main thread; destruction must not hang
  EXPECT_FALSE(junk_->isCleaning()) << "the engine gave the junk scanner's clean back";
}

TEST_F(SmartCleanEngineTest, DestructionWhileTheJunkCleanWaitsOnTheMainThreadReturns) {
  // Unlike the test above, which destroys the engine at once, this one first gives the worker time
  // to reach its blocking call, so the destructor meets a worker that is already waiting.
  engine_->cleanAll();
  // No events are served meanwhile, so the clean's worker is left in its blocking call onto this
  // thread; the destructor must serve that call before it joins the worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  engine_.reset();
  EXPECT_FALSE(junk_->isCleaning()) << "the engine gave the junk scanner's clean back";
}
