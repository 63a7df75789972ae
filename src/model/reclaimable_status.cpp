#include "model/reclaimable_status.h"

namespace reclaimable_status {

namespace {

struct StatusInfo {
  const char* rawValue;
  const char* iconName;
  float red, green, blue;
};

constexpr StatusInfo kInfo[] = {
    {"Safe to Clean", "checkmark.shield.fill", 0.2f, 0.8f, 0.4f},
    {"User Data (Caution)", "exclamationmark.triangle.fill", 0.98f, 0.65f, 0.15f},
    {"System Managed", "lock.shield.fill", 0.55f, 0.6f, 0.7f},
};

const StatusInfo& info(ReclaimableStatus status) { return kInfo[static_cast<size_t>(status)]; }

}  // namespace

QString rawValue(ReclaimableStatus status) { return QString::fromLatin1(info(status).rawValue); }

std::optional<ReclaimableStatus> fromRawValue(const QString& rawValue) {
  for (ReclaimableStatus status : allCases())
    if (rawValue == QLatin1String(info(status).rawValue)) return status;
  return std::nullopt;
}

const std::array<ReclaimableStatus, 3>& allCases() {
  static constexpr std::array<ReclaimableStatus, 3> cases = {
      ReclaimableStatus::safeToClean, ReclaimableStatus::cautionUserData, ReclaimableStatus::systemProtected};
  return cases;
}

QString iconName(ReclaimableStatus status) { return QString::fromLatin1(info(status).iconName); }

QColor badgeColor(ReclaimableStatus status) {
  const StatusInfo& i = info(status);
  return QColor::fromRgbF(i.red, i.green, i.blue);
}

}  // namespace reclaimable_status
