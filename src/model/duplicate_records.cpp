/*
 * Builds the records for sets of duplicate files and derives their display text through the
 * platform formatters. Each constructor draws a new random id, so two records built from the same
 * data still compare unequal, while copies stay equal.
 */
#include "model/duplicate_records.h"

#include "platform/formatters.h"

DuplicateFileItem::DuplicateFileItem(platform::Path url, std::string name, std::string path, int64_t size,
                                     QDateTime modificationDate, bool isSelected, platform::ItemTrail trail)
    : id_(QUuid::createUuid()),
      url_(std::move(url)),
      name_(std::move(name)),
      path_(std::move(path)),
      size_(size),
      modificationDate_(std::move(modificationDate)),
      isSelected_(isSelected),
      trail_(std::move(trail)) {}

QString DuplicateFileItem::displayName() const { return platform::displayName(name_); }

QString DuplicateFileItem::displayPath() const { return platform::displayPath(platform::Path(path_)); }

QString DuplicateFileItem::formattedDate() const { return platform::formatMediumDateShortTime(modificationDate_); }

DuplicateGroup::DuplicateGroup(int64_t size, std::vector<DuplicateFileItem> files)
    : id_(QUuid::createUuid()), size_(size), files_(std::move(files)) {}

// Uses the group's size, not the files' own: with size 10 and two of three files selected the
// result is 20, and with none selected 0.
int64_t DuplicateGroup::wastedSize() const {
  int64_t selected = 0;
  for (const auto& file : files_) selected += file.isSelected() ? 1 : 0;
  return selected * size_;
}

QString DuplicateGroup::formattedSize() const { return platform::formatFileBytes(size_); }

QString DuplicateGroup::formattedWastedSize() const { return platform::formatFileBytes(wastedSize()); }
