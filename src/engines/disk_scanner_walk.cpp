#include "engines/disk_scanner_walk.h"

#include "model/file_category.h"
#include "platform/queues.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace disk_scan {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

bool isSkippedName(const char* name) { return name[0] == '\0' || name[0] == '.'; }  // also "." and ".."

std::string joined(const std::string& folder, const char* name) {
  std::string path;
  path.reserve(folder.size() + 1 + std::char_traits<char>::length(name));
  path += folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool endsWithApp(std::string_view text) { return text.size() >= 4 && text.substr(text.size() - 4) == ".app"; }

// Raw entries of an open folder, read with getdents64 into a per-thread buffer. Hidden names,
// "." and ".." are passed over.
class Listing {
 public:
  Listing(int fd, char* buffer) : fd_(fd), buffer_(buffer) {}

  // False at the end (or on a read error). A name stays valid until the next call.
  bool next(const char** name, unsigned char* type) {
    for (;;) {
      if (offset_ >= length_) {
        const ssize_t n = ::getdents64(fd_, buffer_, kBufferSize);
        if (n <= 0) return false;
        length_ = static_cast<size_t>(n);
        offset_ = 0;
      }
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_ + offset_);
      offset_ += entry->d_reclen;
      if (isSkippedName(entry->d_name)) continue;
      *name = entry->d_name;
      *type = entry->d_type;
      return true;
    }
  }

 private:
  int fd_;
  char* buffer_;
  size_t offset_ = 0;
  size_t length_ = 0;
};

char* listingBuffer() {
  thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  return buffer.get();
}

char* walkBuffer() {
  thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  return buffer.get();
}

bool isOnPseudoFileSystem(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && platform::isPseudoFileSystemType(static_cast<long>(fs.f_type));
}

// Opens a folder at atFd/name without following a final link. -1 when the folder fails the
// readability test, cannot be opened, or is a kernel pseudo file system mounted there (checked
// only where the device changes). `path` is needed only when a file manager is asked first.
int openFolder(int atFd, const char* name, dev_t parentDevice, dev_t* device, const WalkOptions& options,
               const platform::Path* path) {
  if (options.fileManager && path && !isAccessibleAndReadable(*path, *options.fileManager)) return -1;
  const int fd = ::openat(atFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  if (st.st_dev != parentDevice && isOnPseudoFileSystem(fd)) {
    ::close(fd);
    return -1;
  }
  *device = st.st_dev;
  return fd;
}

// The iterative walk of a collapsed folder or bundle, starting from its open folder (closed here).
Totals walkOpenFolder(int rootFd, dev_t rootDevice, const platform::Path& rootPath, const WalkOptions& options,
                      const std::atomic<bool>& cancelled) {
  Totals totals;
  struct Pending {
    std::string path;
    dev_t parentDevice;
  };
  std::vector<Pending> stack;
  char* buffer = walkBuffer();
  int fd = rootFd;
  dev_t device = rootDevice;
  std::string path = rootPath.native();
  for (;;) {
    Listing listing(fd, buffer);
    const char* name;
    unsigned char type;
    while (listing.next(&name, &type)) {
      if (cancelled.load(std::memory_order_relaxed)) break;
      struct stat st;
      if (type == DT_DIR) {
        stack.push_back({joined(path, name), device});
      } else if (type == DT_REG) {
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          totals.bytes += st.st_size;
          ++totals.files;
        }
      } else if (type == DT_UNKNOWN && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
          stack.push_back({joined(path, name), device});
        } else if (S_ISREG(st.st_mode)) {
          totals.bytes += st.st_size;
          ++totals.files;
        }
      }
    }
    ::close(fd);
    fd = -1;
    while (fd < 0 && !stack.empty() && !cancelled.load(std::memory_order_relaxed)) {
      Pending next = std::move(stack.back());
      stack.pop_back();
      std::optional<platform::Path> asked;
      if (options.fileManager) asked.emplace(next.path);
      fd = openFolder(AT_FDCWD, next.path.c_str(), next.parentDevice, &device, options, asked ? &*asked : nullptr);
      path = std::move(next.path);
    }
    if (fd < 0) return totals;
  }
}

struct Context {
  Context(const WalkOptions& o, platform::WorkQueue& p, const std::atomic<bool>& c, ProgressSink& s)
      : options(o), pool(p), cancelled(c), sink(s) {}
  const WalkOptions& options;
  platform::WorkQueue& pool;
  const std::atomic<bool>& cancelled;
  ProgressSink& sink;
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;

  bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }
};

// One listed folder on its way through the walk. `pending` counts its own listing and each
// subfolder not yet finished; whoever brings it to 0 completes the folder and then its parent.
struct FolderJob {
  FileItemPtr node;
  FileItem::SharedPath path;
  FolderJob* parent = nullptr;
  size_t slot = 0;  // index of node in parent's children
  int level = 0;
  dev_t parentDevice = 0;
  std::atomic<int> pending{1};
};

// Counts progress records of one listing and hands them to the sink in batches.
class ProgressBatch {
 public:
  ProgressBatch(ProgressSink& sink, const platform::Path& folder) : sink_(sink), folder_(folder) {}
  void add(int64_t bytes, const FileItem* item) {
    ++items_;
    bytes_ += bytes;
    last_ = item;
    if (items_ >= 1024) flush();
  }
  void flush() {
    if (items_ == 0) return;
    sink_.record(items_, bytes_, folder_, last_->name());
    items_ = 0;
    bytes_ = 0;
  }

 private:
  ProgressSink& sink_;
  const platform::Path& folder_;
  int64_t items_ = 0;
  int64_t bytes_ = 0;
  const FileItem* last_ = nullptr;
};

// Sums the finished children, drops those that turned out unreadable, orders them.
void finish(FolderJob* job) {
  FileItem& node = *job->node;
  std::optional<FileItemList>& children = node.mutableChildren();
  if (!children) return;  // never listed: stays as built
  std::erase(*children, nullptr);
  int64_t bytes = 0;
  int64_t files = 0;
  for (const FileItemPtr& child : *children) {
    bytes += child->size();
    files += child->fileCount();
  }
  sortLargestFirst(*children);
  node.setSize(bytes);
  node.setFileCount(files);
}

void release(Context* ctx, FolderJob* job) {
  while (job->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    finish(job);
    FolderJob* parent = job->parent;
    delete job;
    if (!parent) {
      std::lock_guard lock(ctx->doneMutex);
      ctx->done = true;
      ctx->doneSignal.notify_all();
      return;
    }
    job = parent;
  }
}

// Leaves the folder out of its parent's children.
void exclude(FolderJob* job) { (*job->parent->node->mutableChildren())[job->slot] = nullptr; }

// Lists one folder: its files, bundles and collapsed folders become finished nodes, its other
// subfolders new jobs appended to `subfolders` (counted in the folder's pending first).
void listFolder(Context* ctx, FolderJob* job, std::deque<FolderJob*>& subfolders) {
  const WalkOptions& options = ctx->options;
  if (ctx->isCancelled()) {
    if (job->level == 1) exclude(job);  // a top-level folder not started is not merged
    release(ctx, job);
    return;
  }
  const std::string& path = job->path->native();
  dev_t device = 0;
  int fd;
  if (job->level == 0) {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) device = st.st_dev;
    if (fd >= 0 && isOnPseudoFileSystem(fd)) {  // a kernel pseudo file system as target: nothing to count
      ::close(fd);
      fd = -1;
    }
  } else {
    fd = openFolder(AT_FDCWD, path.c_str(), job->parentDevice, &device, options, job->path.get());
  }
  if (fd < 0) {
    if (job->level == 0) job->node->setChildren(FileItemList{});  // an empty listing
    else exclude(job);
    release(ctx, job);
    return;
  }

  const bool insideBundle = endsWithApp(path);
  const bool subfoldersListed = job->level == 0 || job->level < options.maxDepth;
  const std::weak_ptr<FileItem> self = job->node;
  thread_local FileItemList scratch;
  scratch.clear();
  size_t firstSubfolder = subfolders.size();
  ProgressBatch progress(ctx->sink, *job->path);

  Listing listing(fd, listingBuffer());
  const char* name;
  unsigned char type;
  while (listing.next(&name, &type)) {
    if (ctx->isCancelled()) break;
    bool isFolder = type == DT_DIR;
    int64_t size = 0;
    if (!isFolder) {
      if (type == DT_LNK) continue;
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) continue;
        isFolder = S_ISDIR(st.st_mode);
        size = st.st_size;
      }
    }
    if (!isFolder) {
      scratch.push_back(FileItem::makeIn(job->path, name, false, size, 1, file_category::fromFileName(name), self));
      progress.add(size, scratch.back().get());
      continue;
    }
    const std::string_view nameView(name);
    const bool isBundle = !insideBundle && endsWithApp(nameView);
    if (isBundle || !subfoldersListed) {
      const platform::Path childPath = *job->path / nameView;
      dev_t childDevice;
      const int childFd = openFolder(fd, name, device, &childDevice, options, &childPath);
      if (childFd < 0 && !isBundle) continue;  // unreadable folder: left out
      Totals totals;
      if (childFd >= 0) totals = walkOpenFolder(childFd, childDevice, childPath, options, ctx->cancelled);
      scratch.push_back(isBundle ? FileItem::makeIn(job->path, name, false, totals.bytes, 1,
                                                    file_category::fromFileName(nameView), self)
                                 : FileItem::makeIn(job->path, name, true, totals.bytes, totals.files,
                                                    FileCategory::other, self));
      progress.add(totals.bytes, scratch.back().get());
      continue;
    }
    auto childPath = std::make_shared<const platform::Path>(*job->path / nameView);
    auto* child = new FolderJob;
    child->node = FileItem::makeAt(childPath, name, true, 0, 1, FileCategory::other, self);
    child->path = std::move(childPath);
    child->parent = job;
    child->slot = scratch.size();
    child->level = job->level + 1;
    child->parentDevice = device;
    scratch.push_back(child->node);
    subfolders.push_back(child);
  }
  ::close(fd);
  job->node->setChildren(FileItemList(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end())));
  scratch.clear();
  progress.flush();

  job->pending.fetch_add(static_cast<int>(subfolders.size() - firstSubfolder), std::memory_order_relaxed);
  release(ctx, job);
}

