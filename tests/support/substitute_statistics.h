#pragma once

// A statistics source whose figures a test sets, in place of /proc and statvfs.

#include "platform/system_statistics.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

namespace testing_support {

inline platform::VolumeCapacities capacities(std::optional<int64_t> total, std::optional<int64_t> available,
                                             std::optional<int64_t> important = std::nullopt) {
  return {.totalCapacity = total, .availableCapacity = available, .availableCapacityForImportantUsage = important};
}

// Every figure is a field the test may change between samples. Only the root volume may be asked
// for. Counts processor queries (one per sample).
class SubstituteStatistics : public platform::SystemStatistics {
 public:
  using Loads = std::vector<platform::ProcessorLoadInfo>;

  std::optional<Loads> loads = Loads{{.user = 100, .system = 100, .idle = 100, .nice = 0}};
  std::optional<platform::VmStatistics> vm =
      platform::VmStatistics{.freeCount = 10, .activeCount = 20, .wireCount = 30, .compressorPageCount = 40};
  uint64_t page = 16384;
  uint64_t physical = 8ull << 30;
  std::optional<platform::VolumeCapacities> volume = capacities(1000, 400);
  std::optional<platform::FileSystemStatistics> fs =
      platform::FileSystemStatistics{.blockSize = 4096, .blocks = 100, .blocksAvailable = 25};
  QString host = QStringLiteral("studio");
  QString version = QStringLiteral("Version 1");
  double uptime = 7200;
  mutable int processorQueries = 0;

  // Advances every processor by the given ticks.
  void advance(uint64_t user, uint64_t system, uint64_t idle, uint64_t nice = 0) {
    for (auto& l : *loads) {
      l.user += user;
      l.system += system;
      l.idle += idle;
      l.nice += nice;
    }
  }

  std::optional<Loads> processorLoadInfo() const override {
    ++processorQueries;
    return loads;
  }
  std::optional<platform::VmStatistics> vmStatistics() const override { return vm; }
  uint64_t pageSize() const override { return page; }
  uint64_t physicalMemory() const override { return physical; }
  std::optional<platform::VolumeCapacities> volumeCapacities(const platform::Path& p) const override {
    EXPECT_EQ(p, platform::Path("/"));
    return volume;
  }
  std::optional<platform::FileSystemStatistics> fileSystemStatistics(const platform::Path& p) const override {
    EXPECT_EQ(p, platform::Path("/"));
    return fs;
  }
  QString hostName() const override { return host; }
  QString operatingSystemVersionString() const override { return version; }
  double systemUptime() const override { return uptime; }
};

}  // namespace testing_support
