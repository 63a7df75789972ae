#include "platform/formatters.h"

#include <QLocale>

#include <unicode/udat.h>
#include <unicode/uloc.h>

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

// The locale of the dates: the application's default locale when it set one, else the user's time
// locale (LC_ALL, LC_TIME, LANG, the first one set), read as QLocale reads locale names.
QLocale dateLocale() {
  const QLocale locale;
  if (locale != QLocale::system()) return locale;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const QByteArray value = qgetenv(variable);
    if (!value.isEmpty()) return QLocale(QString::fromLocal8Bit(value));
  }
  return locale;
}

// ICU's identifier of a locale; the C and POSIX locales are ICU's en_US_POSIX, as ICU reads them.
QByteArray icuLocaleID(const QLocale& locale) {
  if (locale.language() == QLocale::C) return QByteArrayLiteral("en_US_POSIX");
  const QByteArray tag = locale.bcp47Name().toLatin1();
  char id[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_forLanguageTag(tag.constData(), id, sizeof id, nullptr, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return tag;
  return QByteArray(id, length);
}

// The medium-date, short-time formatter of an ICU locale, made once per thread and locale (a list
// formats a date per painted row; a formatter is not to be shared between threads).
UDateFormat* dateFormatFor(const QByteArray& localeID) {
  struct Cached {
    QByteArray localeID;
    UDateFormat* format = nullptr;
    ~Cached() {
      if (format) udat_close(format);
    }
  };
  thread_local Cached cached;
  if (cached.format && cached.localeID == localeID) return cached.format;
  if (cached.format) udat_close(cached.format);
  UErrorCode status = U_ZERO_ERROR;
  cached.format = udat_open(UDAT_SHORT, UDAT_MEDIUM, localeID.constData(), u"UTC", -1, nullptr, 0, &status);
  if (U_FAILURE(status)) {
    if (cached.format) udat_close(cached.format);
    cached.format = nullptr;
  }
  cached.localeID = localeID;
  return cached.format;
}

}  // namespace

QString formatFileBytes(int64_t bytes) {
  const bool negative = bytes < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  return formatBytes(magnitude, negative, 1000);
}

QString formatMemoryBytes(uint64_t bytes) { return formatBytes(bytes, false, 1024); }

// ICU's medium date and short time of the locale. ICU is given the local wall-clock time as Qt
// reads it, as a time in UTC, so the two agree on the time zone.
QString formatMediumDateShortTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return {};
  const QLocale locale = dateLocale();
  const QDateTime local = dateTime.toLocalTime();
  const UDate wallClock = static_cast<UDate>(QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch());
  if (UDateFormat* format = dateFormatFor(icuLocaleID(locale))) {
    UErrorCode status = U_ZERO_ERROR;
    UChar text[256];
    const int32_t length = udat_format(format, wallClock, text, 256, nullptr, &status);
    if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING)
      return QString(reinterpret_cast<const QChar*>(text), length);
  }
  return locale.toString(local, QLocale::ShortFormat);
}

QString countedNoun(int64_t count, const QString& singular, const QString& plural) {
  return QString::number(static_cast<qlonglong>(count)) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

}  // namespace platform
