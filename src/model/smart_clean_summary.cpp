/*
 * Works out how many bytes a choice of categories would free, counting shared paths once.
 * fromPaths() adds each size to its category's field and keeps aside the paths that overlap
 * another. reclaimableBytes() starts from the plain sum of the chosen fields, takes out the kept
 * paths of those categories and adds them back through distinctBytes(). The fields and
 * overlappingPaths must therefore describe the same scan.
 */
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

namespace {

// The summary's field that holds the category's bytes.
int64_t SmartCleanSummary::*bytesField(SmartCleanCategory category) {
  // Without a default label the compiler can warn about a category that has no case. A value
  // outside the enum ends at the null pointer, which both callers test for.
  switch (category) {
    case SmartCleanCategory::developerJunk:
      return &SmartCleanSummary::developerJunkBytes;
    case SmartCleanCategory::orphanedResidue:
      return &SmartCleanSummary::orphanedResidueBytes;
    case SmartCleanCategory::appCaches:
      // The names differ here: appCaches is counted in systemCacheBytes.
      return &SmartCleanSummary::systemCacheBytes;
    case SmartCleanCategory::logs:
      return &SmartCleanSummary::logBytes;
    case SmartCleanCategory::trash:
      return &SmartCleanSummary::trashBytes;
  }
  return nullptr;
}

}  // namespace

SmartCleanSummary SmartCleanSummary::fromPaths(const std::vector<SmartCleanPath>& paths) {
  SmartCleanSummary summary;
  // Paths of no bytes hold none that another path could share; they are left out of the search.
  std::vector<SizedPath> sized;
  // Leads from an entry of sized back to its place in paths, and so to its category, which
  // SizedPath does not carry.
  std::vector<size_t> sizedIndex;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto& [category, entry] = paths[i];
    if (const auto field = bytesField(category)) summary.*field += entry.size;
    if (entry.size <= 0) continue;
    sized.push_back(entry);
    sizedIndex.push_back(i);
  }
  // Categories play no part in this search, so overlapping paths within one category are kept too.
  const std::vector<bool> marks = sized_path::overlapping(sized);
  for (size_t i = 0; i < sized.size(); ++i)
    if (marks[i]) summary.overlappingPaths.push_back(paths[sizedIndex[i]]);
  return summary;
}

int64_t SmartCleanSummary::totalReclaimableBytes() const {
  const auto& cases = smart_clean_category::allCases();
  return reclaimableBytes({cases.begin(), cases.end()});
}

int64_t SmartCleanSummary::reclaimableBytes(const std::set<SmartCleanCategory>& categories) const {
  // The paths that overlap nothing add up plainly; the overlapping ones count each byte once.
  int64_t total = 0;
  for (SmartCleanCategory category : categories) total += bytes(category);
  std::vector<SizedPath> shared;
  for (const auto& [category, entry] : overlappingPaths) {
    // A path of a category that was not chosen must not absorb the bytes of a chosen one.
    if (!categories.contains(category)) continue;
    // If appCaches lists only /a at 10 and orphanedResidue only /a at 8, choosing both gives 18 -
    // 18 + 10 = 10, and orphanedResidue alone gives 8 - 8 + 8 = 8.
    total -= entry.size;
    shared.push_back(entry);
  }
  return total + sized_path::distinctBytes(shared);
}

QString SmartCleanSummary::formattedTotal() const { return platform::formatFileBytes(totalReclaimableBytes()); }

int64_t SmartCleanSummary::bytes(SmartCleanCategory category) const {
  const auto field = bytesField(category);
  return field ? this->*field : 0;
}
