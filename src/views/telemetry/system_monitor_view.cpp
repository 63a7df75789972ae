#include "views/telemetry/system_monitor_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "engines/system_monitor.h"

SystemMonitorView::SystemMonitorView(SystemMonitor* systemMonitor, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), systemMonitor_(systemMonitor), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Live Telemetry"));
}

void SystemMonitorView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (systemMonitor_) systemMonitor_->stopMonitoring();
}

void SystemMonitorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (systemMonitor_) systemMonitor_->startMonitoring();
}
