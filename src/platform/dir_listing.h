#pragma once

// POSIX folder listing for the walks (disk scanner, duplicate finder, file search).
//
// - Paths are bytes; nothing here is ever opened by a full path except a walk's root, so depth is
//   bounded neither by PATH_MAX nor by the descriptor limit.
// - FolderListing reads an open folder with getdents64; entries carry their d_type ("." and ".."
//   never appear; hidden names optionally skipped).
// - openSubfolder opens a folder relative to its parent, never following a final link; a folder
//   on another device is refused when it is a kernel pseudo file system (statfs type).
// - FolderTrail keeps the chain from a walk's root to the folder being walked with a bounded
//   number of descriptors open, reopening a closed one through ".." or from its nearest open
//   ancestor (device and inode checked).
// - DepthFirstWalk walks a subtree on one thread through a visitor; it can hand its shallowest
//   unlisted folders to other threads. spreadWalk, spreadWalkFromHere and walkOnPool run such
//   walks over a WorkQueue (walkThreadCount threads suit one).
//
// Entry types: a listed DT_UNKNOWN is resolved with fstatat (links not followed); a walk stats
// nothing else, so a visitor calls fstatat(entry.folderFd, entry.name, ..., AT_SYMLINK_NOFOLLOW)
// for what it needs (entry.status, when set, already holds that result).

#include "platform/path.h"
#include "platform/queues.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A getdents64 buffer. A listing in progress owns one; nested listings on one thread need one
// each. forThread(slot) gives a buffer per thread and slot.
class ListingBuffer {
 public:
  static constexpr size_t kSize = 64 * 1024;
  static constexpr int kWalkSlot = 1;  // the slot DepthFirstWalk lists with; callers use others
  ListingBuffer() : data_(new char[kSize]) {}
  char* data() { return data_.get(); }
  static ListingBuffer& forThread(int slot = 0);

 private:
  std::unique_ptr<char[]> data_;
};

struct ListedEntry {
  const char* name = nullptr;  // valid until the next call of next()
  unsigned char type = 0;      // d_type: DT_REG, DT_DIR, DT_LNK, ..., or DT_UNKNOWN
  ino_t inode = 0;
};

// The entries of an open folder (the descriptor stays the caller's), in the file system's order.
class FolderListing {
 public:
  FolderListing(int fd, ListingBuffer& buffer, bool skipHidden);
  // With a buffer of the caller's (at least a few KiB).
  FolderListing(int fd, char* buffer, size_t size, bool skipHidden);
  // False at the end or on a read error.
  bool next(ListedEntry* entry);
  bool failed() const { return failed_; }

 private:
  int fd_;
  char* buffer_;
  size_t size_;
  bool skipHidden_;
  bool failed_ = false;
  size_t offset_ = 0;
  size_t length_ = 0;
};

