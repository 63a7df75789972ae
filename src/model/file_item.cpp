/*
 * Implements the nodes of the size tree and the storage that keeps them small. Tree builders go
 * through makeAt or makeIn to makeCompact, which places the node and its shared count in the
 * calling thread's current chunk, while make uses the ordinary heap. Devices are swapped for small
 * indexes in a process-wide table guarded by a mutex. Nodes may be freed on any thread, since a
 * chunk's atomic counter decides when its memory goes back.
 */
#include "model/file_item.h"

#include "platform/formatters.h"
#include "platform/random_uuid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>

namespace {

QUuid freshId() { return platform::fastRandomUuid(); }

// The devices of the identities nodes record, numbered from 1 in the order first met. An entry is
// written once, before any node holds its index, so reading it needs no lock.
class DeviceTable {
 public:
  // Indexes run from 1 to 65,535, all that the 16-bit field of a node can hold besides 0.
  static constexpr size_t kCapacity = (size_t{1} << 16) - 1;

  // 0 once the table is full.
  uint16_t indexOf(uint64_t device) {
    // Remembers this thread's last hit, so a run of files on one device takes the lock once. A
    // lastIndex of 0 means nothing is remembered yet.
    thread_local uint64_t lastDevice = 0;
    thread_local uint16_t lastIndex = 0;
    if (lastIndex != 0 && lastDevice == device) return lastIndex;
    std::lock_guard lock(mutex_);
    size_t i = 0;
    while (i < count_ && devices_[i] != device) ++i;
    if (i == count_) {
      // Nothing is remembered here, so a device that finds the table full searches it again under
      // the lock on every call.
      if (count_ == kCapacity) return 0;
      devices_[count_++] = device;
    }
    lastDevice = device;
    lastIndex = static_cast<uint16_t>(i + 1);
    return lastIndex;
  }

  // Needs an index that indexOf returned and that is not 0; index 1 reads slot 0.
  uint64_t device(uint16_t index) const { return devices_[index - 1]; }

 private:
  std::mutex mutex_;
  size_t count_ = 0;
  std::array<uint64_t, kCapacity> devices_{};
};

// Initialised at compile time, so it is ready before any dynamic initialiser runs.
constinit DeviceTable deviceTable;

// Nodes built by tree builders come from per-thread chunks taken straight from the kernel, bump
// allocated and given back once the last node in them is gone. Besides saving the allocator's
// per-block overhead, this keeps many building threads from growing their allocator heaps page by
// page, which serialises them on the process's memory-map lock.
class NodeArena {
 public:
  static constexpr size_t kChunkSize = size_t{2} << 20;  // aligned to its size

  ~NodeArena() { retire(); }

  // Rounds the offset up to the alignment, a power of two: used_ 20 with alignment 8 gives (20 +
  // 7) & ~7 = 24. A block that does not fit retires the chunk and starts a new one.
  void* allocate(size_t bytes, size_t alignment) {
    size_t offset = (used_ + alignment - 1) & ~(alignment - 1);
    if (!chunk_ || offset + bytes > kChunkSize) {
      retire();
      if (!fresh() || bytes > kChunkSize - sizeof(Header)) throw std::bad_alloc();
      offset = (used_ + alignment - 1) & ~(alignment - 1);
    }
    used_ = offset + bytes;
    ++allocated_;
    return reinterpret_cast<char*>(chunk_) + offset;
  }

  // Finds the header by clearing the low 21 bits of the address, which works because a chunk is
  // aligned to its size and a block starts inside it. The calling thread need not be the one that
  // allocated.
  static void release(void* block) {
    auto* header = reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkSize - 1));
    drop(header, 1);
  }

 private:
  // live starts at a large bias that the owner removes, less what it handed out, when it moves
  // on; each release takes one off, so it reaches 0 only when the chunk is retired and empty.
  struct alignas(16) Header {
    std::atomic<int64_t> live;
  };
  // Example: a chunk hands out 3 blocks and one is freed, leaving kBias - 1. Retiring takes off
  // kBias - 3, which leaves 2, and the last two releases bring it to 0.
  static constexpr int64_t kBias = int64_t{1} << 62;

  static void drop(Header* header, int64_t count) {
    // fetch_sub returns the value before the subtraction, so equality with count means the counter
    // is now 0. The acquire-release order makes the other threads' last writes to the chunk happen
    // before it is unmapped.
    if (header->live.fetch_sub(count, std::memory_order_acq_rel) == count) ::munmap(header, kChunkSize);
  }

  bool fresh() {
    // mmap promises page alignment only, so twice the size is mapped and the ends are trimmed. A
    // start 1 MiB past a 2 MiB boundary loses 1 MiB at the front and 1 MiB at the back.
    void* area = ::mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + kChunkSize - 1) & ~(kChunkSize - 1);
    if (aligned > start) ::munmap(area, aligned - start);
    if (aligned + kChunkSize < start + 2 * kChunkSize) {
      ::munmap(reinterpret_cast<void*>(aligned + kChunkSize), start + 2 * kChunkSize - aligned - kChunkSize);
    }
    chunk_ = reinterpret_cast<Header*>(aligned);
    new (chunk_) Header{kBias};
    used_ = sizeof(Header);
    allocated_ = 0;
    return true;
  }

  void retire() {
    if (!chunk_) return;
    Header* header = chunk_;
    chunk_ = nullptr;
    // The header must not be touched after this, as the call unmaps the chunk if its blocks are
    // all freed.
    drop(header, kBias - allocated_);
  }

  Header* chunk_ = nullptr;
  size_t used_ = 0;
  int64_t allocated_ = 0;
};

