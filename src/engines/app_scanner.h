#pragma once

#include "engines/environment.h"
#include "model/app_records.h"
#include "platform/path.h"
#include "platform/queues.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Finds the applications at the top level of the application folders, their leftovers below the
// home Library and the orphaned residue of removed applications; moves an application with its
// selected leftovers, or single orphans, to the Trash. Scans run on a private serial queue; the
// published properties are written on the main thread only.
class AppScanner : public QObject {
  Q_OBJECT

 public:
  struct UninstallResult {
    bool success = false;
    std::optional<QString> error;
    // Selected leftovers that stayed in place although the bundle was moved.
    int unmovedLeftoverCount = 0;
    // Items (the bundle among them) that went into the home folder's hidden .Trash.
    int hiddenTrashCount = 0;
  };

  explicit AppScanner(Environment env = Environment::system(), QObject* parent = nullptr);
  ~AppScanner() override;

  // Largest totalSize first.
  const std::vector<AppInfoPtr>& installedApps() const { return installedApps_; }
  // Largest size first.
  const std::vector<AssociatedItem>& orphanedLeftovers() const { return orphanedLeftovers_; }
  bool isScanning() const { return isScanning_; }
  const QString& statusMessage() const { return statusMessage_; }

  // Main thread. Starts a scan unless one runs; results arrive later on the main thread.
  void scanApps();
  // Synchronous, on the caller's thread; the list change is posted to the main thread.
  UninstallResult uninstall(const AppInfoPtr& app, bool deleteAssociated = true);
  // Synchronous, on the caller's thread; true when the item left its place.
  bool trashOrphan(const AssociatedItem& item);

  // Size of a file or folder tree; 0 for a missing path. Called on the scan queue.
  virtual int64_t calculateSize(const platform::Path& url) const;

  // The uninstaller's move to the Trash with its fallbacks; true when the item is gone.
  // *toHiddenTrash, when given, tells whether it went into the home folder's hidden .Trash.
  static bool safeMoveToTrash(const platform::ListedItem& item, const Environment& env = Environment::system(),
                              bool* toHiddenTrash = nullptr);

  // Entries of the residue folders whose lower-cased name holds one of these are never orphans.
  static const std::set<std::string>& systemFolderKeywords();

 signals:
  void installedAppsChanged();
  void orphanedLeftoversChanged();
  void isScanningChanged();
  void statusMessageChanged();

 private:
  struct ScanResult {
    std::vector<AppInfoPtr> apps;
    std::vector<AssociatedItem> orphans;
  };

  ScanResult runScan() const;
  std::vector<AssociatedItem> findAssociatedFiles(const std::string& name, const std::string& bundleId) const;
  std::vector<AssociatedItem> scanForOrphanedResidue(const std::set<std::string>& knownBundleIDs,
                                                     const std::set<std::string>& knownAppNames) const;
  void publish(ScanResult result);
  void setIsScanning(bool value);
  void setStatusMessage(const QString& value);

  Environment env_;
  std::vector<AppInfoPtr> installedApps_;
  std::vector<AssociatedItem> orphanedLeftovers_;
  std::vector<platform::Path> removedDuringScan_;  // left out of what the scan in flight publishes
  bool isScanning_ = false;
  QString statusMessage_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<platform::SerialQueue> queue_;
};
