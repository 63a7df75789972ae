#pragma once

#include "platform/path.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <string>
#include <vector>

// One copy of a duplicate set. Value record; identity, equality and hashing by id alone. Only the
// selection changes after construction.
class DuplicateFileItem {
 public:
  DuplicateFileItem(platform::Path url, std::string name, std::string path, int64_t size, QDateTime modificationDate,
                    bool isSelected, platform::ItemTrail trail = {});

  const QUuid& id() const { return id_; }
  const platform::Path& url() const { return url_; }
  const std::string& name() const { return name_; }  // last path component, bytes
  const std::string& path() const { return path_; }  // full path, bytes
  int64_t size() const { return size_; }
  const QDateTime& modificationDate() const { return modificationDate_; }
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected) { isSelected_ = selected; }
  // How the scan reached the copy; a move walks the same way (see platform::ItemTrail).
  const platform::ItemTrail& trail() const { return trail_; }
  platform::ListedItem listedItem() const { return {url_, trail_}; }

  QString displayName() const;
  QString displayPath() const;
  // Medium date and short time in the user's locale.
  QString formattedDate() const;

  bool operator==(const DuplicateFileItem& other) const { return id_ == other.id_; }

 private:
  QUuid id_;
  platform::Path url_;
  std::string name_;
  std::string path_;
  int64_t size_;
  QDateTime modificationDate_;
  bool isSelected_;
  platform::ItemTrail trail_;
};

// One set of files of equal size and identical contents. Only the file list changes after
// construction.
class DuplicateGroup {
 public:
  DuplicateGroup(int64_t size, std::vector<DuplicateFileItem> files);

  const QUuid& id() const { return id_; }
  int64_t size() const { return size_; }
  const std::vector<DuplicateFileItem>& files() const { return files_; }
  std::vector<DuplicateFileItem>& mutableFiles() { return files_; }
  void setFiles(std::vector<DuplicateFileItem> files) { files_ = std::move(files); }

  // Selected files times size.
  int64_t wastedSize() const;
  QString formattedSize() const;
  QString formattedWastedSize() const;

 private:
  QUuid id_;
  int64_t size_;
  std::vector<DuplicateFileItem> files_;
};

template <>
struct std::hash<DuplicateFileItem> {
  size_t operator()(const DuplicateFileItem& item) const noexcept { return qHash(item.id()); }
};
