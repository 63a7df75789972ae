#include "model/smart_clean_summary.h"

#include "platform/formatters.h"

namespace smart_clean_category {

QString rawValue(SmartCleanCategory category) {
  switch (category) {
    case SmartCleanCategory::developerJunk: return QStringLiteral("Developer & Build Caches");
    case SmartCleanCategory::orphanedResidue: return QStringLiteral("Orphaned App Leftovers");
    case SmartCleanCategory::appCaches: return QStringLiteral("User Application Caches");
    case SmartCleanCategory::logs: return QStringLiteral("Diagnostic & Crash Logs");
    case SmartCleanCategory::trash: return QStringLiteral("Empty macOS Trash Bin");
  }
  return {};
}

std::optional<SmartCleanCategory> fromRawValue(const QString& raw) {
  for (SmartCleanCategory category : allCases()) {
    if (rawValue(category) == raw) return category;
  }
  return std::nullopt;
}

const std::array<SmartCleanCategory, 5>& allCases() {
  static const std::array<SmartCleanCategory, 5> cases = {
      SmartCleanCategory::developerJunk, SmartCleanCategory::orphanedResidue, SmartCleanCategory::appCaches,
      SmartCleanCategory::logs, SmartCleanCategory::trash};
  return cases;
}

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
