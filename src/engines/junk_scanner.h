#pragma once

#include "engines/environment.h"
#include "model/junk_records.h"
#include "model/sized_path.h"
#include "platform/path.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace platform {
class SerialQueue;
}

// Finds junk in five places of the home folder (developer caches, node_modules of projects, user
// caches, logs, the freedesktop home Trash), publishes it as groups, keeps the selection and cleans on request.
// Published properties are written on the main thread only. Scans run on a private serial queue.
class JunkScanner : public QObject {
  Q_OBJECT

 public:
  struct DeveloperCacheLocation {
    QString title;
    const char* relativePath;  // below the home folder
    QString detail;
  };
  static const std::vector<DeveloperCacheLocation>& developerCacheLocations();

  explicit JunkScanner(Environment env = Environment::system());
  ~JunkScanner() override;

  const std::vector<JunkGroup>& junkGroups() const { return junkGroups_; }
  bool isScanning() const { return isScanning_; }
  const QString& statusMessage() const { return statusMessage_; }
  // True while a clean runs: one of this scanner's own, or one that another engine claimed.
  bool isCleaning() const { return isCleaning_; }

  // Main thread. Claims the one clean for a caller that runs it off the main thread through
  // cleanSelected(); false (and nothing claimed) while a clean runs. endClean() releases it.
  bool beginClean();
  void endClean();

  // Starts a scan unless one runs; returns at once. Called off the main thread, it is submitted to
  // the main queue.
  void scan();

  void toggleItemSelection(const QUuid& groupId, const QUuid& itemId);
  // Selects every item of the group, or deselects them all when all were selected.
  void toggleGroupSelection(const QUuid& groupId);

  // The cleans run on the calling thread and return the bytes freed: the recorded sizes of the
  // selected items that existed just before their removal and are gone after it, each byte once,
  // so a path that two groups list, or one that lies below or above another removed path, counts
  // once, and an item that had vanished beforehand counts nothing. Each ends by starting a scan on
  // the main thread. Called off the main thread, cleanSelected() and cleanAllSelected() first copy
  // junkGroups through a blocking call onto the main thread, so the main thread must not wait for
  // their caller then, and run under the caller's claim (beginClean()). On the main thread they
  // claim the clean themselves and do nothing, returning 0, while another clean runs.
  int64_t clean(const JunkGroup& group);
  // `removedForGood`, when given, is set to the number of items outside the Trash group that the
  // Trash did not take and that were removed for good instead.
  int64_t cleanAllSelected(int* removedForGood = nullptr);
  // As cleanAllSelected(), limited to the groups whose type is in types; the items it removed are
  // added to `removed` when one is given.
  int64_t cleanSelected(const std::set<JunkType>& types, std::vector<SizedPath>* removed = nullptr,
                        int* removedForGood = nullptr);

  // The result's note on such items: "1 item could not be moved to the Trash and was removed for
  // good.", "N items could not ... and were removed for good."; empty for none.
  static QString removedForGoodText(int count);

 signals:
  void junkGroupsChanged();
  void isScanningChanged();
  void statusMessageChanged();
  void isCleaningChanged();

 private:
  void setJunkGroups(std::vector<JunkGroup> groups);
  void setIsScanning(bool value);
  void setStatusMessage(const QString& value);
  void setIsCleaning(bool value);
  void finishScan(std::vector<JunkGroup> groups);
  std::vector<SizedPath> removeSelectedItems(const std::vector<JunkGroup>& groups, const std::set<JunkType>& types,
                                             int* removedForGood) const;

  std::vector<JunkItem> scanXcodeJunk() const;
  std::vector<JunkItem> scanNodeModules() const;
  std::vector<JunkItem> scanUserCaches() const;
  std::vector<JunkItem> scanLogs() const;
  std::vector<JunkItem> scanTrash() const;
  int64_t calculateSize(const platform::Path& url) const;

  void removeTrashInfo(const platform::Path& item) const;
  static bool deleteItemSafely(const platform::ListedItem& item, bool isTrashGroup, const Environment& env,
                               bool* removedForGood);

  Environment env_;
  std::vector<JunkGroup> junkGroups_;
  bool isScanning_ = false;
  QString statusMessage_;
  bool isCleaning_ = false;
  std::atomic<bool> stopped_{false};  // set by the destructor; the pass in flight stops
  std::unique_ptr<platform::SerialQueue> queue_;
};
