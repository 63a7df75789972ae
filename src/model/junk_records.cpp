/*
 * Builds the records of a cleaning scan and works out their totals. A group owns its items and
 * stores no sums: each total and selection state is computed from the items on every call, so a
 * changed isSelected or size shows up at once with nothing to refresh. The category names and
 * icons come from a constant table.
 */
#include "model/junk_records.h"

#include "model/enum_table.h"
#include "platform/formatters.h"

#include <algorithm>
#include <numeric>

namespace junk_type {

namespace {
constexpr EnumEntry<JunkType> kEntries[] = {
    {JunkType::xcode, "Xcode & Developer", "hammer.fill"},
    {JunkType::nodeModules, "node_modules Bloat", "cube.box.fill"},
    {JunkType::userCaches, "User Caches", "sparkles"},
    {JunkType::logs, "System & App Logs", "doc.plaintext.fill"},
    {JunkType::trash, "Trash", "trash.fill"},
    {JunkType::orphaned, "Orphaned App Residue", "puzzlepiece.extension.fill"},
};
constexpr auto kTable = enumTable(kEntries);
}  // namespace

QString rawValue(JunkType type) { return kTable.rawValue(type); }
std::optional<JunkType> fromRawValue(const QString& rawValue) { return kTable.fromRawValue(rawValue); }
const std::array<JunkType, 6>& allCases() { return kTable.allCases(); }
QString icon(JunkType type) { return kTable.iconName(type); }

}  // namespace junk_type

// Each construction draws a new id, but a copy keeps it and so equals its source. The trail is not
// a parameter and has to be assigned afterwards.
JunkItem::JunkItem(QString title, platform::Path path, int64_t size, QString detail, bool isSelected,
                   bool isPermissionLocked)
    : id(QUuid::createUuid()),
      title(std::move(title)),
      path(std::move(path)),
      size(size),
      detail(std::move(detail)),
      isSelected(isSelected),
      isPermissionLocked(isPermissionLocked) {}

QString JunkItem::formattedSize() const { return platform::formatFileBytes(size); }

JunkGroup::JunkGroup(JunkType type, QString title, QString description, std::vector<JunkItem> items)
    : id(QUuid::createUuid()),
      type(type),
      title(std::move(title)),
      description(std::move(description)),
      items(std::move(items)) {}

int64_t JunkGroup::totalSize() const {
  // The 64-bit start value sets the type of the running sum; a plain 0 would cut it down to int. A
  // group without items gives 0.
  return std::accumulate(items.begin(), items.end(), int64_t{0},
                         [](int64_t sum, const JunkItem& item) { return sum + item.size; });
}

// With a selected item of 300 bytes and an unselected one of 200, this is 300 while totalSize() is
// 500.
int64_t JunkGroup::selectedSize() const {
  return std::accumulate(items.begin(), items.end(), int64_t{0}, [](int64_t sum, const JunkItem& item) {
    return item.isSelected ? sum + item.size : sum;
  });
}

bool JunkGroup::allSelected() const {
  // all_of is true for an empty range, so without the first test an empty group would count as
  // fully selected.
  return !items.empty() && std::all_of(items.begin(), items.end(), [](const JunkItem& i) { return i.isSelected; });
}

// Also true when every item is selected; a partial selection is this together with !allSelected().
bool JunkGroup::hasSomeSelected() const {
  return std::any_of(items.begin(), items.end(), [](const JunkItem& i) { return i.isSelected; });
}

QString JunkGroup::formattedTotalSize() const { return platform::formatFileBytes(totalSize()); }

QString JunkGroup::formattedSelectedSize() const { return platform::formatFileBytes(selectedSize()); }
