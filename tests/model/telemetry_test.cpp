/*
 * Checks the arithmetic and the display strings of the CPU, memory and disk records, then how an
 * overview of the system is made. The records are plain values filled in by each test, so derived
 * figures such as used bytes and percentages follow from the numbers in the row. The overview
 * takes its identity from a statistics source, which a substitute replaces to make the values
 * predictable.
 */
#include "model/telemetry.h"
#include "platform/formatters.h"
#include "platform/system_statistics.h"
#include "substitute_statistics.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t GB = 1'000'000'000;

}  // namespace

TEST(CPUStats, TotalUsageIsUserPlusSystemClamped) {
  struct Case {
    double user, system, expected;
  };
  // The clamp applies to the sum, not to each part: 70 + 40 = 110 becomes 100, and -5 + 2 = -3
  // becomes 0. Clamping the parts first would give 2 for the latter.
  const Case cases[] = {{0, 0, 0}, {70, 40, 100}, {12.5, 7.5, 20}, {-5, 2, 0}, {100, 0, 100}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ((CPUStats{.userPercent = c.user, .systemPercent = c.system}.totalUsagePercent()), c.expected)
        << c.user << " + " << c.system;
  }
  // A record without a measurement reads as fully idle, not as zero in both directions.
  const CPUStats idle;
  EXPECT_EQ(idle.totalUsagePercent(), 0);
  EXPECT_EQ(idle.idlePercent, 100);
}

TEST(MemoryStats, UsedIsActiveWiredCompressedAndPercentIsUnclamped) {
  // Used memory is 300 + 200 + 100 = 600. It is not total minus free, which would give 950 here.
  const MemoryStats memory{.totalBytes = 1000, .activeBytes = 300, .wiredBytes = 200, .compressedBytes = 100,
                           .freeBytes = 50};
  EXPECT_EQ(memory.usedBytes(), 600u);
  EXPECT_DOUBLE_EQ(memory.usagePercent(), 60);

  const MemoryStats over{.totalBytes = 100, .activeBytes = 150};
  EXPECT_DOUBLE_EQ(over.usagePercent(), 150);

  // A zero total must give 0 percent instead of a division by zero.
  const MemoryStats noTotal{.totalBytes = 0, .activeBytes = 5, .wiredBytes = 5};
  EXPECT_EQ(noTotal.usagePercent(), 0);
}

TEST(DiskStats, EffectiveAvailableUsedAndPercent) {
  struct Case {
    const char* name;
    DiskStats disk;
    int64_t effective, used;
    double percent;
  };
  // Used is total minus effective availability, held at zero: 100 - 110 gives 0, not -10. A
  // negative reported figure counts as none, so the last row falls back to 4 + 1 = 5 available and
  // 5 of 10 used.
  const Case cases[] = {
      {"no reported availability: free plus purgeable",
       {.totalBytes = 500 * GB, .freeBytes = 100 * GB, .purgeableBytes = 20 * GB}, 120 * GB, 380 * GB, 76},
      {"reported availability wins over free and purgeable",
       {.totalBytes = 500 * GB, .freeBytes = 100 * GB, .purgeableBytes = 20 * GB, .availableBytes = 130 * GB},
       130 * GB, 370 * GB, 74},
      {"effective above total: nothing used",
       {.totalBytes = 100 * GB, .freeBytes = 90 * GB, .purgeableBytes = 20 * GB}, 110 * GB, 0, 0},
      {"all zero", {}, 0, 0, 0},
      {"negative reported availability falls back",
       {.totalBytes = 10, .freeBytes = 4, .purgeableBytes = 1, .availableBytes = -3}, 5, 5, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.disk.effectiveAvailableBytes(), c.effective);
    EXPECT_EQ(c.disk.usedBytes(), c.used);
    EXPECT_DOUBLE_EQ(c.disk.usagePercent(), c.percent);
  }
}

