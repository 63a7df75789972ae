/*
 * Reads processor ticks, memory page counts and the root volume from one statistics source and
 * publishes them as a sample through Qt signals. The constructor, startMonitoring and the timer
 * all go through refresh, which takes its three readings before it writes one to the overview.
 * Processor load is the difference between two successive tick readings, so prevCpuLoadInfo_
 * carries state from one refresh to the next, while memory and disk are read afresh.
 */
#include "engines/system_monitor.h"

namespace {

std::shared_ptr<platform::SystemStatistics> statisticsOf(const Environment& environment) {
  return environment.statistics ? environment.statistics : platform::makeSystemStatistics();
}

}  // namespace

// statistics_ is declared before overview_, so it is already set when overview_ is built from it.
// The history starts full of zeros, and this first refresh only records a tick baseline, so its
// processor figures are the defaults.
SystemMonitor::SystemMonitor(const Environment& environment)
    : statistics_(statisticsOf(environment)),
      overview_(*statistics_),
      cpuHistory_(historyLength, 0.0) {
  refresh();
}

SystemMonitor::~SystemMonitor() = default;

void SystemMonitor::startMonitoring() {
  if (isMonitoring_) return;
  isMonitoring_ = true;
  refresh();
  if (timer_) timer_->deleteLater();
  timer_ = new QTimer(this);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(intervalMs_);
  connect(timer_, &QTimer::timeout, this, &SystemMonitor::refresh);
  timer_->start();
}

void SystemMonitor::stopMonitoring() {
  if (!isMonitoring_) return;
  isMonitoring_ = false;
  if (timer_) {
    // A stop may come from an observer of a tick's own sample: leave deletion to the event loop.
    timer_->stop();
    timer_->disconnect(this);
    timer_->deleteLater();
    timer_ = nullptr;
  }
}

void SystemMonitor::refresh() {
  const CPUStats cpu = getCPUUsage();
  const MemoryStats memory = getMemoryStats();
  const DiskStats disk = getDiskStats();

  // An observer of the first signal sees the new processor figures beside the previous memory and
  // disk ones; the sample is complete only at the third.
  overview_.cpu = cpu;
  emit overviewChanged();
  overview_.memory = memory;
  emit overviewChanged();
  overview_.disk = disk;
  emit overviewChanged();

  // The append makes 21 values and the removal drops the oldest, which keeps the length at 20.
  cpuHistory_.append(cpu.totalUsagePercent());
  if (cpuHistory_.size() > historyLength) cpuHistory_.removeFirst();
  emit cpuHistoryChanged();
}

CPUStats SystemMonitor::getCPUUsage() {
  auto current = statistics_->processorLoadInfo();
  if (!current) return CPUStats();

  // Without an earlier reading, or with a different number of processors, there is nothing to pair
  // up; the reading becomes the baseline for the next call.
  if (!prevCpuLoadInfo_ || prevCpuLoadInfo_->size() != current->size()) {
    prevCpuLoadInfo_ = std::move(current);
    return CPUStats();
  }

  uint64_t userTicks = 0;
  uint64_t systemTicks = 0;
  uint64_t idleTicks = 0;
  for (size_t i = 0; i < current->size(); ++i) {
    const auto& now = (*current)[i];
    const auto& before = (*prevCpuLoadInfo_)[i];
    if (now.user < before.user || now.system < before.system || now.idle < before.idle ||
        now.nice < before.nice) {
      // A counter wrapped or was reset: this pair cannot be compared.
      prevCpuLoadInfo_ = std::move(current);
      return CPUStats();
    }
    // Nice ticks count as user time. With user +30, nice +10, system +20 and idle +140 the total
    // is 200, giving 20, 10 and 70 percent.
    userTicks += (now.user - before.user) + (now.nice - before.nice);
    systemTicks += now.system - before.system;
    idleTicks += now.idle - before.idle;
  }
  prevCpuLoadInfo_ = std::move(current);

  const uint64_t total = userTicks + systemTicks + idleTicks;
  // Two readings with no tick between them would otherwise divide by zero.
  if (total == 0) return CPUStats();
  return CPUStats{.userPercent = double(userTicks) / double(total) * 100,
                  .systemPercent = double(systemTicks) / double(total) * 100,
                  .idlePercent = double(idleTicks) / double(total) * 100};
}

MemoryStats SystemMonitor::getMemoryStats() const {
  MemoryStats memory;
  memory.totalBytes = statistics_->physicalMemory();
  if (const auto vm = statistics_->vmStatistics()) {
    const uint64_t page = statistics_->pageSize();
    memory.activeBytes = vm->activeCount * page;
    memory.wiredBytes = vm->wireCount * page;
    memory.compressedBytes = vm->compressorPageCount * page;
    memory.freeBytes = vm->freeCount * page;
  }
  return memory;
}

DiskStats SystemMonitor::getDiskStats() const {
  const platform::Path root("/");
  int64_t total = 0;
  int64_t free = 0;
  int64_t purgeable = 0;
  int64_t available = 0;

  if (const auto volume = statistics_->volumeCapacities(root)) {
    total = volume->totalCapacity.value_or(0);
    free = volume->availableCapacity.value_or(0);
    if (const auto important = volume->availableCapacityForImportantUsage) {
      available = *important;
      // With 100 free and 120 available for important usage, 20 is purgeable; with 80 the
      // difference is negative and is held at 0.
      purgeable = std::max<int64_t>(0, *important - free);
    }
  }
  if (const auto fs = statistics_->fileSystemStatistics(root)) {
    // Zero stands for a missing figure here, so the file system's block counts fill in only what
    // the volume query left at 0.
    if (total == 0) total = static_cast<int64_t>(fs->blocks * fs->blockSize);
    if (free == 0) free = static_cast<int64_t>(fs->blocksAvailable * fs->blockSize);
  }
  // Comes after the fallback above, so that free is already filled in when it has to stand in for
  // available.
  if (available == 0) available = free + purgeable;
  return DiskStats{.totalBytes = total, .freeBytes = free, .purgeableBytes = purgeable, .availableBytes = available};
}

void SystemMonitor::setRefreshInterval(int ms) {
  intervalMs_ = ms;
  if (timer_) timer_->setInterval(ms);
}
