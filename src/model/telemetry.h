#pragma once

#include <QString>
#include <cstdint>

namespace platform {
class SystemStatistics;
}

// Share of processor time in percent, summed over all processors.
struct CPUStats {
  double userPercent = 0;  // nice time included
  double systemPercent = 0;
  double idlePercent = 100;

  // user + system, clamped to 0..100.
  double totalUsagePercent() const;
};

// Memory figures in bytes.
struct MemoryStats {
  uint64_t totalBytes = 0;
  uint64_t activeBytes = 0;
  uint64_t wiredBytes = 0;
  uint64_t compressedBytes = 0;
  uint64_t freeBytes = 0;

  // active + wired + compressed.
  uint64_t usedBytes() const;
  // used / total × 100 (not clamped); 0 when total is 0.
  double usagePercent() const;

  QString formattedTotal() const;
  QString formattedUsed() const;
  QString formattedFree() const;
  QString formattedWired() const;
  QString formattedCompressed() const;
};

// Capacity of the start-up volume in bytes.
struct DiskStats {
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;        // unallocated right now
  int64_t purgeableBytes = 0;   // what the system can free on demand
  int64_t availableBytes = 0;   // for important use, as the system reports it; 0 when not reported

  // available when above 0, else free + purgeable.
  int64_t effectiveAvailableBytes() const;
  // total - effective available, at least 0.
  int64_t usedBytes() const;
  // used / total × 100; 0 when total is below 1.
  double usagePercent() const;

  QString formattedTotal() const;
  QString formattedUsed() const;
  QString formattedFree() const;      // effective available
  QString formattedRawFree() const;   // free alone
  QString formattedPurgeable() const;
};

// One telemetry sample with the machine's identity. Host name, OS version and uptime are taken
// when the record is made and never updated.
struct SystemOverview {
  CPUStats cpu;
  MemoryStats memory;
  DiskStats disk;
  QString hostName;
  QString osVersion;
  double uptimeHours = 0;

  // Identity from the real system.
  SystemOverview();
  // Identity from the given statistics source.
  explicit SystemOverview(const platform::SystemStatistics& statistics);
  SystemOverview(CPUStats cpu, MemoryStats memory, DiskStats disk, QString hostName, QString osVersion,
                 double uptimeHours);
};
