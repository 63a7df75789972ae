#pragma once

#include "engines/environment.h"
#include "model/app_records.h"
#include "model/junk_records.h"
#include "model/smart_clean_summary.h"
#include "platform/file_manager.h"
#include "platform/path.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class AppScanner;
class JunkScanner;
class SystemMonitor;

// The score tables and the summary rule of a Smart Care run, as pure functions.
namespace smart_care {

// Clutter from the reclaimable junk total: 60, 52, 44, 32, 20 or 10.
int clutterScore(int64_t reclaimableBytes);
// Disk from the effective available space: 25, 20, 14 or 6 after a scan; never 6 after a clean.
int diskScore(int64_t effectiveAvailableBytes, bool afterClean);
// Memory from the usage percentage: 15, 12 or 8.
int memoryScore(double usagePercent);
// clutter + disk + memory, at least 25.
int healthScoreAfterScan(int clutter, int disk, int memory);
// 60 + disk + memory, at least 95.
int healthScoreAfterClean(int disk, int memory);

// A path that a summary counts, with the item on disk that it names.
struct CountedItem {
  SmartCleanPath path;
  platform::ListedItem item;
};
// The selected junk items of the counted types (what a clean takes) and every orphan.
std::vector<CountedItem> countedItems(const std::vector<JunkGroup>& junkGroups,
                                      const std::vector<AssociatedItem>& orphans);
// Junk totals by type of the selected items and every orphan's size, with the paths that two of
// them share counted once in the totals; node_modules junk counts nowhere.
SmartCleanSummary summarize(const std::vector<JunkGroup>& junkGroups, const std::vector<AssociatedItem>& orphans);
// The summary of the counted items that still stand on disk.
SmartCleanSummary summarizeStanding(const std::vector<CountedItem>& items, const platform::FileManager& files);

// Why a clean cannot start: one runs here (smartClean) or on the junk page (junkClean), or a
// scan runs: a Smart Scan, or a scanner's own for its page.
enum class CleanBlock { none, smartClean, junkClean, smartScan, junkScan, appScan };

// The junk type that a manifest category cleans; none for orphaned residue.
std::optional<JunkType> junkType(SmartCleanCategory category);
// The category whose total a junk type adds to; none for node_modules and orphaned junk.
std::optional<SmartCleanCategory> category(JunkType type);

}  // namespace smart_care

// The one-click health check and clean-up. Drives the junk and app scanners and reads the system
// monitor, none of which it owns; they must outlive it. Published properties are written on the main
// thread; the clean's removals run on a worker thread.
class SmartCleanEngine : public QObject {
  Q_OBJECT

 public:
  // The shortest Smart Scan and the pause at the end of a clean, in milliseconds.
  static constexpr int kMinimumScanMs = 1200;
  static constexpr int kCleanPauseMs = 600;

  SmartCleanEngine(JunkScanner* junkScanner, AppScanner* appScanner, SystemMonitor* systemMonitor,
                   Environment env = Environment::system());
  ~SmartCleanEngine() override;

  // Shorter timings for tests; the defaults are the constants above.
  void setTimings(int minimumScanMs, int cleanPauseMs) {
    minimumScanMs_ = minimumScanMs;
    cleanPauseMs_ = cleanPauseMs;
  }

  const SmartCleanSummary& summary() const { return summary_; }
  int healthScore() const { return healthScore_; }
  int clutterScore() const { return clutterScore_; }
  int diskScore() const { return diskScore_; }
  int memoryScore() const { return memoryScore_; }
  bool isScanning() const { return isScanning_; }
  bool isCleaning() const { return isCleaning_; }
  const QString& statusMessage() const { return statusMessage_; }
  int64_t cleanedBytesLastRun() const { return cleanedBytesLastRun_; }
  // How many junk items of the last clean the Trash did not take, so that they were removed for good.
  int removedForGoodLastRun() const { return removedForGoodLastRun_; }
  bool hasCompletedClean() const { return hasCompletedClean_; }
  // True from the end of a clean, whose summary holds what the clean left, until a Smart Scan
  // publishes its own; changes with summaryChanged.
  bool summaryIsCleanResult() const { return summaryIsCleanResult_; }
  bool hasScannedInitial() const { return hasScannedInitial_; }

