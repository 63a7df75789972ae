/*
 * Scores a computer's health and runs a one-click scan and clean over a junk scanner and an app
 * scanner. Pure functions turn junk groups and orphans into counted paths, and totals into scores.
 * The engine starts both scanners, waits for them and a minimum time, then publishes summary and
 * scores. A clean needs cleanBlock() to be none, holds the junk scanner's claim, removes on a
 * worker thread, and posts its figures back to the main thread, where finishClean publishes them
 * and gives the claim back. The flags summaryFollowsJunk_, holdsJunkClean_ and waitingForScanners_
 * belong to the main thread; the worker shares atomics and a mutex.
 */
#include "engines/smart_clean_engine.h"

#include "engines/published.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/system_monitor.h"
#include "platform/formatters.h"
#include "platform/queues.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace smart_care {

namespace {
// Divides by 2^30, so the thresholds below are binary units: 268435456 bytes give exactly 0.25.
double gibibytes(int64_t bytes) { return static_cast<double>(bytes) / 1073741824.0; }
}  // namespace

// Upper bounds are inclusive: exactly 1 GiB scores 52, 2.5 GiB scores 44, and nothing to reclaim
// scores the full 60.
int clutterScore(int64_t reclaimableBytes) {
  const double junk = gibibytes(reclaimableBytes);
  if (junk <= 0.25) return 60;
  if (junk <= 1) return 52;
  if (junk <= 3) return 44;
  if (junk <= 8) return 32;
  if (junk <= 20) return 20;
  return 10;
}

// Lower bounds are inclusive, and afterClean matters only below 8 GiB: 5 GiB free scores 6 after a
// scan but 14 after a clean.
int diskScore(int64_t effectiveAvailableBytes, bool afterClean) {
  const double free = gibibytes(effectiveAvailableBytes);
  if (free >= 25) return 25;
  if (free >= 15) return 20;
  if (free >= 8) return 14;
  return afterClean ? 14 : 6;
}

// The bounds belong to the worse step: exactly 80 percent scores 12, exactly 90 scores 8.
int memoryScore(double usagePercent) {
  if (usagePercent < 80) return 15;
  if (usagePercent < 90) return 12;
  return 8;
}

// The floor lifts a single combination of the tables, the lowest: 10 + 6 + 8 = 24 becomes 25. The
// best is 60 + 25 + 15 = 100.
int healthScoreAfterScan(int clutter, int disk, int memory) { return std::max(25, clutter + disk + memory); }

// With the scores of the tables above, only a disk score of 25 gets past the floor: with memory 12
// the result is 97, with 15 it is 100. Disk 14 and memory 8 sum to 82 and are raised to 95.
int healthScoreAfterClean(int disk, int memory) { return std::max(95, 60 + disk + memory); }

// Paths named by both a junk item and an orphan stay in the list twice; sharing is resolved later,
// when the summary is built from the paths.
std::vector<CountedItem> countedItems(const std::vector<JunkGroup>& junkGroups,
                                      const std::vector<AssociatedItem>& orphans) {
  std::vector<CountedItem> items;
  for (const JunkGroup& group : junkGroups) {
    const std::optional<SmartCleanCategory> counted = smart_care::category(group.type);
    if (!counted) continue;
    for (const JunkItem& item : group.items)
      if (item.isSelected)
        items.push_back({{*counted, SizedPath{item.path, item.size}}, platform::ListedItem(item.path, item.trail)});
  }
  // Unlike junk items, orphans are taken whatever their own selection flag says, as cleanAll
  // removes them without asking for it either.
  for (const AssociatedItem& orphan : orphans)
    items.push_back(
        {{SmartCleanCategory::orphanedResidue, SizedPath{orphan.url(), orphan.size()}}, orphan.listedItem()});
  return items;
}

SmartCleanSummary summarize(const std::vector<JunkGroup>& junkGroups, const std::vector<AssociatedItem>& orphans) {
  std::vector<SmartCleanPath> paths;
  for (CountedItem& counted : countedItems(junkGroups, orphans)) paths.push_back(std::move(counted.path));
  return SmartCleanSummary::fromPaths(paths);
}