void runJobs(Context* ctx, FolderJob* first);

void handOff(Context* ctx, FolderJob* job) {
  ctx->pool.async([ctx, job] { runJobs(ctx, job); });
}

// Works through a folder and everything below it depth first. Whenever the pool runs short of
// work, the oldest waiting folder (the nearest to the top, so likely the largest) goes to it.
void runJobs(Context* ctx, FolderJob* first) {
  std::deque<FolderJob*> waiting{first};
  while (!waiting.empty()) {
    if (ctx->options.handOffEverySubfolder) {
      while (waiting.size() > 1) {
        handOff(ctx, waiting.front());
        waiting.pop_front();
      }
    } else {
      while (waiting.size() > 1 && ctx->pool.queuedCount() < ctx->pool.threadCount()) {
        handOff(ctx, waiting.front());
        waiting.pop_front();
      }
    }
    FolderJob* job = waiting.back();
    waiting.pop_back();
    listFolder(ctx, job, waiting);
  }
}

}  // namespace

bool isAccessibleAndReadable(const platform::Path& path, const platform::FileManager& files) {
  bool isDirectory = false;
  if (!files.fileExists(path, &isDirectory)) return false;
  // The listing test and the open test come to the same on POSIX: the folder can be opened.
  if (isDirectory) return files.isDirectoryListable(path);
  return files.isReadable(path) || ::access(path.c_str(), R_OK) == 0;
}

FileItemPtr walkTree(const platform::Path& root, const WalkOptions& options, platform::WorkQueue& pool,
                     const std::atomic<bool>& cancelled, ProgressSink& sink) {
  std::string name = platform::lastComponent(root);
  if (name.empty()) name = root.native();
  auto rootPath = std::make_shared<const platform::Path>(root);
  FileItemPtr rootNode = FileItem::makeAt(rootPath, std::move(name), true, 0, 1, FileCategory::other, {});
  Context ctx{options, pool, cancelled, sink};
  auto* job = new FolderJob;
  job->node = rootNode;
  job->path = std::move(rootPath);
  std::deque<FolderJob*> topLevel;
  listFolder(&ctx, job, topLevel);
  for (FolderJob* folder : topLevel) handOff(&ctx, folder);  // one work item per top-level folder
  std::unique_lock lock(ctx.doneMutex);
  ctx.doneSignal.wait(lock, [&] { return ctx.done; });
  return rootNode;
}

Totals measureCollapsedFolder(const platform::Path& folder, const WalkOptions& options,
                              const std::atomic<bool>& cancelled) {
  if (options.fileManager && !isAccessibleAndReadable(folder, *options.fileManager)) return {};
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return {};
  }
  return walkOpenFolder(fd, st.st_dev, folder, options, cancelled);
}

}  // namespace disk_scan
