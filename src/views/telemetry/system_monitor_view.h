#pragma once

#include "widgets/page.h"

#include <array>

class CpuHistoryPanel;
class MemoryPanel;
class MetricCard;
class QScrollArea;
class StoragePanel;
class SystemInfoStrip;
class SystemMonitor;
class ThemeManager;

// A static capsule with a green dot and "Live Updating".
class LiveBadge : public QWidget {
  Q_OBJECT
 public:
  explicit LiveBadge(QWidget* parent = nullptr);
  static QString text();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The "Live Telemetry" page: a scrolling dashboard of the monitor's latest overview (header, the
// processor, memory and storage cards, the load history, the memory and storage breakdowns and
// the system strip). The monitor samples while the page is on screen.
class SystemMonitorView : public ui::Page {
  Q_OBJECT
 public:
  // Starts nothing: sampling begins when the page is shown.
  SystemMonitorView(SystemMonitor* systemMonitor, ThemeManager* themeManager, QWidget* parent = nullptr);

  // Processor load, memory pressure, storage use.
  const std::array<MetricCard*, 3>& cards() const { return cards_; }
  CpuHistoryPanel* cpuHistoryPanel() const { return cpuPanel_; }
  MemoryPanel* memoryPanel() const { return memoryPanel_; }
  StoragePanel* storagePanel() const { return storagePanel_; }
  SystemInfoStrip* systemInfoStrip() const { return systemStrip_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void appeared() override;
  void disappeared() override;

 private:
  QWidget* buildHeader(QWidget* parent);
  void showOverview();
  void showHistory();
  void recolour();

  SystemMonitor* systemMonitor_;
  ThemeManager* themeManager_;
  QScrollArea* scroll_;
  std::array<MetricCard*, 3> cards_{};
  CpuHistoryPanel* cpuPanel_;
  MemoryPanel* memoryPanel_;
  StoragePanel* storagePanel_;
  SystemInfoStrip* systemStrip_;
};
