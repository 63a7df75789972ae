#pragma once

#include "platform/path.h"

#include <QIcon>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Kind of an application leftover.
enum class AssociatedFileType : uint8_t {
  appBundle,
  appSupport,
  caches,
  preferences,
  savedState,
  container,
  webkit,
  logs,
};

namespace associated_file_type {

// Display name; also the identity and raw value.
QString rawValue(AssociatedFileType type);
std::optional<AssociatedFileType> fromRawValue(const QString& rawValue);
const std::array<AssociatedFileType, 8>& allCases();
// System symbol name.
QString iconName(AssociatedFileType type);

}  // namespace associated_file_type

// One leftover file or folder of an application, or one orphaned residue. A value record: copies
// keep the id, so equality and hashing (by id alone) ignore the selection flag.
class AssociatedItem {
 public:
  AssociatedItem(platform::Path url, AssociatedFileType type, int64_t size, bool isSelected = true);

  const QUuid& id() const { return id_; }
  const platform::Path& url() const { return url_; }
  AssociatedFileType type() const { return type_; }
  int64_t size() const { return size_; }
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected) { isSelected_ = selected; }
  // How the scan reached the item; removals walk the same way.
  const platform::ItemTrail& trail() const { return trail_; }
  void setTrail(platform::ItemTrail trail) { trail_ = std::move(trail); }
  platform::ListedItem listedItem() const { return {url_, trail_}; }

  // size through the byte-count formatter, file style.
  QString formattedSize() const;

  bool operator==(const AssociatedItem& other) const { return id_ == other.id_; }

 private:
  QUuid id_;
  platform::Path url_;
  AssociatedFileType type_;
  int64_t size_;
  bool isSelected_;
  platform::ItemTrail trail_;
};

class AppInfo;
using AppInfoPtr = std::shared_ptr<AppInfo>;

// One installed application bundle with its leftovers. Shared reference object (held through
// AppInfoPtr); identity, equality and hashing go by id alone. Editing a field notifies nobody.
class AppInfo {
 public:
  AppInfo(std::string name, std::string bundleIdentifier, QString version, platform::Path bundleURL,
          int64_t bundleSize, std::vector<AssociatedItem> associatedItems, std::optional<QIcon> icon);
  AppInfo(const AppInfo&) = delete;
  AppInfo& operator=(const AppInfo&) = delete;

  static AppInfoPtr make(std::string name, std::string bundleIdentifier, QString version,
                         platform::Path bundleURL, int64_t bundleSize,
                         std::vector<AssociatedItem> associatedItems = {}, std::optional<QIcon> icon = {});

  const QUuid& id() const { return id_; }
  // The bundle's file name without its extension, bytes as listed.
  const std::string& name() const { return name_; }
  QString displayName() const;
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  const QString& version() const { return version_; }
  const platform::Path& bundleURL() const { return bundleURL_; }
  int64_t bundleSize() const { return bundleSize_; }
  // How an uninstall reaches the bundle the scan listed (see platform::ItemTrail).
  void setBundleTrail(platform::ItemTrail trail) { bundleTrail_ = std::move(trail); }
  platform::ListedItem listedBundle() const { return {bundleURL_, bundleTrail_}; }

  const std::vector<AssociatedItem>& associatedItems() const { return associatedItems_; }
  std::vector<AssociatedItem>& mutableAssociatedItems() { return associatedItems_; }
  void setAssociatedItems(std::vector<AssociatedItem> items) { associatedItems_ = std::move(items); }

  const std::optional<QIcon>& icon() const { return icon_; }
  void setIcon(std::optional<QIcon> icon) { icon_ = std::move(icon); }

  // Sum over every leftover, selected or not.
  int64_t leftoverSize() const;
  int64_t totalSize() const { return bundleSize_ + leftoverSize(); }
  QString formattedBundleSize() const;
  QString formattedLeftoverSize() const;
  QString formattedTotalSize() const;

  bool operator==(const AppInfo& other) const { return id_ == other.id_; }

 private:
  QUuid id_;
  std::string name_;
  std::string bundleIdentifier_;
  QString version_;
  platform::Path bundleURL_;
  int64_t bundleSize_;
  platform::ItemTrail bundleTrail_;
  std::vector<AssociatedItem> associatedItems_;
  std::optional<QIcon> icon_;
};

template <>
struct std::hash<AssociatedItem> {
  size_t operator()(const AssociatedItem& item) const noexcept { return qHash(item.id()); }
};

template <>
struct std::hash<AppInfo> {
  size_t operator()(const AppInfo& app) const noexcept { return qHash(app.id()); }
};
