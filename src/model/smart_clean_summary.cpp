#include "model/smart_clean_summary.h"

#include "model/enum_table.h"
#include "platform/formatters.h"

namespace smart_clean_category {

namespace {
constexpr EnumEntry<SmartCleanCategory> kEntries[] = {
    {SmartCleanCategory::developerJunk, "Developer & Build Caches"},
    {SmartCleanCategory::orphanedResidue, "Orphaned App Leftovers"},
    {SmartCleanCategory::appCaches, "User Application Caches"},
    {SmartCleanCategory::logs, "Diagnostic & Crash Logs"},
    {SmartCleanCategory::trash, "Empty Trash Bin"},
};
constexpr auto kTable = enumTable(kEntries);
}  // namespace

QString rawValue(SmartCleanCategory category) { return kTable.rawValue(category); }
std::optional<SmartCleanCategory> fromRawValue(const QString& raw) { return kTable.fromRawValue(raw); }
const std::array<SmartCleanCategory, 5>& allCases() { return kTable.allCases(); }

}  // namespace smart_clean_category

int64_t SmartCleanSummary::totalReclaimableBytes() const {
  return developerJunkBytes + orphanedResidueBytes + systemCacheBytes + logBytes + trashBytes;
}

QString SmartCleanSummary::formattedTotal() const { return platform::formatFileBytes(totalReclaimableBytes()); }

int64_t SmartCleanSummary::bytes(SmartCleanCategory category) const {
  switch (category) {
    case SmartCleanCategory::developerJunk: return developerJunkBytes;
    case SmartCleanCategory::orphanedResidue: return orphanedResidueBytes;
    case SmartCleanCategory::appCaches: return systemCacheBytes;
    case SmartCleanCategory::logs: return logBytes;
    case SmartCleanCategory::trash: return trashBytes;
  }
  return 0;
}