// Sizes are those of the scan, not measured again: a folder that was only partly emptied still
// counts in full. An item in any state other than present is left out.
SmartCleanSummary summarizeStanding(const std::vector<CountedItem>& items, const platform::FileManager& files) {
  std::vector<SmartCleanPath> paths;
  for (const CountedItem& counted : items)
    if (files.itemState(counted.item) == platform::ItemState::present) paths.push_back(counted.path);
  return SmartCleanSummary::fromPaths(paths);
}

// Orphaned junk gets no category here because residue enters the totals through the separate list
// of orphans.
std::optional<SmartCleanCategory> category(JunkType type) {
  switch (type) {
    case JunkType::xcode:
      return SmartCleanCategory::developerJunk;
    case JunkType::userCaches:
      return SmartCleanCategory::appCaches;
    case JunkType::logs:
      return SmartCleanCategory::logs;
    case JunkType::trash:
      return SmartCleanCategory::trash;
    case JunkType::nodeModules:
    case JunkType::orphaned:
      return std::nullopt;
  }
  return std::nullopt;
}

// Inverse of category() for the four junk types that have one. Residue has no junk type because
// cleanAll removes it through the app scanner.
std::optional<JunkType> junkType(SmartCleanCategory category) {
  switch (category) {
    case SmartCleanCategory::developerJunk: return JunkType::xcode;
    case SmartCleanCategory::appCaches: return JunkType::userCaches;
    case SmartCleanCategory::logs: return JunkType::logs;
    case SmartCleanCategory::trash: return JunkType::trash;
    case SmartCleanCategory::orphanedResidue: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace smart_care

SmartCleanEngine::SmartCleanEngine(JunkScanner* junkScanner, AppScanner* appScanner, SystemMonitor* systemMonitor,
                                   Environment env)
    : junkScanner_(junkScanner), appScanner_(appScanner), systemMonitor_(systemMonitor), env_(std::move(env)) {
  // Queued, so that a scanner's whole publishing step has run before the flags are read.
  if (junkScanner_) {
    connect(junkScanner_, &JunkScanner::isScanningChanged, this, &SmartCleanEngine::checkScanFinished,
            Qt::QueuedConnection);
    // Not queued, unlike the scan checks: the totals follow a change of selection without waiting
    // for the event loop.
    connect(junkScanner_, &JunkScanner::junkGroupsChanged, this, &SmartCleanEngine::followJunkSelection);
    connect(junkScanner_, &JunkScanner::isScanningChanged, this, &SmartCleanEngine::cleanBlockChanged);
    connect(junkScanner_, &JunkScanner::isCleaningChanged, this, &SmartCleanEngine::cleanBlockChanged);
  }
  if (appScanner_) {
    connect(appScanner_, &AppScanner::isScanningChanged, this, &SmartCleanEngine::checkScanFinished,
            Qt::QueuedConnection);
    connect(appScanner_, &AppScanner::isScanningChanged, this, &SmartCleanEngine::cleanBlockChanged);
  }
  // cleanBlock() reads these two flags as well as the scanners', so each change is passed on. The
  // signal may come with the answer unchanged, as when an app scan ends during a junk clean.
  connect(this, &SmartCleanEngine::isScanningChanged, this, &SmartCleanEngine::cleanBlockChanged);
  connect(this, &SmartCleanEngine::isCleaningChanged, this, &SmartCleanEngine::cleanBlockChanged);
}

// The order decides which reason is named: the engine's own clean and scan also occupy the
// scanners, so its flags are tested before the matching flags of the scanners.
smart_care::CleanBlock SmartCleanEngine::cleanBlock() const {
  using smart_care::CleanBlock;
  // A clean during a scan (its own, or a page's rescan of a scanner it cleans through) would let the
  // scan publish totals of files the clean removes.
  if (isCleaning_) return CleanBlock::smartClean;
  if (junkScanner_ && junkScanner_->isCleaning()) return CleanBlock::junkClean;
  if (isScanning_) return CleanBlock::smartScan;
  if (junkScanner_ && junkScanner_->isScanning()) return CleanBlock::junkScan;
  if (appScanner_ && appScanner_->isScanning()) return CleanBlock::appScan;
  return CleanBlock::none;
}

SmartCleanEngine::~SmartCleanEngine() {
  {
    // Set under the mutex, so that the worker cannot find cancelled_ false and then fall asleep
    // after the notification has already gone out.
    std::lock_guard lock(pauseMutex_);
    cancelled_ = true;
  }
  pauseWake_.notify_all();
  if (!cleanWorker_.joinable()) return;
  // The junk clean copies its groups through a blocking call onto this thread; serve it while
  // waiting, or the two threads would wait on each other.
  while (!cleanWorkerDone_) {
    // Delivers only queued calls aimed at the junk scanner. A finishClean already posted to this
    // engine is not run while the engine is being destroyed.
    if (junkScanner_) QCoreApplication::sendPostedEvents(junkScanner_, QEvent::MetaCall);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Needed even when the worker has long finished: destroying a std::thread that is still joinable
  // ends the program.
  cleanWorker_.join();
  // The claim is still held when finishClean never ran; after it has run the flag is false, so the
  // claim is not given back twice.
  if (holdsJunkClean_ && junkScanner_) junkScanner_->endClean();
}

std::set<SmartCleanCategory> SmartCleanEngine::allCategories() {
  const auto& cases = smart_clean_category::allCases();
  return {cases.begin(), cases.end()};
}

// Adds the junk scanner's present selection to the orphans of the last Smart Scan. The scores are
// left as they were; only the summary moves.
void SmartCleanEngine::followJunkSelection() {
  if (!summaryFollowsJunk_ || isScanning_ || isCleaning_ || !junkScanner_) return;
  setSummary(smart_care::summarize(junkScanner_->junkGroups(), scannedOrphans_));
}

void SmartCleanEngine::runSmartScan() {
  if (isScanning_ || isCleaning_) return;
  setIsScanning(true);
  setStatusMessage(QStringLiteral("Analyzing system health, developer caches, and orphaned residues..."));
  // Both flags are read before scan() and scanApps() are called, since a scan started below would
  // otherwise look like one already under way and be run a second time.
  rescanJunk_ = junkScanner_ && junkScanner_->isScanning();
  rescanApps_ = appScanner_ && appScanner_->isScanning();
  if (junkScanner_) junkScanner_->scan();
  if (appScanner_) appScanner_->scanApps();
  waitingForScanners_ = true;
  minimumScanTimeElapsed_ = false;
  // With this as context object, the callback is dropped if the engine is destroyed before the
  // time is up.
  QTimer::singleShot(minimumScanMs_, this, [this] {
    minimumScanTimeElapsed_ = true;
    checkScanFinished();
  });
}

// Runs on each change of a scanner's flag and once from the timer, and does nothing until all
// conditions hold. If both scanners end after 300 ms, those calls return early and the timer's
// call at 1200 ms finishes the scan.
void SmartCleanEngine::checkScanFinished() {
  if (!waitingForScanners_) return;
  if (rescanJunk_ && !junkScanner_->isScanning()) {
    rescanJunk_ = false;
    junkScanner_->scan();
  }
  if (rescanApps_ && !appScanner_->isScanning()) {
    rescanApps_ = false;
    appScanner_->scanApps();
  }
  if (!minimumScanTimeElapsed_ || rescanJunk_ || rescanApps_) return;
  // Also holds the Smart Scan back while a rescan started just above is running; the end of that
  // rescan calls this method again.
  if ((junkScanner_ && junkScanner_->isScanning()) || (appScanner_ && appScanner_->isScanning())) return;
  // Cleared first, so that queued notifications still to come return at the top instead of
  // finishing the same scan twice.
  waitingForScanners_ = false;
  finishScan();
}

void SmartCleanEngine::finishScan() {
  // Kept, so that later selection changes and the count taken by cleanAll use the same orphans as
  // this summary.
  scannedOrphans_ = appScanner_ ? appScanner_->orphanedLeftovers() : std::vector<AssociatedItem>{};
  const SmartCleanSummary summary =
      smart_care::summarize(junkScanner_ ? junkScanner_->junkGroups() : std::vector<JunkGroup>{}, scannedOrphans_);
  const SystemOverview overview = systemMonitor_ ? systemMonitor_->overview() : SystemOverview();
  const int clutter = smart_care::clutterScore(summary.totalReclaimableBytes());
  const int disk = smart_care::diskScore(overview.disk.effectiveAvailableBytes(), false);
  const int memory = smart_care::memoryScore(overview.memory.usagePercent());

  // Both flags change before setSummary, because summaryChanged is also the signal that announces
  // summaryIsCleanResult().
  summaryFollowsJunk_ = true;
  summaryIsCleanResult_ = false;
  setSummary(summary);
  setClutterScore(clutter);
  setDiskScore(disk);
  setMemoryScore(memory);
  setHealthScore(smart_care::healthScoreAfterScan(clutter, disk, memory));
  // Comes after the summary and the scores, so that a handler of isScanningChanged finds the new
  // results in place.
  setIsScanning(false);
  setHasScannedInitial(true);
  setStatusMessage(summary.totalReclaimableBytes() > 0
                       ? QStringLiteral("Smart Scan completed: ") + summary.formattedTotal() +
                             QStringLiteral(" can be reclaimed")
                       : QStringLiteral("Smart Scan completed: Your computer is running lean and optimized"));
}

void SmartCleanEngine::cleanAll(const std::set<SmartCleanCategory>& categories) {
  if (cleanBlock() != smart_care::CleanBlock::none) return;
  if (junkScanner_) {
    // A refused claim returns before any state has changed. The claim is taken even when only
    // residue is chosen, and is held until finishClean or the destructor.
    if (!junkScanner_->beginClean()) return;
    holdsJunkClean_ = true;
  }
  summaryFollowsJunk_ = false;
  setIsCleaning(true);
  setStatusMessage(QStringLiteral("Safely purging selected caches and residues to the Trash..."));

  std::set<JunkType> junkTypes;
  for (SmartCleanCategory category : categories) {
    // Residue adds nothing here: for logs and orphanedResidue the set holds only JunkType::logs,
    // and the orphans are gathered below.
    if (auto type = smart_care::junkType(category)) junkTypes.insert(*type);
  }
  std::vector<AssociatedItem> orphans;
  if (appScanner_ && categories.contains(SmartCleanCategory::orphanedResidue)) orphans = appScanner_->orphanedLeftovers();
  // Null tells the worker to skip the junk step. Raw pointers suffice because the scanners must
  // outlive the engine, whose destructor waits for the worker.
  JunkScanner* junk = junkTypes.empty() ? nullptr : junkScanner_.data();
  AppScanner* apps = appScanner_.data();
  // What the summary counts, looked for again once the removals are done.
  std::vector<smart_care::CountedItem> counted =
      smart_care::countedItems(junkScanner_ ? junkScanner_->junkGroups() : std::vector<JunkGroup>{}, scannedOrphans_);

  if (cleanWorker_.joinable()) cleanWorker_.join();  // the previous clean has posted its result
  // Reset before the thread starts, or the destructor could read the true left by the previous
  // clean and stop serving the junk scanner's calls.
  cleanWorkerDone_ = false;
  cleanWorker_ = std::thread([this, junk, apps, categories, junkTypes = std::move(junkTypes),
                              orphans = std::move(orphans), counted = std::move(counted)] {
    platform::setCurrentThreadName(QStringLiteral("com.quivane.smartclean"));
    // What went away, each byte once: an orphan that is also a junk item, or holds one, is not
    // counted twice.
    std::vector<SizedPath> removed;
    int removedForGood = 0;
    if (junk && !cancelled_) junk->cleanSelected(junkTypes, &removed, &removedForGood);
    for (const AssociatedItem& orphan : orphans) {
      // Cancelling takes effect between orphans; a removal already begun runs to its end.
      if (cancelled_) break;
      // An orphan that had vanished already frees nothing, though it leaves the list.
      const bool existed = env_.files().itemState(orphan.listedItem()) == platform::ItemState::present;
      // trashOrphan is called first so that a vanished orphan is still handled, while existed,
      // read before the removal, decides only whether its bytes count.
      if (apps->trashOrphan(orphan) && existed) removed.push_back({orphan.url(), orphan.size()});
    }
    const int64_t freed = sized_path::distinctBytes(removed);
    const SmartCleanSummary left = smart_care::summarizeStanding(counted, env_.files());
    // left spans every counted category, tookAll only the chosen ones. After cleaning just the
    // logs, remaining caches stay in left, yet tookAll is true once no logs are left.
    const bool tookAll = left.reclaimableBytes(categories) == 0;
    pauseUnlessCancelled();
    if (!cancelled_) {
      platform::postToMain(
          this, [this, freed, removedForGood, left, tookAll] { finishClean(freed, removedForGood, left, tookAll); });
    }
    // Must stay the last statement: once it is true the destructor stops serving the junk
    // scanner's calls and goes on to join.
    cleanWorkerDone_ = true;
  });
}

void SmartCleanEngine::pauseUnlessCancelled() {
  std::unique_lock lock(pauseMutex_);
  // The predicate ends the wait at once when cancelled_ is already set, and sends a spurious
  // wake-up back to waiting.
  pauseWake_.wait_for(lock, std::chrono::milliseconds(cleanPauseMs_.load()), [this] { return cancelled_.load(); });
}

void SmartCleanEngine::finishClean(int64_t freed, int removedForGood, const SmartCleanSummary& left, bool tookAll) {
  // Takes the monitor's latest sample and asks for no new one, so the freed space shows in the
  // disk score only if a sample was taken since.
  const SystemOverview overview = systemMonitor_ ? systemMonitor_->overview() : SystemOverview();
  const int disk = smart_care::diskScore(overview.disk.effectiveAvailableBytes(), true);
  const int memory = smart_care::memoryScore(overview.memory.usagePercent());

  // The claim is given back before setIsCleaning(false), so that a handler of that change which
  // asks cleanBlock() no longer meets it.
  if (holdsJunkClean_ && junkScanner_) junkScanner_->endClean();
  holdsJunkClean_ = false;
  setCleanedBytesLastRun(freed);
  setRemovedForGoodLastRun(removedForGood);
  setHasCompletedClean(true);
  setIsCleaning(false);
  summaryIsCleanResult_ = true;
  setSummary(left);
  // Junk left behind is clutter still; the clean's floor holds only when it took all it was asked.
  const int clutter = smart_care::clutterScore(left.totalReclaimableBytes());
  setClutterScore(clutter);
  setDiskScore(disk);
  setMemoryScore(memory);
  // With disk 14 and memory 12, a full clean gives 86, raised to 95. If 5 GiB are left and
  // something chosen remains, clutter 32 makes it 32 + 14 + 12 = 58.
  setHealthScore(tookAll ? smart_care::healthScoreAfterClean(disk, memory)
                         : smart_care::healthScoreAfterScan(clutter, disk, memory));
  const QString note = JunkScanner::removedForGoodText(removedForGood);
  setStatusMessage(QStringLiteral("Clean complete! Reclaimed ") + platform::formatFileBytes(freed) +
                   (note.isEmpty() ? QString() : QStringLiteral(". ") + note));
}

// This and the setters below are called on the main thread; the worker passes its figures to
// finishClean instead.
void SmartCleanEngine::setSummary(const SmartCleanSummary& v) {
  publish(this, summary_, v, &SmartCleanEngine::summaryChanged);
}

void SmartCleanEngine::setHealthScore(int v) { publish(this, healthScore_, v, &SmartCleanEngine::healthScoreChanged); }
void SmartCleanEngine::setClutterScore(int v) {
  publish(this, clutterScore_, v, &SmartCleanEngine::clutterScoreChanged);
}
void SmartCleanEngine::setDiskScore(int v) { publish(this, diskScore_, v, &SmartCleanEngine::diskScoreChanged); }
void SmartCleanEngine::setMemoryScore(int v) { publish(this, memoryScore_, v, &SmartCleanEngine::memoryScoreChanged); }
void SmartCleanEngine::setIsScanning(bool v) { publish(this, isScanning_, v, &SmartCleanEngine::isScanningChanged); }
void SmartCleanEngine::setIsCleaning(bool v) { publish(this, isCleaning_, v, &SmartCleanEngine::isCleaningChanged); }
void SmartCleanEngine::setStatusMessage(const QString& v) {
  publish(this, statusMessage_, v, &SmartCleanEngine::statusMessageChanged);
}
void SmartCleanEngine::setCleanedBytesLastRun(int64_t v) {
  publish(this, cleanedBytesLastRun_, v, &SmartCleanEngine::cleanedBytesLastRunChanged);
}
void SmartCleanEngine::setRemovedForGoodLastRun(int v) {
  publish(this, removedForGoodLastRun_, v, &SmartCleanEngine::removedForGoodLastRunChanged);
}
// Called only with true, so the property stays set through later scans; the figures of the last
// clean are likewise kept until the next one ends.
void SmartCleanEngine::setHasCompletedClean(bool v) {
  publish(this, hasCompletedClean_, v, &SmartCleanEngine::hasCompletedCleanChanged);
}
void SmartCleanEngine::setHasScannedInitial(bool v) {
  publish(this, hasScannedInitial_, v, &SmartCleanEngine::hasScannedInitialChanged);
}
