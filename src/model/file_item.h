#pragma once

#include "model/file_category.h"
#include "model/reclaimable_status.h"
#include "platform/path.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileItem;
using FileItemPtr = std::shared_ptr<FileItem>;
using FileItemList = std::vector<FileItemPtr>;

// One node of the scanned size tree. Shared reference object: a node owns its children, the parent
// link is weak. Identity, equality and hashing go by id alone. Editing a field notifies nobody.
//
// The node is kept small (a scan may hold millions): the url is not stored per node but derived
// from a folder path that siblings share and the node's own name, and the device of its identity
// is a 16-bit index into the process's table of devices, in one word with the file count and the
// flags.
class FileItem {
 public:
  FileItem(platform::Path url, std::string name, bool isDirectory, int64_t size, int64_t fileCount = 1,
           FileCategory category = FileCategory::other, std::optional<FileItemList> children = std::nullopt,
           const std::weak_ptr<FileItem>& parent = {});

  static FileItemPtr make(platform::Path url, std::string name, bool isDirectory, int64_t size,
                          int64_t fileCount = 1, FileCategory category = FileCategory::other,
                          std::optional<FileItemList> children = std::nullopt,
                          const std::weak_ptr<FileItem>& parent = {});

  // Compact forms for tree builders. makeAt: the node's url is *path itself (a folder passes the
  // same pointer on to its children). makeIn: the node's url is *folder / name.
  using SharedPath = std::shared_ptr<const platform::Path>;
  static FileItemPtr makeAt(SharedPath path, std::string name, bool isDirectory, int64_t size,
                            int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent);
  static FileItemPtr makeIn(SharedPath folder, std::string name, bool isDirectory, int64_t size,
                            int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent);

  const QUuid& id() const { return id_; }
  platform::Path url() const;
  const std::string& name() const { return name_; }  // bytes as listed
  QString displayName() const;                        // for display
  bool isDirectory() const { return isDirectory_; }
  // Device and inode of what the scan listed here; nullopt when it recorded none.
  std::optional<platform::FileIdentity> identity() const;
  // Records none once the device table is full (65,535 devices met by the process).
  void setIdentity(const platform::FileIdentity& identity);

  int64_t size() const { return size_; }
  void setSize(int64_t size) { size_ = size; }
  int64_t fileCount() const { return fileCount_; }
  void setFileCount(int64_t count) { fileCount_ = count; }  // |count| < 2^39
  FileCategory category() const { return static_cast<FileCategory>(category_); }
  void setCategory(FileCategory category) { category_ = static_cast<uint8_t>(category); }

  const std::optional<FileItemList>& children() const { return children_; }
  std::optional<FileItemList>& mutableChildren() { return children_; }
  void setChildren(std::optional<FileItemList> children) { children_ = std::move(children); }

  FileItemPtr parent() const { return parent_.lock(); }
  void setParent(const std::weak_ptr<FileItem>& parent) { parent_ = parent; }

  // size through the byte-count formatter, file style.
  QString formattedSize() const;
  // Share of the parent as a fraction 0...1; 1.0 without a parent or when the parent's size <= 0.
  double percentageOfParent() const;
  ReclaimableStatus reclaimableStatus() const;
  QString removalRationale() const;

  bool operator==(const FileItem& other) const { return id_ == other.id_; }

 private:
  struct Compact {};
  FileItem(Compact, SharedPath base, bool baseIsUrl, std::string name, bool isDirectory, int64_t size,
           int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent);
  // The pooled allocation behind makeAt and makeIn.
  static FileItemPtr makeCompact(SharedPath base, bool baseIsUrl, std::string name, bool isDirectory, int64_t size,
                                 int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent);

  // The size first: next to the shared count, so a walk that reads sizes and copies pointers
  // touches one cache line per node.
  int64_t size_;
  int64_t fileCount_ : 40;
  uint64_t device_ : 16 = 0;  // index in the device table, from 1; 0: no identity recorded
  uint64_t category_ : 5;
  uint64_t isDirectory_ : 1;
  uint64_t baseIsUrl_ : 1;
  QUuid id_;
  SharedPath base_;  // the url itself (baseIsUrl_) or the folder that lists the node
  std::string name_;
  std::optional<FileItemList> children_;
  std::weak_ptr<FileItem> parent_;
  uint64_t inode_ = 0;
};

// Stable in-place sort, larger size first; equal sizes keep their order.
void sortLargestFirst(FileItemList& items);

// True when `node` is `ancestor` or lies below it (by id).
bool isSameOrDescendant(const FileItemPtr& node, const FileItemPtr& ancestor);

// Rules on a path alone (lower-cased internally), shared with anything that shows a status.
ReclaimableStatus reclaimableStatusFor(const platform::Path& url);
QString removalRationaleFor(const platform::Path& url, FileCategory category);

template <>
struct std::hash<FileItem> {
  size_t operator()(const FileItem& item) const noexcept { return qHash(item.id()); }
};
