#pragma once

#include "model/sized_path.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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

// A path that a category of a clean lists.
using SmartCleanPath = std::pair<SmartCleanCategory, SizedPath>;

// Reclaimable bytes found by the last Smart Scan. All zero when default-made.
struct SmartCleanSummary {
  // Each category's own bytes, counting the paths it shares with another.
  int64_t developerJunkBytes = 0;
  int64_t orphanedResidueBytes = 0;
  int64_t systemCacheBytes = 0;
  int64_t logBytes = 0;
  int64_t trashBytes = 0;
  // The paths that another path of the summary repeats, contains or lies inside (a cache folder
  // that is also an orphan's); empty when none overlap. The totals count their bytes once.
  std::vector<SmartCleanPath> overlappingPaths;

  // The fields from the paths of every category, with the overlapping ones kept.
  static SmartCleanSummary fromPaths(const std::vector<SmartCleanPath>& paths);

  // The bytes of every category, each byte once.
  int64_t totalReclaimableBytes() const;
  // The bytes of the given categories, each byte once.
  int64_t reclaimableBytes(const std::set<SmartCleanCategory>& categories) const;
  // totalReclaimableBytes through the byte-count formatter, file style.
  QString formattedTotal() const;
  // The field that holds a category's bytes.
  int64_t bytes(SmartCleanCategory category) const;

  bool operator==(const SmartCleanSummary&) const = default;
};
