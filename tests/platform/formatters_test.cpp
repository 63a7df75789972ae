/*
 * Pins the exact text of byte counts and of dates. Byte counts come in a decimal style for files
 * and a binary style for memory, both in English whatever the locale; dates follow the
 * application's locale or, when none was chosen, the user's environment. Tests that change the
 * default locale or the environment put it back at their end, since both are shared by the whole
 * process.
 */
#include "platform/formatters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

using platform::formatFileBytes;
using platform::formatMemoryBytes;

TEST(ByteFormatter, FileStyleCountsInThousands) {
  // Decimals depend on the unit: none for KB, one for MB, two from GB on, with trailing zeros
  // dropped. Rounding comes before the choice of unit: 999,949,999 stays 999.9 MB, while
  // 999,950,000 would read 1,000.0 MB and becomes 1 GB. The smallest int64_t is included because
  // its magnitude does not fit the type, so simply negating it would overflow.
  const struct {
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

TEST(ByteFormatter, MemoryStyleCountsInKibibytes) {
  // The divisor is 1,024, but a unit still gives way once its rounded figure reaches 1,000:
  // 1,022,976 is 999 * 1,024 and stays in KB. Only plain bytes run on to 1,023, with a grouping
  // comma. The largest uint64_t is about 2^64, and 2^64 / 2^50 gives 16,384 PB.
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
  // German swaps the roles of comma and point, so a formatter that used the default locale would
  // give 1,23 GB and 1.023 bytes.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(formatFileBytes(1'230'000'000), "1.23 GB");
  EXPECT_EQ(formatMemoryBytes(1023), "1,023 bytes");
  QLocale::setDefault(saved);
}

// ICU's medium date and short time, in the application's locale.
TEST(DateFormatter, MediumDateAndShortTimeInTheLocale) {
  const QLocale saved;
  const QDateTime noon(QDate(2026, 12, 18), QTime(12, 49, 30));
  const QDateTime morning(QDate(2027, 1, 4), QTime(5, 21, 55));
  const struct {
    QLocale locale;
    QDateTime when;
    const char* text;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), noon, "Dec 18, 2026, 12:49\u202fPM"},
      {QLocale(QLocale::English, QLocale::UnitedStates), morning, "Jan 4, 2027, 5:21\u202fAM"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), noon, "18 Dec 2026, 12:49"},
      {QLocale(QLocale::German, QLocale::Germany), morning, "04.01.2027, 05:21"},
      {QLocale(QLocale::German, QLocale::Austria), noon, "18.12.2026, 12:49"},
      {QLocale(QLocale::French, QLocale::France), morning, "4 janv. 2027, 05:21"},
      {QLocale(QLocale::Japanese, QLocale::Japan), noon, "2026/12/18 12:49"},
      // The C locales read as ICU's en_US_POSIX.
      {QLocale::c(), morning, "Jan 4, 2027, 5:21\u202fAM"},
      {QLocale(QStringLiteral("C.UTF-8")), morning, "Jan 4, 2027, 5:21\u202fAM"},
      {QLocale(QStringLiteral("POSIX")), noon, "Dec 18, 2026, 12:49\u202fPM"},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(platform::formatMediumDateShortTime(c.when).toStdString(), c.text) << c.locale.name().toStdString();
  }
  // An invalid date gives an empty string instead of some placeholder text.
  EXPECT_EQ(platform::formatMediumDateShortTime(QDateTime()), QString());
  QLocale::setDefault(saved);
}

// Without a locale chosen by the application, the user's time locale decides: LC_ALL, else
// LC_TIME, else LANG. No C library locale needs to be installed for it.
TEST(DateFormatter, TheUsersTimeLocaleWhenTheApplicationChoseNone) {
  // The environment counts only while the application has set no locale, so a default left over
  // from another test would make every case below meaningless; hence the assertion.
  ASSERT_EQ(QLocale(), QLocale::system());
  const char* const variables[] = {"LC_ALL", "LC_TIME", "LANG"};
  std::map<std::string, std::optional<QByteArray>> saved;
  // An optional keeps a variable that was not set apart from one set to an empty value, so the end
  // of the test can restore either.
  for (const char* v : variables) saved[v] = qEnvironmentVariableIsSet(v) ? std::optional(qgetenv(v)) : std::nullopt;
  const QDateTime morning(QDate(2027, 1, 4), QTime(5, 21));
  // Each row differs in which variable decides. In the third, LC_ALL gives the American text
  // although the other two ask for German; in the last, POSIX in LC_TIME beats a German LANG.
  const struct {
    const char* all;
    const char* time;
    const char* lang;
    const char* text;
  } cases[] = {
      {"", "", "de_DE.UTF-8", "04.01.2027, 05:21"},
      {"", "de_DE.UTF-8", "en_US.UTF-8", "04.01.2027, 05:21"},
      {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "Jan 4, 2027, 5:21\u202fAM"},
      {"", "", "C", "Jan 4, 2027, 5:21\u202fAM"},
      {"C.UTF-8", "", "de_DE.UTF-8", "Jan 4, 2027, 5:21\u202fAM"},
      {"", "POSIX", "de_DE", "Jan 4, 2027, 5:21\u202fAM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.all << "|" << c.time << "|" << c.lang);
    const char* values[] = {c.all, c.time, c.lang};
    for (size_t i = 0; i < 3; ++i) {
      // An empty string in a row stands for a variable that is not set at all.
      if (*values[i])
        qputenv(variables[i], values[i]);
      else
        qunsetenv(variables[i]);
    }
    EXPECT_EQ(platform::formatMediumDateShortTime(morning).toStdString(), c.text);
  }
  for (const auto& [name, value] : saved) {
    if (value)
      qputenv(name.c_str(), *value);
    else
      qunsetenv(name.c_str());
  }
}