// An owned descriptor of an open folder, with the folder's device and inode.
class OpenFolder {
 public:
  OpenFolder() = default;
  OpenFolder(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
  OpenFolder(OpenFolder&& other) noexcept { *this = std::move(other); }
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() { close(); }

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  void close();
  int release();  // gives up ownership of the descriptor

 private:
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

bool isOnPseudoFileSystem(int fd);

// Threads for a walk's work queue: more than the cores (at least 64), since a walk that waits on
// the disk gains from more requests in flight, while a warm one loses little to the extra threads.
int walkThreadCount();

// A walk's root, links in the path followed. Closed when it cannot be opened as a folder. A root
// on a kernel pseudo file system is closed too, with *pseudo set (callers show it as empty).
OpenFolder openRootFolder(const Path& path, bool* pseudo = nullptr);

// The folder `name` inside the open folder parentFd (on parentDevice), a final link not followed.
// Closed when it is no folder, cannot be opened, or is a kernel pseudo file system mounted there.
OpenFolder openSubfolder(int parentFd, dev_t parentDevice, const char* name);

// The type of a listed entry: its d_type, or when that is DT_UNKNOWN, the type from fstatat (links
// not followed), with *status filled and *statted set. DT_UNKNOWN when even that fails.
unsigned char resolvedType(int folderFd, const ListedEntry& entry, struct stat* status, bool* statted);

// Opens a file that should be regular for reading without blocking on a FIFO or device: O_NONBLOCK
// and O_NOFOLLOW (a final link is refused unless followFinalLink), then fstat. -1 when it is no
// regular file or cannot be opened; the descriptor returned is blocking again.
int openRegularFileForReading(const Path& path, bool followFinalLink = true, struct stat* status = nullptr);
int openRegularFileForReadingAt(int folderFd, const char* name, bool followFinalLink = true,
                                struct stat* status = nullptr);

// The chain of open folders from a walk's root down to the folder being walked. At most
// `openLimit` descriptors stay open besides the root's.
class FolderTrail {
 public:
  static constexpr size_t kDefaultOpenLimit = 24;

  FolderTrail() = default;
  explicit FolderTrail(OpenFolder root, size_t openLimit = kDefaultOpenLimit);

  size_t size() const { return links_.size(); }
  bool empty() const { return links_.empty(); }
  // Descriptor of the folder at `level` (0: the root), reopened when it was closed; -1 when it can
  // no longer be reached as the same folder.
  int fd(size_t level);
  int lastFd() { return fd(links_.size() - 1); }
  dev_t device(size_t level) const { return links_[level].device; }
  ino_t inode(size_t level) const { return links_[level].inode; }
  // Opens subfolder `name` of the last folder (openSubfolder) and appends it; false when it fails.
  bool enter(const char* name);
  // Appends an already opened subfolder of the last folder.
  void enter(OpenFolder child, std::string name);
  // Drops the last folder.
  void leave();
  // Called before the trail closes the descriptor of a folder (its level and descriptor), so that
  // a caller still reading that folder can finish with it first.
  void setBeforeClose(std::function<void(size_t level, int fd)> beforeClose) { beforeClose_ = std::move(beforeClose); }

 private:
  struct Link {
    OpenFolder folder;  // closed while out of the open window
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
  };
  bool reopen(size_t level);
  void trimOpen(size_t keep);

  std::vector<Link> links_;
  std::function<void(size_t, int)> beforeClose_;
  size_t limit_ = kDefaultOpenLimit;
  size_t open_ = 0;  // open descriptors, the root's excluded
};

// The start of a subtree walk: its open folder and where it lies in the whole walk.
struct SubtreeRoot {
  OpenFolder folder;
  std::string path;                // bytes; tracked only when the rules ask for paths
  size_t depth = 0;                // of the folder in the whole walk (its top: 0)
  std::vector<uint32_t> position;  // listing index of each folder from the top down to it
  std::vector<FileIdentity> above;  // identity of each folder from the top down to its parent
};

struct WalkRules {
  bool skipHidden = false;   // names that begin with "." are neither visited nor entered
  bool trackPaths = false;   // WalkFolder::path is kept
  const std::atomic<bool>* stop = nullptr;  // checked per entry
  // Spread walks hand off every folder they can, not only while the pool has idle threads (tests).
  bool handOffEagerly = false;
  size_t openLimit = FolderTrail::kDefaultOpenLimit;
};

// The folder whose entries are being visited.
struct WalkFolder {
  int fd = -1;
  dev_t device = 0;
  size_t depth = 0;                  // the top of the whole walk: 0
  std::string_view path;             // empty unless tracked
  std::span<const uint32_t> position;  // as in SubtreeRoot; lexicographic order is listing order
  std::span<const FileIdentity> folders;  // identity of each folder from the top down to this one, as opened
};

// One entry met. A subfolder is entered (later, depth first) when the visitor says so.
struct WalkEntry {
  int folderFd = -1;
  const char* name = nullptr;
  unsigned char type = 0;            // DT_* of the entry itself; DT_UNKNOWN only when lstat failed
  const struct stat* status = nullptr;  // the entry's lstat when the walk took it, else nullptr
  uint32_t index = 0;                // position in the folder's listing
};

// A walk of one subtree on the calling thread. The visitor provides
//   bool onFolder(const WalkEntry&, const WalkFolder&)  -- a subfolder: true to enter it
//   void onFile(const WalkEntry&, const WalkFolder&)    -- every other entry (files, links, ...)
// and the hand-off, after each folder listed,
//   bool wantsHandOff()                  -- true while another thread would take work
//   void handOff(SubtreeRoot&&)          -- takes a subtree not yet listed (already opened)
// A subfolder that cannot be opened when its turn comes is passed over.
class DepthFirstWalk {
 public:
  DepthFirstWalk(SubtreeRoot root, const WalkRules& rules);

  template <class Visitor>
  void run(Visitor& visitor);

 private:
  struct Pending {
    std::string name;
    uint32_t index;
  };
  struct Level {
    std::vector<Pending> pending;
    size_t next = 0;
    size_t pathLength = 0;
    size_t positionLength = 0;
  };

  bool stopped() const { return rules_.stop && rules_.stop->load(std::memory_order_relaxed); }
  template <class Visitor>
  void listLast(Visitor& visitor);
  template <class Visitor>
  bool handOffShallowest(Visitor& visitor);
  void appendName(std::string_view name);
  FileIdentity identityAt(size_t level) const {
    return {static_cast<uint64_t>(trail_.device(level)), static_cast<uint64_t>(trail_.inode(level))};
  }

  WalkRules rules_;
  FolderTrail trail_;
  std::vector<Level> levels_;  // one per folder of the trail
  std::string path_;
  std::vector<uint32_t> position_;
  std::vector<FileIdentity> folders_;  // the SubtreeRoot's `above`, then one per folder of the trail
  size_t baseDepth_ = 0;
};

// Runs a walk of `root` over `pool`: while the pool has fewer items queued than it runs at once
// (WorkQueue::concurrency), a walker hands its shallowest unlisted folder to a new pool item. Each
// item gets its own visitor from make() (a std::unique_ptr, used on that item's thread only; it
// needs onFolder and onFile) and gives it to finish(std::unique_ptr&&) when its subtree is done.
// done() runs once, on the thread that finishes last, after every finish. Returns at once.
template <class Make, class Finish, class Done>
void spreadWalk(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish, Done done);

// spreadWalk whose top subtree is walked on the calling thread (which may be a thread of `pool`);
// done() runs on this thread before the call returns, or later on the thread that finishes last.
template <class Make, class Finish, class Done>
void spreadWalkFromHere(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish,
                        Done done);

// spreadWalk that blocks until done. Never call it on a thread of `pool`.
template <class Make, class Finish>
void walkOnPool(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish);

// ---- templates ----

template <class Visitor>
void DepthFirstWalk::run(Visitor& visitor) {
  if (trail_.empty()) return;
  listLast(visitor);
  while (!stopped() && visitor.wantsHandOff() && handOffShallowest(visitor)) {
  }
  while (!levels_.empty()) {
    if (stopped()) return;
    Level& level = levels_.back();
    if (level.next == level.pending.size()) {
      levels_.pop_back();
      if (levels_.empty()) return;
      trail_.leave();
      path_.resize(levels_.back().pathLength);
      position_.pop_back();
      folders_.pop_back();
      continue;
    }
    Pending& next = level.pending[level.next++];
    if (!trail_.enter(next.name.c_str())) continue;
    position_.push_back(next.index);
    folders_.push_back(identityAt(trail_.size() - 1));
    if (rules_.trackPaths) appendName(next.name);
    listLast(visitor);
    while (!stopped() && visitor.wantsHandOff() && handOffShallowest(visitor)) {
    }
  }
}

template <class Visitor>
void DepthFirstWalk::listLast(Visitor& visitor) {
  Level level;
  level.pathLength = path_.size();
  level.positionLength = position_.size();
  const size_t at = trail_.size() - 1;
  const int fd = trail_.lastFd();
  if (fd < 0) {
    levels_.push_back(std::move(level));
    return;
  }
  WalkFolder folder;
  folder.fd = fd;
  folder.device = trail_.device(at);
  folder.depth = baseDepth_ + at;
  folder.path = path_;
  folder.position = position_;
  folder.folders = folders_;
  FolderListing listing(fd, ListingBuffer::forThread(ListingBuffer::kWalkSlot), rules_.skipHidden);
  ListedEntry listed;
  uint32_t index = 0;
  while (listing.next(&listed)) {
    if (stopped()) break;
    WalkEntry entry;
    entry.folderFd = fd;
    entry.name = listed.name;
    entry.index = index++;
    struct stat status;
    bool statted = false;
    entry.type = resolvedType(fd, listed, &status, &statted);
    if (statted) entry.status = &status;
    if (entry.type == DT_DIR) {
      if (visitor.onFolder(entry, folder)) level.pending.push_back(Pending{listed.name, entry.index});
    } else {
      visitor.onFile(entry, folder);
    }
  }
  levels_.push_back(std::move(level));
}

// Hands off the last pending folder of the shallowest level that has one, keeping at least one
// for this walk. False when there is none to give.
template <class Visitor>
bool DepthFirstWalk::handOffShallowest(Visitor& visitor) {
  for (size_t k = 0; k < levels_.size(); ++k) {
    Level& level = levels_[k];
    const size_t keep = k + 1 == levels_.size() ? 1 : 0;
    while (level.next + keep < level.pending.size()) {
      Pending taken = std::move(level.pending.back());
      level.pending.pop_back();
      const int parentFd = trail_.fd(k);
      if (parentFd < 0) continue;
      OpenFolder child = openSubfolder(parentFd, trail_.device(k), taken.name.c_str());
      if (!child.isOpen()) continue;
      SubtreeRoot root;
      root.folder = std::move(child);
      if (rules_.trackPaths) {
        root.path.assign(path_, 0, level.pathLength);
        if (root.path.empty() || root.path.back() != '/') root.path += '/';
        root.path += taken.name;
      }
      root.depth = baseDepth_ + k + 1;
      root.position.assign(position_.begin(), position_.begin() + static_cast<std::ptrdiff_t>(level.positionLength));
      root.position.push_back(taken.index);
      root.above.assign(folders_.begin(), folders_.end() - static_cast<std::ptrdiff_t>(levels_.size() - 1 - k));
      visitor.handOff(std::move(root));
      return true;
    }
  }
  return false;
}

namespace walk_detail {

template <class Make, class Finish, class Done>
struct Spread {
  Spread(WorkQueue& p, const WalkRules& r, Make m, Finish f, Done d)
      : pool(p), rules(r), make(std::move(m)), finish(std::move(f)), done(std::move(d)) {}
  WorkQueue& pool;
  WalkRules rules;
  Make make;
  Finish finish;
  Done done;
  std::atomic<int> pending{0};
};

template <class Spread, class Visitor>
struct SpreadVisitor {
  std::shared_ptr<Spread> spread;
  Visitor* inner;
  bool onFolder(const WalkEntry& e, const WalkFolder& f) { return inner->onFolder(e, f); }
  void onFile(const WalkEntry& e, const WalkFolder& f) { inner->onFile(e, f); }
  bool wantsHandOff() const {
    return spread->rules.handOffEagerly || spread->pool.queuedCount() < spread->pool.concurrency();
  }
  void handOff(SubtreeRoot&& root);
};

// Walks one subtree of a spread walk on the calling thread (counted in `pending` already).
template <class Spread>
void walkSubtree(const std::shared_ptr<Spread>& spread, SubtreeRoot root) {
  auto visitor = spread->make();
  using Visitor = typename decltype(visitor)::element_type;
  SpreadVisitor<Spread, Visitor> outer{spread, visitor.get()};
  DepthFirstWalk walk(std::move(root), spread->rules);
  walk.run(outer);
  spread->finish(std::move(visitor));
  visitor.reset();
  if (spread->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) spread->done();
}

template <class Spread>
void submit(const std::shared_ptr<Spread>& spread, SubtreeRoot root) {
  spread->pending.fetch_add(1, std::memory_order_relaxed);
  auto shared = std::make_shared<SubtreeRoot>(std::move(root));
  spread->pool.async([spread, shared] { walkSubtree(spread, std::move(*shared)); });
}

template <class Spread, class Visitor>
void SpreadVisitor<Spread, Visitor>::handOff(SubtreeRoot&& root) {
  submit(spread, std::move(root));
}

}  // namespace walk_detail

template <class Make, class Finish, class Done>
void spreadWalk(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish, Done done) {
  using Spread = walk_detail::Spread<Make, Finish, Done>;
  auto spread = std::make_shared<Spread>(pool, rules, std::move(make), std::move(finish), std::move(done));
  walk_detail::submit(spread, std::move(root));
}

template <class Make, class Finish, class Done>
void spreadWalkFromHere(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish,
                        Done done) {
  using Spread = walk_detail::Spread<Make, Finish, Done>;
  auto spread = std::make_shared<Spread>(pool, rules, std::move(make), std::move(finish), std::move(done));
  spread->pending.fetch_add(1, std::memory_order_relaxed);
  walk_detail::walkSubtree(spread, std::move(root));
}

template <class Make, class Finish>
void walkOnPool(WorkQueue& pool, SubtreeRoot root, const WalkRules& rules, Make make, Finish finish) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  spreadWalk(pool, std::move(root), rules, std::move(make), std::move(finish), [wait] {
    std::lock_guard lock(wait->mutex);
    wait->done = true;
    wait->signal.notify_all();
  });
  std::unique_lock lock(wait->mutex);
  wait->signal.wait(lock, [&] { return wait->done; });
}

}  // namespace platform
