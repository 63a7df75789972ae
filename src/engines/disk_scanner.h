#pragma once

#include "engines/environment.h"
#include "model/file_item.h"
#include "platform/path.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {
class SerialQueue;
class WorkQueue;
}  // namespace platform

// Turns one folder into a size-annotated tree of FileItem nodes off the main thread. Subfolders of
// the target are listed in parallel; folders deeper than the depth limit become collapsed leaves.
// Published properties are written on the main thread only; scan() and cancel() are called there.
class DiskScanner : public QObject {
  Q_OBJECT

 public:
  explicit DiskScanner(Environment env = Environment::system());
  ~DiskScanner() override;  // cancels the run and joins the workers

  bool isScanning() const { return isScanning_; }
  const QString& progressText() const { return progressText_; }
  const QString& currentPath() const { return currentPath_; }
  int64_t scannedCount() const { return scannedCount_; }
  int64_t scannedBytes() const { return scannedBytes_; }
  // Entries the last finished scan met in its listings: every file, folder and link below the
  // target, hidden ones aside. Set with rootItem.
  int64_t listedCount() const { return listedCount_; }
  // Root of the last finished scan; kept while a new scan runs.
  const FileItemPtr& rootItem() const { return rootItem_; }

  // Starts a scan of the folder unless one runs; returns at once. The folder is made absolute and
  // resolved (links and dot segments followed) before anything else, so the tree names it so.
  void scan(const platform::Path& directory, int maxDepth = 4);
  // Asks the current run to stop; its partial tree still arrives in rootItem.
  void cancel();

  // The readability test shared by the engines and the shell: the path exists and, being a folder,
  // can be opened for listing, or, being anything else, can be read. Any thread.
  static bool isPathAccessibleAndReadable(const platform::Path& path);
  static bool isPathAccessibleAndReadable(const platform::Path& path, const platform::FileManager& files);

 signals:
  void isScanningChanged();
  void progressTextChanged();
  void currentPathChanged();
  void scannedCountChanged();
  void scannedBytesChanged();
  void rootItemChanged();

 private:
  class Run;

  void setIsScanning(bool value);
  void setProgressText(const QString& value);
  void setCurrentPath(const QString& value);
  void setScannedCount(int64_t value);
  void setScannedBytes(int64_t value);
  void setRootItem(FileItemPtr value);
  // Marks the current run as superseded; its posts are dropped from now on.
  void retireRun();
  bool isCurrent(const std::shared_ptr<Run>& run) const { return run == run_; }

  Environment env_;
  bool isScanning_ = false;
  QString progressText_;
  QString currentPath_;
  int64_t scannedCount_ = 0;
  int64_t scannedBytes_ = 0;
  int64_t listedCount_ = 0;
  FileItemPtr rootItem_;

  std::unique_ptr<platform::WorkQueue> concurrentQueue_;  // outlives the coordinator
  std::unique_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<Run> run_;  // main thread only
};
