#include "model/junk_records.h"

#include "platform/formatters.h"

#include <algorithm>
#include <numeric>

namespace junk_type {

QString rawValue(JunkType type) {
  switch (type) {
    case JunkType::xcode: return QStringLiteral("Xcode & Developer");
    case JunkType::nodeModules: return QStringLiteral("node_modules Bloat");
    case JunkType::userCaches: return QStringLiteral("User Caches");
    case JunkType::logs: return QStringLiteral("System & App Logs");
    case JunkType::trash: return QStringLiteral("macOS Trash");
    case JunkType::orphaned: return QStringLiteral("Orphaned App Residue");
  }
  return {};
}

std::optional<JunkType> fromRawValue(const QString& rawValue) {
  for (JunkType type : allCases()) {
    if (junk_type::rawValue(type) == rawValue) return type;
  }
  return std::nullopt;
}

const std::array<JunkType, 6>& allCases() {
  static const std::array<JunkType, 6> cases = {JunkType::xcode, JunkType::nodeModules, JunkType::userCaches,
                                                JunkType::logs,  JunkType::trash,       JunkType::orphaned};
  return cases;
}

QString icon(JunkType type) {
  switch (type) {
    case JunkType::xcode: return QStringLiteral("hammer.fill");
    case JunkType::nodeModules: return QStringLiteral("cube.box.fill");
    case JunkType::userCaches: return QStringLiteral("sparkles");
    case JunkType::logs: return QStringLiteral("doc.plaintext.fill");
    case JunkType::trash: return QStringLiteral("trash.fill");
    case JunkType::orphaned: return QStringLiteral("puzzlepiece.extension.fill");
  }
  return {};
}

}  // namespace junk_type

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
  return std::accumulate(items.begin(), items.end(), int64_t{0},
                         [](int64_t sum, const JunkItem& item) { return sum + item.size; });
}

int64_t JunkGroup::selectedSize() const {
  return std::accumulate(items.begin(), items.end(), int64_t{0}, [](int64_t sum, const JunkItem& item) {
    return item.isSelected ? sum + item.size : sum;
  });
}

bool JunkGroup::allSelected() const {
  return !items.empty() && std::all_of(items.begin(), items.end(), [](const JunkItem& i) { return i.isSelected; });
}

bool JunkGroup::hasSomeSelected() const {
  return std::any_of(items.begin(), items.end(), [](const JunkItem& i) { return i.isSelected; });
}

QString JunkGroup::formattedTotalSize() const { return platform::formatFileBytes(totalSize()); }

QString JunkGroup::formattedSelectedSize() const { return platform::formatFileBytes(selectedSize()); }
