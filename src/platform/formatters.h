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

// Medium date and short time in the user's locale.
QString formatMediumDateShortTime(const QDateTime& dateTime);

}  // namespace platform
