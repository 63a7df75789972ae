#pragma once

#include "model/telemetry.h"
#include "widgets/colors.h"
#include "widgets/labels.h"
#include "widgets/panels.h"

#include <QVector>
#include <vector>

class QLabel;
class QVBoxLayout;
class CpuHistoryChart;
class MemoryStatPill;
namespace ui {
class SymbolTextLabel;
}

// The frame of the page's panels: a rounded card (radius 12) in the theme's card colours with a
// column of 12-point spacing inside 16 points of padding.
class TelemetryPanel : public ui::Panel {
  Q_OBJECT
 public:
  explicit TelemetryPanel(QWidget* parent = nullptr);
  virtual void recolour(const ui::ThemeColors& colors);

 protected:
  QVBoxLayout* column() const { return column_; }

 private:
  QVBoxLayout* column_;
};

// "CPU Activity History": a header with its caption over the load chart.
class CpuHistoryPanel : public TelemetryPanel {
  Q_OBJECT
 public:
  explicit CpuHistoryPanel(QWidget* parent = nullptr);
  void setHistory(const QVector<double>& history);
  void recolour(const ui::ThemeColors& colors) override;
  CpuHistoryChart* chart() const { return chart_; }
  QLabel* caption() const { return caption_; }

 private:
  ui::SymbolTextLabel* header_;
  QLabel* caption_;
  CpuHistoryChart* chart_;
};

// "Memory Allocation": active, wired, compressed and free memory.
class MemoryPanel : public TelemetryPanel {
  Q_OBJECT
 public:
  explicit MemoryPanel(QWidget* parent = nullptr);
  void setMemory(const MemoryStats& memory);
  void recolour(const ui::ThemeColors& colors) override;
  const std::vector<MemoryStatPill*>& pills() const { return pills_; }

 private:
  ui::SymbolTextLabel* header_;
  std::vector<MemoryStatPill*> pills_;
};

// "Disk Storage Allocation": the volume's total, used, available, purgeable and
// physically free space.
class StoragePanel : public TelemetryPanel {
  Q_OBJECT
 public:
  explicit StoragePanel(QWidget* parent = nullptr);
  void setDisk(const DiskStats& disk);
  const std::vector<MemoryStatPill*>& pills() const { return pills_; }
  QLabel* total() const { return total_; }

 private:
  QLabel* total_;
  std::vector<MemoryStatPill*> pills_;
};

// The strip with the host name, the operating-system version and the uptime.
class SystemInfoStrip : public ui::Panel {
  Q_OBJECT
 public:
  explicit SystemInfoStrip(QWidget* parent = nullptr);
  void setOverview(const SystemOverview& overview);
  void recolour(const ui::ThemeColors& colors);
  // The three value labels, in order.
  const std::vector<QLabel*>& values() const { return values_; }

 private:
  std::vector<QLabel*> values_;
  std::vector<ui::Panel*> separators_;
};
