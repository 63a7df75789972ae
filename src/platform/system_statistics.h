#pragma once

#include "platform/path.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Cumulative clock ticks of one processor since start-up, in the order user, system, idle, nice.
struct ProcessorLoadInfo {
  uint64_t user = 0;
  uint64_t system = 0;
  uint64_t idle = 0;
  uint64_t nice = 0;

  friend bool operator==(const ProcessorLoadInfo&, const ProcessorLoadInfo&) = default;
};

// Virtual-memory page counts.
struct VmStatistics {
  uint64_t freeCount = 0;
  uint64_t activeCount = 0;
  uint64_t wireCount = 0;
  uint64_t compressorPageCount = 0;
};

// Capacities of a volume in bytes; each may be missing.
struct VolumeCapacities {
  std::optional<int64_t> totalCapacity;
  std::optional<int64_t> availableCapacity;
  std::optional<int64_t> availableCapacityForImportantUsage;
};

// File-system block figures; block counts are in units of blockSize.
struct FileSystemStatistics {
  uint64_t blockSize = 0;
  uint64_t blocks = 0;
  uint64_t blocksAvailable = 0;  // available to ordinary users
};

// Processor ticks, memory pages, volume figures, host name, OS version and uptime.
// A query that fails returns std::nullopt.
class SystemStatistics {
 public:
  virtual ~SystemStatistics() = default;

  // One record per processor, in the order the system lists them.
  virtual std::optional<std::vector<ProcessorLoadInfo>> processorLoadInfo() const = 0;
  virtual std::optional<VmStatistics> vmStatistics() const = 0;
  virtual uint64_t pageSize() const = 0;
  virtual uint64_t physicalMemory() const = 0;
  virtual std::optional<VolumeCapacities> volumeCapacities(const Path& volume) const = 0;
  virtual std::optional<FileSystemStatistics> fileSystemStatistics(const Path& volume) const = 0;
  virtual QString hostName() const = 0;
  virtual QString operatingSystemVersionString() const = 0;
  // Seconds since the system started.
  virtual double systemUptime() const = 0;
};

// Linux: ticks from <proc>/stat, memory from <proc>/meminfo and <sys>/block/zram*/mm_stat, uptime
// from <proc>/uptime, volumes from statvfs.
//
// Ticks: irq, softirq and steal count as system time, iowait as idle time.
// Memory: used (MemTotal - MemAvailable) is split into wired (unevictable, kernel stacks, page
// tables, per-CPU and unreclaimable slab memory), compressed (the zswap pool and zram's memory) and
// active (the rest of used); free is MemFree. Nothing on Linux reports space for important use, so
// the volume query leaves that capacity missing.
class ProcSystemStatistics : public SystemStatistics {
 public:
  explicit ProcSystemStatistics(Path procRoot = "/proc", Path sysRoot = "/sys");

  std::optional<std::vector<ProcessorLoadInfo>> processorLoadInfo() const override;
  std::optional<VmStatistics> vmStatistics() const override;
  uint64_t pageSize() const override;
  uint64_t physicalMemory() const override;
  std::optional<VolumeCapacities> volumeCapacities(const Path& volume) const override;
  std::optional<FileSystemStatistics> fileSystemStatistics(const Path& volume) const override;
  QString hostName() const override;
  QString operatingSystemVersionString() const override;
  double systemUptime() const override;

 private:
  uint64_t zramMemoryUsed() const;

  Path procRoot_;
  Path sysRoot_;
};

// The /proc and statvfs implementation.
std::shared_ptr<SystemStatistics> makeSystemStatistics();

}  // namespace platform
