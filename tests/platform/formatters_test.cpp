/*
 * Pins the exact text returned by two byte formatters and one date formatter. The byte tests walk
 * a table of counts and expected strings, with most rows placed on either side of a rounding or
 * unit boundary. The file formatter takes signed counts and steps units by 1,000; the memory
 * formatter takes unsigned counts and steps by 1,024. The default QLocale is state shared by the
 * whole process, so the tests that change it put the previous one back at the end.
 */
#include "platform/formatters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdint>
#include <limits>

using platform::formatFileBytes;
using platform::formatMemoryBytes;

TEST(ByteFormatter, FileStyleCountsInThousands) {
  const struct {
    // The count is signed, and the lowest int64_t has no positive counterpart in that type, so a
    // formatter that simply negated its input would overflow on the last row.
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},           // a tie goes to the even neighbour
      {2500, "2 KB"},
      {2501, "3 KB"},
      {12'345, "12 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},        // rounds to 1,000 KB: the next unit
      {999'999, "1 MB"},
      {1'000'000, "1 MB"},
      {1'250'000, "1.2 MB"},
      {1'500'000, "1.5 MB"},
      {2'000'000, "2 MB"},
      {12'345'678, "12.3 MB"},
      {999'949'999, "999.9 MB"},
      {999'950'000, "1 GB"},
      {1'000'000'000, "1 GB"},
      {1'200'000'000, "1.2 GB"},
      {1'230'000'000, "1.23 GB"},
      {1'999'999'999, "2 GB"},
      {123'456'789'012, "123.46 GB"},
      {999'995'000'000, "1 TB"},
      {1'500'000'000'000, "1.5 TB"},
      {2'000'000'000'000'000, "2 PB"},
      {1'234'567'000'000'000'000, "1,234.57 PB"},  // past the largest unit: grouped digits
      {std::numeric_limits<int64_t>::max(), "9,223.37 PB"},
      {-1, "-1 byte"},
      {-1'500'000, "-1.5 MB"},
      {std::numeric_limits<int64_t>::min(), "-9,223.37 PB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFileBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The step is 1,024, yet a unit is left once its rounded figure reaches 1,000: 1,022,976 / 1,024
// is 999 KB, and 512 bytes more already reads as MB.
TEST(ByteFormatter, MemoryStyleCountsInKibibytes) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1,000 bytes"},  // bytes up to 1,023
      {1023, "1,023 bytes"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {1'022'976, "999 KB"},
      {1'023'488, "1 MB"},    // 999.5 KB rounds to 1,000 KB: the next unit
      {1'048'576, "1 MB"},
      {1'572'864, "1.5 MB"},
      {1'073'741'824, "1 GB"},
      {17'179'869'184, "16 GB"},
      {8'053'063'680, "7.5 GB"},
      {1'099'511'627'776, "1 TB"},
      {std::numeric_limits<uint64_t>::max(), "16,384 PB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMemoryBytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ByteFormatter, EnglishWhateverTheLocale) {
  const QLocale saved;
  // German swaps the two separators, so a formatter that followed the default locale would give
  // "1,23 GB" and "1.023 bytes".
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(formatFileBytes(1'230'000'000), "1.23 GB");
  EXPECT_EQ(formatMemoryBytes(1023), "1,023 bytes");
  QLocale::setDefault(saved);
}

// The weekday of the long date is dropped and the month abbreviated; the time is the locale's short one.
TEST(DateFormatter, MediumDateAndShortTimeInTheLocale) {
  const QLocale saved;
  // The seconds are not zero, so a time rounded to the nearest minute, 12:50 here, would be
  // noticed.
  const QDateTime noon(QDate(2026, 12, 18), QTime(12, 49, 30));
  const QDateTime morning(QDate(2026, 12, 19), QTime(9, 57, 55));
  const struct {
    QLocale locale;
    QDateTime when;
    const char* text;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), noon, "Dec 18, 2026 12:49 PM"},
      {QLocale(QLocale::English, QLocale::UnitedStates), morning, "Dec 19, 2026 9:57 AM"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), noon, "18 Dec 2026 12:49"},
      {QLocale(QLocale::German, QLocale::Germany), noon, "18. Dez. 2026 12:49"},
      {QLocale(QLocale::Japanese, QLocale::Japan), noon, "2026\u5e7412\u670818\u65e5 12:49"},
      // The C locales read as US English, without seconds.
      {QLocale::c(), morning, "Dec 19, 2026 9:57 AM"},
      {QLocale(QStringLiteral("C.UTF-8")), morning, "Dec 19, 2026 9:57 AM"},
      {QLocale(QStringLiteral("POSIX")), noon, "Dec 18, 2026 12:49 PM"},
  };
  for (const auto& c : cases) {
    // The formatter takes no locale argument; the process default is its input.
    QLocale::setDefault(c.locale);
    EXPECT_EQ(platform::formatMediumDateShortTime(c.when), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
  }
  QLocale::setDefault(saved);
}
