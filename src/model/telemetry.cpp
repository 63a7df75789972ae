/*
 * Derives usage figures and their texts from raw processor, memory and disk numbers, and takes the
 * machine's identity. The derived values are worked out anew at each call, so they follow later
 * changes to the fields.
 */
#include "model/telemetry.h"

#include "platform/formatters.h"
#include "platform/system_statistics.h"

#include <algorithm>
#include <utility>

double CPUStats::totalUsagePercent() const { return std::clamp(userPercent + systemPercent, 0.0, 100.0); }

uint64_t MemoryStats::usedBytes() const { return activeBytes + wiredBytes + compressedBytes; }

double MemoryStats::usagePercent() const {
  if (totalBytes == 0) return 0;
  // The casts come before the division, since whole-number division would give 0 for 6 of 8
  // instead of 75 percent.
  return double(usedBytes()) / double(totalBytes) * 100;
}

QString MemoryStats::formattedTotal() const { return platform::formatMemoryBytes(totalBytes); }
QString MemoryStats::formattedUsed() const { return platform::formatMemoryBytes(usedBytes()); }
QString MemoryStats::formattedFree() const { return platform::formatMemoryBytes(freeBytes); }
QString MemoryStats::formattedWired() const { return platform::formatMemoryBytes(wiredBytes); }
QString MemoryStats::formattedCompressed() const { return platform::formatMemoryBytes(compressedBytes); }

int64_t DiskStats::effectiveAvailableBytes() const {
  // With free 20 and purgeable 5, an available figure of 0 gives 25, while one of 30 gives 30.
  return availableBytes > 0 ? availableBytes : freeBytes + purgeableBytes;
}

// A total of 100 with 120 available gives 0, not -20.
int64_t DiskStats::usedBytes() const { return std::max<int64_t>(0, totalBytes - effectiveAvailableBytes()); }

double DiskStats::usagePercent() const {
  if (totalBytes < 1) return 0;
  return double(usedBytes()) / double(totalBytes) * 100;
}

QString DiskStats::formattedTotal() const { return platform::formatFileBytes(totalBytes); }
QString DiskStats::formattedUsed() const { return platform::formatFileBytes(usedBytes()); }
// Shows the same figure that usedBytes() subtracts, so used and free match the total unless used
// was raised to 0.
QString DiskStats::formattedFree() const { return platform::formatFileBytes(effectiveAvailableBytes()); }
QString DiskStats::formattedRawFree() const { return platform::formatFileBytes(freeBytes); }
QString DiskStats::formattedPurgeable() const { return platform::formatFileBytes(purgeableBytes); }

// The temporary source lives until the delegated constructor has finished reading from it.
SystemOverview::SystemOverview() : SystemOverview(*platform::makeSystemStatistics()) {}

// Only the identity is filled in; cpu stays at its default of 100 percent idle and the byte counts
// at zero until the caller assigns them.
SystemOverview::SystemOverview(const platform::SystemStatistics& statistics)
    : hostName(statistics.hostName()),
      osVersion(statistics.operatingSystemVersionString()),
      uptimeHours(statistics.systemUptime() / 3600) {}

// In the initializers the bare names mean the parameters, which hide the members of the same name.
SystemOverview::SystemOverview(CPUStats cpu, MemoryStats memory, DiskStats disk, QString hostName,
                               QString osVersion, double uptimeHours)
    : cpu(cpu),
      memory(memory),
      disk(disk),
      hostName(std::move(hostName)),
      osVersion(std::move(osVersion)),
      uptimeHours(uptimeHours) {}
