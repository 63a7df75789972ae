#pragma once

#include "engines/environment.h"
#include "model/duplicate_records.h"
#include "platform/path.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class SerialQueue;
}

// The duplicate finder's engine. Walks folders, clusters files of at least 1 MiB by exact size,
// filters each cluster by a SHA-256 digest of three 64 KiB samples, confirms every candidate set by
// a full comparison of contents and publishes the sets of identical files. Scans and trashing run
// one at a time, in the order requested, on one private serial queue; results are published on the
// main thread.
class DuplicateScanner : public QObject {
  Q_OBJECT
 public:
  // Receives the files moved, the bytes moved and the files that could not be moved.
  using TrashCompletion = std::function<void(int moved, int64_t movedBytes, int failed)>;

  static constexpr int64_t kMinimumFileSize = 1'048'576;

  explicit DuplicateScanner(Environment env = Environment::system());
  ~DuplicateScanner() override;

  const std::vector<DuplicateGroup>& duplicateGroups() const { return duplicateGroups_; }
  void setDuplicateGroups(std::vector<DuplicateGroup> groups);
  // In-place change of the published groups (selection, order of a group's files); one notice.
  void modifyDuplicateGroups(const std::function<void(std::vector<DuplicateGroup>&)>& change);
  bool isScanning() const { return isScanning_; }
  const QString& statusMessage() const { return statusMessage_; }

  // Main thread. nullopt searches the standard Downloads, Documents, Desktop, Movies (Videos) and
  // Pictures folders. Ignored while a scan runs.
  void scan(std::optional<std::vector<platform::Path>> targetDirectories = std::nullopt);
  // Main thread. Moves every selected copy to the Trash, each reached as the scan listed it. A set's
  // copies move only while one of its unselected copies is still where the scan found it, unchanged
  // in size and date, and every selected copy still there holds that copy's bytes (compared right
  // before the moves); otherwise all of them stay and count as failed. The completion runs on the
  // main thread.
  void trashSelected(TrashCompletion completion = {});
  // True from a trash request until its remaining groups are published (just before its
  // completion runs).
  bool isTrashPending() const { return pendingTrashes_ > 0; }

  // The duplicate finder's move to the Trash with its fallbacks; true when nothing stands at the
  // path any more. Synchronous. *toHiddenTrash, when given, tells whether the file went into the
  // home folder's hidden .Trash.
  static bool safeMoveToTrash(const platform::ListedItem& item, const Environment& env = Environment::system(),
                              bool* toHiddenTrash = nullptr);
  // Of the files the last finished trash request moved, those that went into the hidden .Trash.
  int lastHiddenTrashCount() const { return lastHiddenTrashCount_; }

  // Files whose sampled digest was computed by the last finished scan.
  int64_t lastCandidateCount() const { return lastCandidateCount_; }

 signals:
  void duplicateGroupsChanged();
  void isScanningChanged();
  void statusMessageChanged();
  void isTrashPendingChanged();

 private:
  void setScanning(bool scanning);
  void setStatusMessage(const QString& message);
  void runScan(const std::optional<std::vector<platform::Path>>& targetDirectories);
  void runTrash(const TrashCompletion& completion);
  std::optional<std::vector<DuplicateGroup>> groupsFromMainThread();

  Environment env_;
  std::vector<DuplicateGroup> duplicateGroups_;
  bool isScanning_ = false;
  QString statusMessage_;
  int lastHiddenTrashCount_ = 0;
  int64_t lastCandidateCount_ = 0;
  int pendingTrashes_ = 0;
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<platform::SerialQueue> queue_;  // last: joined first
};

// The search's steps, for the engine and its tests.
namespace duplicate_search {

// SHA-256 over up to 65,536 bytes at offset 0, then at L / 2 when the length L exceeds 262,144, then
// at L - 65,536 when L exceeds 131,072; 64 lowercase hex digits. nullopt when the file cannot be
// opened.
std::optional<std::string> sampledDigest(const platform::Path& path);

// Splits files that are expected to hold `size` bytes into sets of byte-identical files, comparing
// them block by block and dropping each file at its first difference. Sets of one are left out; each
// set lists indices into `files` in ascending order, sets ordered by their first index. A file that
// cannot be read, or whose length is not `size`, joins no set. Returns early (empty) when cancelled.
std::vector<std::vector<size_t>> partitionIdentical(const std::vector<platform::Path>& files, int64_t size,
                                                    const std::atomic<bool>* cancelled = nullptr);

// Result of one search.
struct SearchResult {
  std::vector<DuplicateGroup> groups;  // largest wasted size first
  int candidateClusters = 0;           // same-size clusters of two or more distinct files
  int64_t candidateFiles = 0;          // files whose sampled digest was computed
};

// The whole search on the calling thread: walk, size clusters (two paths of one file count once),
// sampled digests (of the files whose first bytes another file of their cluster shares; no other
// file can share their digest), confirmation, dating and selection. `onClustered` runs once with the cluster
// count before any file is read.
SearchResult search(const std::vector<platform::Path>& roots, const Environment& env,
                    const std::atomic<bool>* cancelled = nullptr,
                    const std::function<void(int clusters)>& onClustered = {});

}  // namespace duplicate_search
