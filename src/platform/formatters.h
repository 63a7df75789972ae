#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace platform {

// Byte counts in the platform's English output. File style counts in 1000s, memory style in 1024s:
// "Zero KB", "1 byte", "N bytes", KB without decimals, MB with one, GB and larger with two,
// trailing zeros dropped; a value that rounds to 1,000 of a unit moves to the next unit.
QString formatFileBytes(int64_t bytes);
QString formatMemoryBytes(uint64_t bytes);

// ICU's medium date and short time in the user's locale ("Jan 4, 2027, 5:21\u202fAM" in en_US,
// "04.01.2027, 05:21" in de_DE); the C and POSIX locales read as ICU's en_US_POSIX. Empty for an
// invalid date.
QString formatMediumDateShortTime(const QDateTime& dateTime);

// The count in plain decimal and the noun that agrees with it: "1 file", "0 files", "2 files".
QString countedNoun(int64_t count, const QString& singular, const QString& plural);

}  // namespace platform