NodeArena& nodeArena() {
  thread_local NodeArena arena;
  return arena;
}

template <typename T>
struct NodeAllocator {
  using value_type = T;
  // Holds no state, so all instances compare equal and memory from one may be released through
  // another.
  NodeAllocator() = default;
  template <typename U>
  NodeAllocator(const NodeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(nodeArena().allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* block, size_t) { NodeArena::release(block); }
  template <typename U>
  bool operator==(const NodeAllocator<U>&) const { return true; }
};

}  // namespace

// Gives the node a path of its own as the complete url, so name plays no part in url(). The
// children are taken as they are; their parent links are not set here.
FileItem::FileItem(platform::Path url, std::string name, bool isDirectory, int64_t size, int64_t fileCount,
                   FileCategory category, std::optional<FileItemList> children,
                   const std::weak_ptr<FileItem>& parent)
    : FileItem(Compact{}, std::make_shared<const platform::Path>(std::move(url)), true, std::move(name),
               isDirectory, size, fileCount, category, parent) {
  children_ = std::move(children);
}

FileItem::FileItem(Compact, SharedPath base, bool baseIsUrl, std::string name, bool isDirectory, int64_t size,
                   int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent)
    : size_(size),
      fileCount_(fileCount),
      category_(static_cast<uint8_t>(category)),
      isDirectory_(isDirectory),
      baseIsUrl_(baseIsUrl),
      id_(freshId()),
      base_(std::move(base)),
      name_(std::move(name)),
      parent_(parent) {}

FileItemPtr FileItem::make(platform::Path url, std::string name, bool isDirectory, int64_t size,
                           int64_t fileCount, FileCategory category, std::optional<FileItemList> children,
                           const std::weak_ptr<FileItem>& parent) {
  return std::make_shared<FileItem>(std::move(url), std::move(name), isDirectory, size, fileCount, category,
                                    std::move(children), parent);
}

FileItemPtr FileItem::makeCompact(SharedPath base, bool baseIsUrl, std::string name, bool isDirectory, int64_t size,
                                  int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent) {
  // allocate_shared cannot reach the private constructor.
  struct Access : FileItem {
    Access(SharedPath p, bool u, std::string n, bool d, int64_t s, int64_t c, FileCategory k,
           const std::weak_ptr<FileItem>& up)
        : FileItem(Compact{}, std::move(p), u, std::move(n), d, s, c, k, up) {}
  };
  // Node and shared count share one block, which is released only when the weak references are
  // gone too, such as the parent links of surviving children.
  return std::allocate_shared<Access>(NodeAllocator<Access>(), std::move(base), baseIsUrl, std::move(name),
                                      isDirectory, size, fileCount, category, parent);
}

FileItemPtr FileItem::makeAt(SharedPath path, std::string name, bool isDirectory, int64_t size,
                             int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent) {
  return makeCompact(std::move(path), true, std::move(name), isDirectory, size, fileCount, category, parent);
}

FileItemPtr FileItem::makeIn(SharedPath folder, std::string name, bool isDirectory, int64_t size,
                             int64_t fileCount, FileCategory category, const std::weak_ptr<FileItem>& parent) {
  return makeCompact(std::move(folder), false, std::move(name), isDirectory, size, fileCount, category, parent);
}

// Builds a new path for a makeIn node on each call: folder /a/b and name c give /a/b/c.
platform::Path FileItem::url() const {
  if (baseIsUrl_) return *base_;
  return *base_ / name_;
}

std::optional<platform::FileIdentity> FileItem::identity() const {
  if (device_ == 0) return std::nullopt;
  return platform::FileIdentity{deviceTable.device(static_cast<uint16_t>(device_)), inode_};
}

void FileItem::setIdentity(const platform::FileIdentity& identity) {
  device_ = deviceTable.indexOf(identity.device);
  // Without a device index the inode alone would identify nothing, so it is cleared as well.
  inode_ = device_ != 0 ? identity.inode : 0;
}

QString FileItem::displayName() const { return platform::displayName(name_); }

QString FileItem::formattedSize() const { return platform::formatFileBytes(size_); }

double FileItem::percentageOfParent() const {
  // Locking keeps the parent alive while its size is read.
  const FileItemPtr up = parent_.lock();
  if (!up || up->size() <= 0) return 1.0;
  return static_cast<double>(size_) / static_cast<double>(up->size());
}

ReclaimableStatus FileItem::reclaimableStatus() const { return reclaimableStatusFor(url()); }

QString FileItem::removalRationale() const { return removalRationaleFor(url(), category()); }

// Climbs the parent links, so the cost is the depth of the node. A null node or ancestor gives
// false.
bool isSameOrDescendant(const FileItemPtr& node, const FileItemPtr& ancestor) {
  if (!ancestor) return false;
  for (FileItemPtr step = node; step; step = step->parent())
    if (step->id() == ancestor->id()) return true;
  return false;
}

// The comparison must stay strict: with >= equal sizes would each come before the other, which the
// sort does not allow.
void sortLargestFirst(FileItemList& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const FileItemPtr& a, const FileItemPtr& b) { return a->size() > b->size(); });
}
