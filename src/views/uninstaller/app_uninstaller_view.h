#pragma once

#include "widgets/buttons.h"
#include "widgets/page.h"
#include "widgets/panels.h"
#include "widgets/pickers.h"

#include <QString>
#include <optional>

class AppScanner;
class InstalledAppsTab;
class OrphanedResiduesTab;
class QBoxLayout;
class QStackedWidget;
class ThemeManager;
class UninstallerState;

namespace ui {
class Panel;
}

// The "App Uninstaller" page: the header with the tab picker and the scan button over the
// installed apps tab or the orphaned residues tab. It starts a scan when it appears with no
// applications and no scan running, and moves the selected application with its ticked leftovers to
// the Trash once the user has confirmed it.
class AppUninstallerView : public ui::Page {
  Q_OBJECT
 public:
  AppUninstallerView(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

  UninstallerState* state() const { return state_; }
  int selectedTab() const { return selectedTab_; }
  const std::optional<QString>& uninstallResult() const { return uninstallResult_; }
  ui::SegmentedPicker* tabPicker() const { return picker_; }
  ui::SpinningSymbolButton* scanButton() const { return scanButton_; }
  InstalledAppsTab* installedAppsTab() const { return installed_; }
  OrphanedResiduesTab* orphanedResiduesTab() const { return orphans_; }

  // The confirmation alert, then (when confirmed) the uninstall action and the result alert.
  void confirmUninstall();

 protected:
  void appeared() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void uninstallSelected();
  void refreshHeader();
  void applyTheme();

  AppScanner* appScanner_;
  ThemeManager* themeManager_;
  UninstallerState* state_;
  int selectedTab_ = 0;
  bool showingUninstallConfirm_ = false;
  std::optional<QString> uninstallResult_;

  QWidget* header_;
  QBoxLayout* headerRow_;  // the titles beside the controls, or over them where the row is narrow
  ui::PageTitles* titles_;
  QWidget* controls_;
  ui::SegmentedPicker* picker_;
  ui::SpinningSymbolButton* scanButton_;
  QStackedWidget* tabs_;
  InstalledAppsTab* installed_;
  OrphanedResiduesTab* orphans_;
};
