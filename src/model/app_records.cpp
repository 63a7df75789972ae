#include "model/app_records.h"

#include "platform/formatters.h"

#include <numeric>

namespace associated_file_type {

QString rawValue(AssociatedFileType type) {
  switch (type) {
    case AssociatedFileType::appBundle: return QStringLiteral("Application");
    case AssociatedFileType::appSupport: return QStringLiteral("Application Support");
    case AssociatedFileType::caches: return QStringLiteral("Caches");
    case AssociatedFileType::preferences: return QStringLiteral("Preferences");
    case AssociatedFileType::savedState: return QStringLiteral("Saved State");
    case AssociatedFileType::container: return QStringLiteral("Container Sandbox");
    case AssociatedFileType::webkit: return QStringLiteral("WebKit Data");
    case AssociatedFileType::logs: return QStringLiteral("Logs");
  }
  return {};
}

std::optional<AssociatedFileType> fromRawValue(const QString& raw) {
  for (AssociatedFileType type : allCases()) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

const std::array<AssociatedFileType, 8>& allCases() {
  static const std::array<AssociatedFileType, 8> cases = {
      AssociatedFileType::appBundle,  AssociatedFileType::appSupport, AssociatedFileType::caches,
      AssociatedFileType::preferences, AssociatedFileType::savedState, AssociatedFileType::container,
      AssociatedFileType::webkit,     AssociatedFileType::logs,
  };
  return cases;
}

QString iconName(AssociatedFileType type) {
  switch (type) {
    case AssociatedFileType::appBundle: return QStringLiteral("app.fill");
    case AssociatedFileType::appSupport: return QStringLiteral("folder.badge.gearshape");
    case AssociatedFileType::caches: return QStringLiteral("bolt.horizontal.fill");
    case AssociatedFileType::preferences: return QStringLiteral("slider.horizontal.3");
    case AssociatedFileType::savedState: return QStringLiteral("clock.arrow.circlepath");
    case AssociatedFileType::container: return QStringLiteral("shippingbox.fill");
    case AssociatedFileType::webkit: return QStringLiteral("safari.fill");
    case AssociatedFileType::logs: return QStringLiteral("doc.text.magnifyingglass");
  }
  return {};
}

}  // namespace associated_file_type

AssociatedItem::AssociatedItem(platform::Path url, AssociatedFileType type, int64_t size, bool isSelected)
    : id_(QUuid::createUuid()), url_(std::move(url)), type_(type), size_(size), isSelected_(isSelected) {}

QString AssociatedItem::formattedSize() const { return platform::formatFileBytes(size_); }

AppInfo::AppInfo(std::string name, std::string bundleIdentifier, QString version, platform::Path bundleURL,
                 int64_t bundleSize, std::vector<AssociatedItem> associatedItems, std::optional<QIcon> icon)
    : id_(QUuid::createUuid()),
      name_(std::move(name)),
      bundleIdentifier_(std::move(bundleIdentifier)),
      version_(std::move(version)),
      bundleURL_(std::move(bundleURL)),
      bundleSize_(bundleSize),
      associatedItems_(std::move(associatedItems)),
      icon_(std::move(icon)) {}

AppInfoPtr AppInfo::make(std::string name, std::string bundleIdentifier, QString version,
                         platform::Path bundleURL, int64_t bundleSize,
                         std::vector<AssociatedItem> associatedItems, std::optional<QIcon> icon) {
  return std::make_shared<AppInfo>(std::move(name), std::move(bundleIdentifier), std::move(version),
                                   std::move(bundleURL), bundleSize, std::move(associatedItems),
                                   std::move(icon));
}

QString AppInfo::displayName() const { return platform::displayName(name_); }

int64_t AppInfo::leftoverSize() const {
  return std::accumulate(associatedItems_.begin(), associatedItems_.end(), int64_t{0},
                         [](int64_t sum, const AssociatedItem& item) { return sum + item.size(); });
}

QString AppInfo::formattedBundleSize() const { return platform::formatFileBytes(bundleSize_); }
QString AppInfo::formattedLeftoverSize() const { return platform::formatFileBytes(leftoverSize()); }
QString AppInfo::formattedTotalSize() const { return platform::formatFileBytes(totalSize()); }
