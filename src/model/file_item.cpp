#include "model/file_item.h"

#include "platform/formatters.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// A fresh version-4 UUID from a per-thread xoshiro256** generator seeded by the system source:
// nodes are made by the million, and the system generator per node would dominate a scan.
class UuidSource {
 public:
  UuidSource() {
    QRandomGenerator* system = QRandomGenerator::system();
    for (uint64_t& word : state_) word = system->generate64();
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
  }

  QUuid next() {
    const uint64_t hi = step();
    const uint64_t lo = step();
    const uint32_t d1 = static_cast<uint32_t>(hi >> 32);
    const uint16_t d2 = static_cast<uint16_t>(hi >> 16);
    const uint16_t d3 = static_cast<uint16_t>((hi & 0x0fff) | 0x4000);  // version 4
    uchar b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uchar>(lo >> (56 - 8 * i));
    b[0] = static_cast<uchar>((b[0] & 0x3f) | 0x80);  // RFC 4122 variant
    return QUuid(d1, d2, d3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t step() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }
  uint64_t state_[4];
};

QUuid freshId() {
  thread_local UuidSource source;
  return source.next();
}

}  // namespace

FileItem::FileItem(platform::Path url, std::string name, bool isDirectory, int64_t size, int64_t fileCount,
                   FileCategory category, std::optional<FileItemList> children,
                   const std::weak_ptr<FileItem>& parent)
    : FileItem(Compact{}, std::make_shared<const platform::Path>(std::move(url)), true, std::move(name),
               isDirectory, size, fileCount, category, parent) {
  children_ = std::move(children);
}

FileItem::FileItem(Compact, SharedPath base, bool baseIsUrl, std::string name, bool isDirectory, int64_t size,
                   int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent)
    : id_(freshId()),
      base_(std::move(base)),
      name_(std::move(name)),
      parent_(parent),
      size_(size),
      fileCount_(fileCount),
      category_(category),
      isDirectory_(isDirectory),
      baseIsUrl_(baseIsUrl) {}

FileItemPtr FileItem::make(platform::Path url, std::string name, bool isDirectory, int64_t size,
                           int64_t fileCount, FileCategory category, std::optional<FileItemList> children,
                           const std::weak_ptr<FileItem>& parent) {
  return std::make_shared<FileItem>(std::move(url), std::move(name), isDirectory, size, fileCount, category,
                                    std::move(children), parent);
}

FileItemPtr FileItem::makeAt(SharedPath path, std::string name, bool isDirectory, int64_t size,
                             int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent) {
  // make_shared cannot reach the private constructor; one allocation either way matters here.
  struct Access : FileItem {
    Access(SharedPath p, std::string n, bool d, int64_t s, int64_t c, FileCategory k,
           const std::weak_ptr<FileItem>& up)
        : FileItem(Compact{}, std::move(p), true, std::move(n), d, s, c, k, up) {}
  };
  return std::make_shared<Access>(std::move(path), std::move(name), isDirectory, size, fileCount, category,
                                  parent);
}

FileItemPtr FileItem::makeIn(SharedPath folder, std::string name, bool isDirectory, int64_t size,
                             int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent) {
  struct Access : FileItem {
    Access(SharedPath p, std::string n, bool d, int64_t s, int64_t c, FileCategory k,
           const std::weak_ptr<FileItem>& up)
        : FileItem(Compact{}, std::move(p), false, std::move(n), d, s, c, k, up) {}
  };
  return std::make_shared<Access>(std::move(folder), std::move(name), isDirectory, size, fileCount, category,
                                  parent);
}

platform::Path FileItem::url() const {
  if (baseIsUrl_) return *base_;
  return *base_ / name_;
}

QString FileItem::displayName() const { return platform::displayName(name_); }

QString FileItem::formattedSize() const { return platform::formatFileBytes(size_); }

double FileItem::percentageOfParent() const {
  const FileItemPtr up = parent_.lock();
  if (!up || up->size() <= 0) return 1.0;
  return static_cast<double>(size_) / static_cast<double>(up->size());
}

ReclaimableStatus FileItem::reclaimableStatus() const { return reclaimableStatusFor(url()); }

QString FileItem::removalRationale() const { return removalRationaleFor(url(), category_); }

void sortLargestFirst(FileItemList& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const FileItemPtr& a, const FileItemPtr& b) { return a->size() > b->size(); });
}
