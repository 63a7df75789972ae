/*
 * Declares how far an item may be cleaned up, with lookups for showing that status.
 */
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

// The order matters: the badge colours are indexed by these numbers.
enum class ReclaimableStatus : uint8_t {
  safeToClean,
  cautionUserData,
  systemProtected,
};

namespace reclaimable_status {

// Title; also the identity and raw value.
QString rawValue(ReclaimableStatus status);
std::optional<ReclaimableStatus> fromRawValue(const QString& rawValue);
const std::array<ReclaimableStatus, 3>& allCases();
QString iconName(ReclaimableStatus status);
QColor badgeColor(ReclaimableStatus status);

}  // namespace reclaimable_status
