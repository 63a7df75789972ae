/*
 * Builds the record of one found file and gives its texts, equality and hash. The constructor
 * makes the display name once, while the folder, size and date texts are formatted anew at each
 * call. Equality and the hash read the same six fields, so equal records hash alike; the trail
 * takes part in neither.
 */
#include "model/search_result_item.h"

#include "platform/formatters.h"

#include <QHash>

// displayName_ reads the member name_, since the parameter is already moved from; name_ must
// therefore stay declared before displayName_ in the class.
SearchResultItem::SearchResultItem(platform::Path url, std::string name, int64_t size, FileCategory category,
                                   QDateTime modificationDate, platform::ItemTrail trail)
    : id_(QUuid::createUuid()),
      url_(std::move(url)),
      name_(std::move(name)),
      size_(size),
      category_(category),
      modificationDate_(std::move(modificationDate)),
      displayName_(platform::displayName(name_)),
      trail_(std::move(trail)) {}

QString SearchResultItem::displayFolder() const { return platform::displayPath(url_.parent_path()); }

QString SearchResultItem::formattedSize() const { return platform::formatFileBytes(size_); }

QString SearchResultItem::formattedDate() const { return platform::formatMediumDateShortTime(modificationDate_); }

bool SearchResultItem::operator==(const SearchResultItem& other) const {
  return id_ == other.id_ && url_.native() == other.url_.native() && name_ == other.name_ && size_ == other.size_ &&
         category_ == other.category_ && modificationDate_ == other.modificationDate_;
}

size_t std::hash<SearchResultItem>::operator()(const SearchResultItem& item) const noexcept {
  size_t seed = 0;
  // Shifting the running seed makes the order of the calls count, so equal values in two fields do
  // not cancel out as under a plain xor.
  auto mix = [&seed](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
  mix(qHash(item.id()));
  mix(std::hash<std::string>{}(item.url().native()));
  mix(std::hash<std::string>{}(item.name()));
  mix(std::hash<int64_t>{}(item.size()));
  mix(static_cast<size_t>(item.category()));
  mix(qHash(item.modificationDate()));
  return seed;
}