  JunkScanner* junkScanner() const { return junkScanner_; }
  AppScanner* appScanner() const { return appScanner_; }
  SystemMonitor* systemMonitor() const { return systemMonitor_; }

  // Main thread. Ignored while a scan or a clean runs.
  void runSmartScan();
  // What keeps a clean from starting now; changes with cleanBlockChanged.
  smart_care::CleanBlock cleanBlock() const;

  // Main thread. Ignored while cleanBlock() is not none; claims the junk scanner's clean until it
  // ends. Cleans the selected junk items of the chosen categories (never
  // node_modules) and, when orphaned residue is chosen, every orphan; reports the bytes that were
  // really freed, and leaves in the summary what is still on disk of what it counted, an item
  // that could not be removed included.
  void cleanAll(const std::set<SmartCleanCategory>& categories = allCategories());

  static std::set<SmartCleanCategory> allCategories();

 signals:
  void summaryChanged();
  void healthScoreChanged();
  void clutterScoreChanged();
  void diskScoreChanged();
  void memoryScoreChanged();
  void isScanningChanged();
  void isCleaningChanged();
  void statusMessageChanged();
  void cleanedBytesLastRunChanged();
  void removedForGoodLastRunChanged();
  void hasCompletedCleanChanged();
  void hasScannedInitialChanged();
  void cleanBlockChanged();

 private:
  void checkScanFinished();
  // Between a scan and the next clean, the junk totals follow the junk scanner's selection.
  void followJunkSelection();
  void finishScan();
  // `left`: what still stands of what the summary counted; `tookAll`: nothing of the chosen
  // categories among it.
  void finishClean(int64_t freed, int removedForGood, const SmartCleanSummary& left, bool tookAll);
  void pauseUnlessCancelled();

  void setSummary(const SmartCleanSummary& value);
  void setHealthScore(int value);
  void setClutterScore(int value);
  void setDiskScore(int value);
  void setMemoryScore(int value);
  void setIsScanning(bool value);
  void setIsCleaning(bool value);
  void setStatusMessage(const QString& value);
  void setCleanedBytesLastRun(int64_t value);
  void setRemovedForGoodLastRun(int value);
  void setHasCompletedClean(bool value);
  void setHasScannedInitial(bool value);

  QPointer<JunkScanner> junkScanner_;
  QPointer<AppScanner> appScanner_;
  QPointer<SystemMonitor> systemMonitor_;
  Environment env_;

  SmartCleanSummary summary_;
  int healthScore_ = 98;
  int clutterScore_ = 60;
  int diskScore_ = 25;
  int memoryScore_ = 15;
  bool isScanning_ = false;
  bool isCleaning_ = false;
  QString statusMessage_ = QStringLiteral("Ready for Smart Scan");
  int64_t cleanedBytesLastRun_ = 0;
  int removedForGoodLastRun_ = 0;
  bool hasCompletedClean_ = false;
  bool hasScannedInitial_ = false;
  bool summaryIsCleanResult_ = false;

  std::vector<AssociatedItem> scannedOrphans_;  // the last Smart Scan's
  bool summaryFollowsJunk_ = false;
  bool holdsJunkClean_ = false;
  bool waitingForScanners_ = false;
  bool minimumScanTimeElapsed_ = false;
  // A scanner that was already scanning when a Smart Scan began (a rescan after a clean) scans
  // again once it ends, so that the Smart Scan reads the disk as it is when it was asked.
  bool rescanJunk_ = false;
  bool rescanApps_ = false;

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> cleanWorkerDone_{true};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::thread cleanWorker_;
  int minimumScanMs_ = kMinimumScanMs;
  std::atomic<int> cleanPauseMs_ = kCleanPauseMs;
};
