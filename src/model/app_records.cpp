/*
 * Gives application leftovers and their owning bundles an identity, sizes and display text. Each
 * record draws a random id when it is constructed, and equality and hashing rest on that id. Sizes
 * are stored as raw byte counts and are formatted only when asked for, with the totals added up
 * again on each call.
 */
#include "model/app_records.h"

#include "model/enum_table.h"
#include "platform/formatters.h"

#include <numeric>

namespace associated_file_type {

namespace {
// The second column is both the label and the raw value, so rewording a label also changes the
// string that fromRawValue has to match. A new kind needs a row here and a larger array size in
// the return type of allCases.
constexpr EnumEntry<AssociatedFileType> kEntries[] = {
    {AssociatedFileType::appBundle, "Application", "app.fill"},
    {AssociatedFileType::appSupport, "Application Support", "folder.badge.gearshape"},
    {AssociatedFileType::caches, "Caches", "bolt.horizontal.fill"},
    {AssociatedFileType::preferences, "Preferences", "slider.horizontal.3"},
    {AssociatedFileType::savedState, "Saved State", "clock.arrow.circlepath"},
    {AssociatedFileType::container, "Container Sandbox", "shippingbox.fill"},
    {AssociatedFileType::webkit, "WebKit Data", "safari.fill"},
    {AssociatedFileType::logs, "Logs", "doc.text.magnifyingglass"},
};
constexpr auto kTable = enumTable(kEntries);
}  // namespace

QString rawValue(AssociatedFileType type) { return kTable.rawValue(type); }
std::optional<AssociatedFileType> fromRawValue(const QString& raw) { return kTable.fromRawValue(raw); }
const std::array<AssociatedFileType, 8>& allCases() { return kTable.allCases(); }
QString iconName(AssociatedFileType type) { return kTable.iconName(type); }

}  // namespace associated_file_type

// Two items built from the same path get different ids and compare unequal; only copies of one
// item are equal. The trail stays at its default until setTrail is called.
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
  // Copying an AppInfo is deleted, so holders share this one object and an edit made through one
  // pointer is seen through the others.
  return std::make_shared<AppInfo>(std::move(name), std::move(bundleIdentifier), std::move(version),
                                   std::move(bundleURL), bundleSize, std::move(associatedItems),
                                   std::move(icon));
}

QString AppInfo::displayName() const { return platform::displayName(name_); }

int64_t AppInfo::leftoverSize() const {
  // The type of the start value is the type of the sum; a plain 0 would add in int and lose sizes
  // beyond its range. Leftovers of 1500 and 500 bytes give 2000, and an empty list gives 0.
  return std::accumulate(associatedItems_.begin(), associatedItems_.end(), int64_t{0},
                         [](int64_t sum, const AssociatedItem& item) { return sum + item.size(); });
}

QString AppInfo::formattedBundleSize() const { return platform::formatFileBytes(bundleSize_); }
QString AppInfo::formattedLeftoverSize() const { return platform::formatFileBytes(leftoverSize()); }
QString AppInfo::formattedTotalSize() const { return platform::formatFileBytes(totalSize()); }
