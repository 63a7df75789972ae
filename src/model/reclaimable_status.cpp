/*
 * Supplies the title, icon and badge colour of each cleaning status. Titles and icons are searched
 * by value in one constant table, while colours are picked by the enumerator's number.
 */
#include "model/reclaimable_status.h"

#include "model/enum_table.h"

namespace reclaimable_status {

namespace {

// The titles are also the keys that fromRawValue compares exactly, so rewording one changes which
// stored text is recognised.
constexpr EnumEntry<ReclaimableStatus> kEntries[] = {
    {ReclaimableStatus::safeToClean, "Safe to Clean", "checkmark.shield.fill"},
    {ReclaimableStatus::cautionUserData, "User Data (Caution)", "exclamationmark.triangle.fill"},
    {ReclaimableStatus::systemProtected, "System Managed", "lock.shield.fill"},
};
constexpr auto kTable = enumTable(kEntries);

// The badge colour of each status, in the table's order.
struct Rgb {
  float red, green, blue;
};
// Needs one colour per status in enum order, because badgeColor indexes it without a range check.
constexpr Rgb kBadgeColors[] = {{0.2f, 0.8f, 0.4f}, {0.98f, 0.65f, 0.15f}, {0.55f, 0.6f, 0.7f}};

}  // namespace

QString rawValue(ReclaimableStatus status) { return kTable.rawValue(status); }
std::optional<ReclaimableStatus> fromRawValue(const QString& rawValue) { return kTable.fromRawValue(rawValue); }
const std::array<ReclaimableStatus, 3>& allCases() { return kTable.allCases(); }
QString iconName(ReclaimableStatus status) { return kTable.iconName(status); }

QColor badgeColor(ReclaimableStatus status) {
  const Rgb& c = kBadgeColors[static_cast<size_t>(status)];
  return QColor::fromRgbF(c.red, c.green, c.blue);
}

}  // namespace reclaimable_status
