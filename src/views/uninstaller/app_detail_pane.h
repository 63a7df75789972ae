#pragma once

#include "model/app_records.h"

#include <QString>
#include <QWidget>
#include <functional>

class ThemeManager;

namespace ui {
class MirrorCheckBox;
class PillButton;
}  // namespace ui

// The selected application: a header card (icon, name, version, identifier, bundle path, total
// footprint), the bundle row and one row per leftover with a check box that writes the leftover's
// selection into the record, and the action bar. It moves nothing itself: the uninstall button calls
// `onUninstall`.
class AppDetailPane : public QWidget {
  Q_OBJECT
 public:
  AppDetailPane(AppInfoPtr app, ThemeManager* themeManager, std::function<void()> onUninstall,
                QWidget* parent = nullptr);

  const AppInfoPtr& app() const { return app_; }
  // Leftover check boxes, in the record's order.
  const std::vector<ui::MirrorCheckBox*>& leftoverChecks() const { return checks_; }

  // Flips the selection of leftover `position` in the record; a position outside the list changes
  // nothing.
  void toggleLeftover(size_t position);

 private:
  void build();

  AppInfoPtr app_;
  ThemeManager* themeManager_;
  std::function<void()> onUninstall_;
  std::vector<ui::MirrorCheckBox*> checks_;
};
