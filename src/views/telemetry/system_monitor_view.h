#pragma once

#include <QWidget>

class SystemMonitor;
class ThemeManager;

// The "Live Telemetry" page (not built yet: shows its title only). Runs the monitor while shown.
class SystemMonitorView : public QWidget {
  Q_OBJECT
 public:
  SystemMonitorView(SystemMonitor* systemMonitor, ThemeManager* themeManager, QWidget* parent = nullptr);

 protected:
  // Shown: the monitor runs; removed or hidden: it stops.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  SystemMonitor* systemMonitor_;
  ThemeManager* themeManager_;
};
