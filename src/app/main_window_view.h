#pragma once

#include "app/cloud_storage.h"
#include "app/navigation.h"
#include "app/shell_services.h"
#include "app/storage_state.h"
#include "engines/environment.h"
#include "model/file_item.h"
#include "model/item_selection.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AppScanner;
class DiskScanner;
class DuplicateScanner;
class JunkScanner;
class SidebarView;
class SmartCleanEngine;
class SystemMonitor;
class ThemeManager;
class TopToolbar;
class QSplitter;
class QVBoxLayout;

// The root view of the window: owns the theme manager and every engine for its whole life, holds
// the navigation state, and shows the sidebar beside the toolbar and the selected section's page.
class MainWindowView : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindowView(Environment environment = Environment::system(),
                          ShellServices services = ShellServices::system(), QWidget* parent = nullptr);
  ~MainWindowView() override;

  ThemeManager* themeManager() const { return themeManager_.get(); }
  DiskScanner* diskScanner() const { return diskScanner_.get(); }
  AppScanner* appScanner() const { return appScanner_.get(); }
  JunkScanner* junkScanner() const { return junkScanner_.get(); }
  SystemMonitor* systemMonitor() const { return systemMonitor_.get(); }
  DuplicateScanner* duplicateScanner() const { return duplicateScanner_.get(); }
  // Absent until the first appearance.
  SmartCleanEngine* smartCleanEngine() const { return smartCleanEngine_.get(); }
  const Environment& environment() const { return environment_; }
  const ShellServices& services() const { return services_; }

  NavigationSection selectedSection() const { return selectedSection_; }
  void setSelectedSection(NavigationSection section);
  // The storage section's state; the operations below forward to it.
  StorageState* storageState() const { return storage_; }
  const FileItemPtr& currentViewingItem() const { return storage_->viewedItem(); }
  void setCurrentViewingItem(FileItemPtr item) { storage_->setViewedItem(std::move(item)); }
  ItemSelection* selectedItem() const { return storage_->selection(); }
  const platform::Path& selectedTargetFolder() const { return storage_->targetFolder(); }
  StorageVisualizerMode visualizerMode() const { return storage_->visualizerMode(); }
  void setVisualizerMode(StorageVisualizerMode mode) { storage_->setVisualizerMode(mode); }

  // A scan request: the folder becomes the target, then the disk scanner scans it with depth 4.
  void requestScan(const platform::Path& folder) { storage_->scan(folder); }
  // "Rescan": the current target, unchanged.
  void rescan() { storage_->rescan(); }
  // The cloud folders of the folder menu, read from the file system on each call.
  std::vector<CloudItem> cloudStorageItems() const { return storage_->cloudStorageItems(); }
  // Scans a readable cloud folder; else says that a missing one is not found, or asks for access to
  // one that is refused.
  void requestCloudAccessAndScan(const QString& name, const platform::Path& directory);
  // Shows the folder picker and scans the chosen folder.
  void chooseCustomFolder();
  // Moves the node to the system Trash and, on success, takes it out of the tree.
  void trashFileItem(const FileItemPtr& item) { storage_->trash(item); }

  // Telemetry follows the application state: stopped when inactive, restarted on the telemetry section.
  void handleApplicationStateChanged(Qt::ApplicationState state);

  SidebarView* sidebar() const { return sidebar_; }
  TopToolbar* topToolbar() const { return toolbar_; }
  // The page shown below the toolbar.
  QWidget* sectionPage() const { return page_; }

 signals:
  void selectedTargetFolderChanged();
  void currentViewingItemChanged();
  void visualizerModeChanged();
  void selectedSectionChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void firstAppearance();
  // The prompt for a cloud folder that does not exist; it offers the folder picker instead.
  void showCloudFolderMissing(const QString& name);
  // Replaces the page below the toolbar (the old one is hidden at once, cut off from the engines and
  // deleted later, since the request may come from inside it).
  void rebuildPage();
  QWidget* makePage(NavigationSection section);
  // Ends every connection from the engines, the theme manager and the storage state to the page.
  void detachFromEngines(QWidget* page);

  Environment environment_;
  ShellServices services_;
  // Declared in creation order; the Smart Care engine goes first on tear-down.
  std::unique_ptr<ThemeManager> themeManager_;
  std::unique_ptr<DiskScanner> diskScanner_;
  std::unique_ptr<AppScanner> appScanner_;
  std::unique_ptr<JunkScanner> junkScanner_;
  std::unique_ptr<SystemMonitor> systemMonitor_;
  std::unique_ptr<DuplicateScanner> duplicateScanner_;
  std::unique_ptr<SmartCleanEngine> smartCleanEngine_;

  StorageState* storage_ = nullptr;

  NavigationSection selectedSection_ = NavigationSection::smartClean;

  QSplitter* split_ = nullptr;
  SidebarView* sidebar_ = nullptr;
  QWidget* detail_ = nullptr;
  TopToolbar* toolbar_ = nullptr;
  QVBoxLayout* detailLayout_ = nullptr;
  QPointer<QWidget> page_;
};
