#pragma once

#include "model/file_category.h"
#include "platform/path.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <string>

// One large file found by the file search. Value record; every field is set once. Two records are
// equal only when all six fields are, so only a copy equals its original (each gets its own id).
class SearchResultItem {
 public:
  SearchResultItem(platform::Path url, std::string name, int64_t size, FileCategory category,
                   QDateTime modificationDate, platform::ItemTrail trail = {});

  const QUuid& id() const { return id_; }
  const platform::Path& url() const { return url_; }  // as the walk met it (not standardized)
  const std::string& name() const { return name_; }   // last path component, bytes
  int64_t size() const { return size_; }               // logical size in bytes
  FileCategory category() const { return category_; }
  const QDateTime& modificationDate() const { return modificationDate_; }

  // The file as the search met it: reached from the search root without following a link, and
  // only while it is still the same file.
  platform::ListedItem listedItem() const { return {url_, trail_}; }

  // The name as text (invalid UTF-8 shown as replacement characters), made once.
  const QString& displayName() const { return displayName_; }
  // The folder that holds the file, as text.
  QString displayFolder() const;
  QString formattedSize() const;
  // Medium date and short time in the user's locale.
  QString formattedDate() const;

  bool operator==(const SearchResultItem& other) const;

 private:
  QUuid id_;
  platform::Path url_;
  std::string name_;
  int64_t size_;
  FileCategory category_;
  QDateTime modificationDate_;
  QString displayName_;
  platform::ItemTrail trail_;
};

template <>
struct std::hash<SearchResultItem> {
  size_t operator()(const SearchResultItem& item) const noexcept;
};
