#pragma once

#include "platform/path.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Category of a junk finding. The junk scanner produces the first five; `orphaned` is reported by
// the app scanner.
enum class JunkType : uint8_t {
  xcode,
  nodeModules,
  userCaches,
  logs,
  trash,
  orphaned,
};

namespace junk_type {

// Display name; also the identity and raw value.
QString rawValue(JunkType type);
inline QString id(JunkType type) { return rawValue(type); }
// Exact, case-sensitive match of the whole text.
std::optional<JunkType> fromRawValue(const QString& rawValue);
const std::array<JunkType, 6>& allCases();
// System symbol name ("hammer.fill", ...).
QString icon(JunkType type);

}  // namespace junk_type

// One file or folder that can be cleaned. Identity, equality and hashing go by id alone.
struct JunkItem {
  JunkItem(QString title, platform::Path path, int64_t size, QString detail, bool isSelected = true,
           bool isPermissionLocked = false);

  QUuid id;
  QString title;          // for display
  platform::Path path;    // absolute, bytes
  int64_t size;           // bytes, measured when the item was built
  QString detail;
  bool isSelected;
  bool canClean = true;   // true for every item
  bool isPermissionLocked;  // not writable by the user: removal will need administrator rights
  platform::ItemTrail trail;  // how the listing reached it; removals walk the same way

  // size through the byte-count formatter, file style.
  QString formattedSize() const;

  bool operator==(const JunkItem& other) const { return id == other.id; }
};

// The findings of one category with their selection totals. Identifiable by id; no equality.
struct JunkGroup {
  JunkGroup(JunkType type, QString title, QString description, std::vector<JunkItem> items);

  QUuid id;
  JunkType type;
  QString title;
  QString description;
  std::vector<JunkItem> items;

  // Sum over all items, selected or not.
  int64_t totalSize() const;
  int64_t selectedSize() const;
  // At least one item and every item selected.
  bool allSelected() const;
  bool hasSomeSelected() const;
  QString formattedTotalSize() const;
  QString formattedSelectedSize() const;
};

template <>
struct std::hash<JunkItem> {
  size_t operator()(const JunkItem& item) const noexcept { return qHash(item.id); }
};
inline size_t qHash(const JunkItem& item, size_t seed = 0) noexcept { return qHash(item.id, seed); }
