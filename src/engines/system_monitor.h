#pragma once

#include "engines/environment.h"
#include "model/telemetry.h"
#include "platform/system_statistics.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

// Telemetry engine: samples processor load, memory and the start-up volume into one overview and
// keeps the latest total processor loads. While monitoring, samples again every 2 seconds on a
// main-thread timer. Main thread only.
class SystemMonitor : public QObject {
  Q_OBJECT

 public:
  static constexpr int historyLength = 20;
  static constexpr int refreshIntervalMs = 2000;

  // Takes one sample at once; starts no timer. Only the environment's statistics are used.
  explicit SystemMonitor(const Environment& environment = Environment::system());
  ~SystemMonitor() override;

  // A shorter sampling interval for tests (the default is refreshIntervalMs); kept across restarts.
  void setRefreshInterval(int ms);

  const SystemOverview& overview() const { return overview_; }
  // Oldest first, always historyLength values.
  const QVector<double>& cpuHistory() const { return cpuHistory_; }
  bool isMonitoring() const { return isMonitoring_; }

  // Samples at once and starts the timer; does nothing while monitoring.
  virtual void startMonitoring();
  // Stops the timer; does nothing while stopped.
  virtual void stopMonitoring();
  // Takes one sample and publishes it.
  virtual void refresh();

 signals:
  // Emitted after each of the three writes of a sample: cpu, memory, disk.
  void overviewChanged();
  void cpuHistoryChanged();

 private:
  CPUStats getCPUUsage();
  MemoryStats getMemoryStats() const;
  DiskStats getDiskStats() const;

  std::shared_ptr<platform::SystemStatistics> statistics_;
  SystemOverview overview_;
  QVector<double> cpuHistory_;
  bool isMonitoring_ = false;
  QPointer<QTimer> timer_;
  int intervalMs_ = refreshIntervalMs;
  std::optional<std::vector<platform::ProcessorLoadInfo>> prevCpuLoadInfo_;
};