TEST(TelemetryRecords, DisplayStringsUseTheirFigureAndStyle) {
  // 1.5e9 bytes reads differently in the file (1000s) and memory (1024s) styles.
  const uint64_t m = 1'500'000'000;
  // Distinct multiples make a mixed-up field visible; used is 1 + 2 + 3 = 6 times m.
  const MemoryStats memory{.totalBytes = 4 * m, .activeBytes = m, .wiredBytes = 2 * m, .compressedBytes = 3 * m,
                           .freeBytes = 5 * m};
  // If both styles gave the same text, the checks below could not tell which formatter a method
  // uses.
  ASSERT_NE(platform::formatMemoryBytes(m), platform::formatFileBytes(int64_t(m)));
  EXPECT_EQ(memory.formattedTotal(), platform::formatMemoryBytes(4 * m));
  EXPECT_EQ(memory.formattedUsed(), platform::formatMemoryBytes(6 * m));
  EXPECT_EQ(memory.formattedFree(), platform::formatMemoryBytes(5 * m));
  EXPECT_EQ(memory.formattedWired(), platform::formatMemoryBytes(2 * m));
  EXPECT_EQ(memory.formattedCompressed(), platform::formatMemoryBytes(3 * m));

  const int64_t d = 1'500'000'000;
  // Free means the effective figure, 2 + 1 = 3 times d, while raw free leaves the purgeable part
  // out.
  const DiskStats disk{.totalBytes = 9 * d, .freeBytes = 2 * d, .purgeableBytes = d};
  EXPECT_EQ(disk.formattedTotal(), platform::formatFileBytes(9 * d));
  EXPECT_EQ(disk.formattedUsed(), platform::formatFileBytes(6 * d));
  EXPECT_EQ(disk.formattedFree(), platform::formatFileBytes(3 * d));
  EXPECT_EQ(disk.formattedRawFree(), platform::formatFileBytes(2 * d));
  EXPECT_EQ(disk.formattedPurgeable(), platform::formatFileBytes(d));
}

TEST(TelemetryRecords, FreeAndRawFreeDifferOnlyWithPurgeableOrReportedAvailability) {
  struct Case {
    DiskStats disk;
    bool differ;
  };
  const Case cases[] = {
      {{.totalBytes = 100 * GB, .freeBytes = 40 * GB}, false},
      {{.totalBytes = 100 * GB, .freeBytes = 40 * GB, .availableBytes = 40 * GB}, false},
      {{.totalBytes = 100 * GB, .freeBytes = 40 * GB, .purgeableBytes = 5 * GB}, true},
      {{.totalBytes = 100 * GB, .freeBytes = 40 * GB, .availableBytes = 30 * GB}, true},
  };
  // The comparison is between rounded texts, so the rows differ by whole gigabytes.
  for (const auto& c : cases) {
    EXPECT_EQ(c.disk.formattedFree() != c.disk.formattedRawFree(), c.differ)
        << c.disk.freeBytes << " " << c.disk.purgeableBytes << " " << c.disk.availableBytes;
  }
}

TEST(SystemOverview, IdentityIsTakenWhenMade) {
  testing_support::SubstituteStatistics statistics;
  statistics.version = "Version 1 (Build 2)";
  // Uptime goes in as seconds and comes out as hours, so adding 3600 moves it by 1.0. The first
  // overview must keep its old value although the source has changed since.
  statistics.uptime = 5 * 3600;
  const SystemOverview early(statistics);
  statistics.uptime += 3600;
  const SystemOverview later(statistics);
  EXPECT_NEAR(later.uptimeHours - early.uptimeHours, 1.0, 1e-9);
  EXPECT_EQ(early.hostName, "studio");
  EXPECT_EQ(early.osVersion, "Version 1 (Build 2)");
  // Making an overview fills in identity alone; the measurements keep their defaults until
  // something sets them.
  EXPECT_EQ(early.cpu.idlePercent, 100);
  EXPECT_EQ(early.memory.totalBytes, 0u);
  EXPECT_EQ(early.disk.totalBytes, 0);

  // Without an argument the values come from the running machine, so they can be checked for
  // presence but not for content.
  const SystemOverview real;
  EXPECT_FALSE(real.hostName.isEmpty());
  EXPECT_FALSE(real.osVersion.isEmpty());
  EXPECT_GT(real.uptimeHours, 0);
}
