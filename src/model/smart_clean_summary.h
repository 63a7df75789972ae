#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The five categories of a Smart Care clean, in the order of the pre-flight manifest.
enum class SmartCleanCategory : uint8_t {
  developerJunk,
  orphanedResidue,
  appCaches,
  logs,
  trash,
};

namespace smart_clean_category {

// The manifest title; also the identity and raw value.
QString rawValue(SmartCleanCategory category);
std::optional<SmartCleanCategory> fromRawValue(const QString& rawValue);
const std::array<SmartCleanCategory, 5>& allCases();

}  // namespace smart_clean_category

// Reclaimable bytes found by the last Smart Scan. All zero when default-made.
struct SmartCleanSummary {
  int64_t developerJunkBytes = 0;
  int64_t orphanedResidueBytes = 0;
  int64_t systemCacheBytes = 0;
  int64_t logBytes = 0;
  int64_t trashBytes = 0;

  int64_t totalReclaimableBytes() const;
  // totalReclaimableBytes through the byte-count formatter, file style.
  QString formattedTotal() const;
  // The field that holds a category's bytes.
  int64_t bytes(SmartCleanCategory category) const;

  bool operator==(const SmartCleanSummary&) const = default;
};
