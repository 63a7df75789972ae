#include "platform/formatters.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

// "1,234,567": English grouping, whatever the user's locale.
QString groupedDigits(uint64_t value) {
  QString digits = QString::number(value);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

uint64_t power(uint64_t base, int exponent) {
  uint64_t result = 1;
  while (exponent-- > 0) result *= base;
  return result;
}

// magnitude / divisor rounded to `decimals` places, as an integer count of 10^-decimals; ties go
// to the even neighbour, as the platform's number formatting does. Split into quotient and
// remainder so nothing overflows 64 bits.
uint64_t scaledRounded(uint64_t magnitude, uint64_t divisor, int decimals) {
  const uint64_t scale = power(10, decimals);
  const uint64_t numerator = (magnitude % divisor) * scale;
  uint64_t scaled = (magnitude / divisor) * scale + numerator / divisor;
  const uint64_t twiceRest = (numerator % divisor) * 2;
  if (twiceRest > divisor || (twiceRest == divisor && scaled % 2 == 1)) ++scaled;
  return scaled;
}

QString formatBytes(uint64_t magnitude, bool negative, uint64_t base) {
  if (magnitude == 0) return QStringLiteral("Zero KB");
  const QString sign = negative ? QStringLiteral("-") : QString();
  if (magnitude < base)
    return sign + groupedDigits(magnitude) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  constexpr int kLargest = 5;
  int exponent = 1;
  while (exponent < kLargest && magnitude / power(base, exponent) >= base) ++exponent;

  int decimals = 0;
  uint64_t scaled = 0;
  for (;;) {
    decimals = exponent == 1 ? 0 : exponent == 2 ? 1 : 2;
    scaled = scaledRounded(magnitude, power(base, exponent), decimals);
    // A value that rounds up to 1,000 of a unit is shown in the next one.
    if (exponent < kLargest && scaled >= 1000 * power(10, decimals)) {
      ++exponent;
      continue;
    }
    break;
  }

  const uint64_t scale = power(10, decimals);
  QString text = groupedDigits(scaled / scale);
  if (decimals > 0) {
    QString fraction = QString::number(scaled % scale).rightJustified(decimals, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
  }
  return sign + text + QLatin1Char(' ') + QLatin1String(kUnits[exponent]);
}

// The locale's long date without the weekday and with abbreviated month names: the closest that
// QLocale comes to a medium date ("Dec 18, 2026", "18 Dec 2026", "18. Dec. 2026").
QString mediumDateFormat(const QLocale& locale) {
  QString format = locale.dateFormat(QLocale::LongFormat);
  static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*"));
  format.remove(weekday);
  format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  while (!format.isEmpty() && (format.back() == QLatin1Char(',') || format.back().isSpace())) format.chop(1);
  return format;
}

}  // namespace

QString formatFileBytes(int64_t bytes) {
  const bool negative = bytes < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  return formatBytes(magnitude, negative, 1000);
}

QString formatMemoryBytes(uint64_t bytes) { return formatBytes(bytes, false, 1024); }

// The default locale (the user's, unless the application set another), medium date and the
// locale's short time, joined by a blank as QLocale joins its own date-time formats. The C and POSIX
// locales (C.UTF-8 among them) read as US English, as ICU reads them, not in QLocale's C formats,
// whose short time shows seconds.
QString formatMediumDateShortTime(const QDateTime& dateTime) {
  const QLocale locale =
      QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
  return locale.toString(dateTime.toLocalTime(), mediumDateFormat(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
}

}  // namespace platform
