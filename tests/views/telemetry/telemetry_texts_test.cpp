/*
 * Turns raw processor, memory, disk and battery-hour figures into card texts and compares them
 * with fixed expectations. Each test first puts a German default locale in place for its scope,
 * because that locale writes a decimal comma and groups thousands with a dot. A text formatted
 * through the default locale would therefore differ from "17.6%" or "1234.6 hours" and fail.
 */
#include "views/telemetry/telemetry_texts.h"

#include "telemetry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using telemetry_testing::german;
using telemetry_testing::ScopedDefaultLocale;

TEST(TelemetryTexts, ProcessorCardUnderAGermanLocale) {
  const ScopedDefaultLocale locale(german());
  struct Case {
    double user, system;
    const char* value;
    const char* subtitle;
    double progress;
  };
  // The value adds the unrounded parts: 12.4 + 5.2 gives 17.6, while the subtitle rounds each part
  // alone to 12 and 5. In the last row 99.96 becomes "100.0%" by rounding, not clamping, so
  // progress stays at 0.9996.
  const Case cases[] = {
      {0, 0, "0.0%", "User: 0% | System: 0%", 0},
      {12.4, 5.2, "17.6%", "User: 12% | System: 5%", 0.176},
      {70, 40, "100.0%", "User: 70% | System: 40%", 1},  // the parts as measured, the total clamped
      {99.96, 0, "100.0%", "User: 100% | System: 0%", 0.9996},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto figures = telemetry::processorLoadFigures(CPUStats{.userPercent = c.user, .systemPercent = c.system});
    EXPECT_EQ(figures.value, c.value);
    EXPECT_EQ(figures.subtitle, c.subtitle);
    EXPECT_NEAR(figures.progress, c.progress, 1e-12);
  }
}

TEST(TelemetryTexts, MemoryAndStorageCardsUnderAGermanLocale) {
  const ScopedDefaultLocale locale(german());
  const MemoryStats memory{.totalBytes = 16ull << 30, .activeBytes = 7ull << 30, .wiredBytes = 3ull << 30,
                           .compressedBytes = 1ull << 30, .freeBytes = 1ull << 30};
  // Used memory is active + wired + compressed, 7 + 3 + 1 = 11 GB, and 11 / 16 = 0.6875 is shown
  // as 69%.
  auto figures = telemetry::memoryPressureFigures(memory);
  EXPECT_EQ(figures.value, "11 GB");
  EXPECT_EQ(figures.subtitle, "of 16 GB (69%)");
  EXPECT_DOUBLE_EQ(figures.progress, 0.6875);

  figures = telemetry::memoryPressureFigures(MemoryStats{.totalBytes = 0, .activeBytes = 5});
  EXPECT_EQ(figures.subtitle, "of Zero KB (0%)");
  EXPECT_EQ(figures.progress, 0);

  // Use is counted against availableBytes, not freeBytes: 500 - 275.25 = 224.75 GB, a share of
  // 0.4495.
  const DiskStats disk{.totalBytes = 500'000'000'000, .freeBytes = 200'000'000'000, .availableBytes = 275'250'000'000};
  figures = telemetry::storageUseFigures(disk);
  EXPECT_EQ(figures.value, "224.75 GB");
  EXPECT_EQ(figures.subtitle, "of 500 GB (45%)");
  EXPECT_DOUBLE_EQ(figures.progress, 0.4495);

  // A total of zero or below must give no share at all instead of a division by it.
  for (int64_t total : {int64_t(0), int64_t(-1)}) {
    figures = telemetry::storageUseFigures(DiskStats{.totalBytes = total, .freeBytes = 10});
    EXPECT_TRUE(figures.subtitle.endsWith("(0%)")) << figures.subtitle.toStdString();
    EXPECT_EQ(figures.progress, 0);
  }
}

TEST(TelemetryTexts, HoursWithOneDecimalPointAndNoGrouping) {
  const ScopedDefaultLocale locale(german());
  struct Case {
    double hours;
    const char* text;
  };
  const Case cases[] = {{0, "0.0 hours"}, {0.04, "0.0 hours"}, {36.44, "36.4 hours"}, {1234.56, "1234.6 hours"}};
  for (const auto& c : cases) EXPECT_EQ(telemetry::hoursText(c.hours), c.text) << c.hours;
  EXPECT_EQ(telemetry::decimalPercentText(1234.5), "1234.5%");
  EXPECT_EQ(telemetry::wholePercentText(62.6), "63%");
}
