#include "engines/disk_scanner_walk.h"

#include "model/file_category.h"
#include "platform/dir_listing.h"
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

bool endsWithApp(std::string_view text) { return text.size() >= 4 && text.substr(text.size() - 4) == ".app"; }

// Opens a folder at atFd/name (platform::openSubfolder) after the readability test of the file
// manager, when one is asked. `path` is needed only then.
platform::OpenFolder openFolder(int atFd, const char* name, dev_t parentDevice, const WalkOptions& options,
                                const platform::Path* path) {
  if (options.fileManager && path && !isAccessibleAndReadable(*path, *options.fileManager)) return {};
  return platform::openSubfolder(atFd, parentDevice, name);
}

// Sums the regular, non-hidden files of a subtree.
class SumVisitor {
 public:
  explicit SumVisitor(const WalkOptions& options) : options_(options) {}

  bool onFolder(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    if (!options_.fileManager) return true;
    std::string path(folder.path);
    path += '/';
    path += entry.name;
    return isAccessibleAndReadable(platform::Path(std::move(path)), *options_.fileManager);
  }
  void onFile(const platform::WalkEntry& entry, const platform::WalkFolder&) {
    if (entry.type != DT_REG) return;
    struct stat st;
    const struct stat* status = entry.status;
    if (!status) {
      if (::fstatat(entry.folderFd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      status = &st;
    }
    if (!S_ISREG(status->st_mode)) return;
    totals.bytes += status->st_size;
    ++totals.files;
  }
  bool wantsHandOff() const { return false; }
  void handOff(platform::SubtreeRoot&&) {}

  Totals totals;

 private:
  const WalkOptions& options_;
};

platform::WalkRules sumRules(const WalkOptions& options, const std::atomic<bool>& cancelled) {
  platform::WalkRules rules;
  rules.skipHidden = true;
  rules.trackPaths = options.fileManager != nullptr;
  rules.stop = &cancelled;
  return rules;
}

// The walk of a collapsed folder or bundle, starting from its open folder.
Totals walkOpenFolder(platform::OpenFolder folder, const platform::Path& path, const WalkOptions& options,
                      const std::atomic<bool>& cancelled) {
  platform::SubtreeRoot root;
  root.folder = std::move(folder);
  if (options.fileManager) root.path = path.native();
  platform::DepthFirstWalk walk(std::move(root), sumRules(options, cancelled));
  SumVisitor visitor(options);
  walk.run(visitor);
  return visitor.totals;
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

// A collapsed folder or bundle being summed, counted in its parent's pending. Its subtree walk
// is spread over the pool as the node walk is (the sum does not depend on the order).
struct SumJob {
  Context* ctx;
  FolderJob* parent;
  FileItemPtr node;
  bool isBundle;
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> files{0};
};

void completeSum(SumJob* sum) {
  const int64_t bytes = sum->bytes.load(std::memory_order_relaxed);
  sum->node->setSize(bytes);
  if (!sum->isBundle) sum->node->setFileCount(sum->files.load(std::memory_order_relaxed));
  sum->ctx->sink.record(1, bytes, *sum->parent->path, sum->node->name());
  Context* ctx = sum->ctx;
  FolderJob* parent = sum->parent;
  delete sum;
  release(ctx, parent);
}

// Sums the open folder into node: handed to the pool when it would otherwise idle, else walked
// here, handing its own subfolders to the pool whenever threads fall idle.
void sumCollapsed(Context* ctx, FolderJob* parent, FileItemPtr node, platform::OpenFolder folder,
                  const std::optional<platform::Path>& path, bool isBundle) {
  auto* sum = new SumJob{ctx, parent, std::move(node), isBundle};
  parent->pending.fetch_add(1, std::memory_order_relaxed);
  platform::SubtreeRoot root;
  root.folder = std::move(folder);
  if (path) root.path = path->native();
  platform::WalkRules rules = sumRules(ctx->options, ctx->cancelled);
  rules.handOffEagerly = ctx->options.handOffEverySubfolder;
  auto make = [sum] { return std::make_unique<SumVisitor>(sum->ctx->options); };
  auto finish = [sum](std::unique_ptr<SumVisitor>&& visitor) {
    sum->bytes.fetch_add(visitor->totals.bytes, std::memory_order_relaxed);
    sum->files.fetch_add(visitor->totals.files, std::memory_order_relaxed);
  };
  auto done = [sum] { completeSum(sum); };
  if (rules.handOffEagerly || ctx->pool.queuedCount() < ctx->pool.threadCount()) {
    platform::spreadWalk(ctx->pool, std::move(root), rules, make, finish, done);
  } else {
    platform::spreadWalkFromHere(ctx->pool, std::move(root), rules, make, finish, done);
  }
}

// Lists one folder: its files become finished nodes, its bundles and collapsed folders nodes
// summed by sumCollapsed, its other subfolders new jobs appended to `subfolders` (counted in the
// folder's pending first).
void listFolder(Context* ctx, FolderJob* job, std::deque<FolderJob*>& subfolders) {
  const WalkOptions& options = ctx->options;
  if (ctx->isCancelled()) {
    if (job->level == 1) exclude(job);  // a top-level folder not started is not merged
    release(ctx, job);
    return;
  }
  const std::string& path = job->path->native();
  // A kernel pseudo file system as target: nothing to count.
  platform::OpenFolder folder = job->level == 0
                                    ? platform::openRootFolder(*job->path)
                                    : openFolder(AT_FDCWD, path.c_str(), job->parentDevice, options, job->path.get());
  if (!folder.isOpen()) {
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

  const int fd = folder.fd();
  const dev_t device = folder.device();
  platform::FolderListing listing(fd, platform::ListingBuffer::forThread(0), true);
  platform::ListedEntry listed;
  while (listing.next(&listed)) {
    if (ctx->isCancelled()) break;
    const char* name = listed.name;
    const unsigned char type = listed.type;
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
      std::optional<platform::Path> childPath;
      if (options.fileManager) childPath.emplace(*job->path / nameView);
      platform::OpenFolder child = openFolder(fd, name, device, options, childPath ? &*childPath : nullptr);
      if (!child.isOpen() && !isBundle) continue;  // unreadable folder: left out
      scratch.push_back(isBundle
                            ? FileItem::makeIn(job->path, name, false, 0, 1, file_category::fromFileName(nameView), self)
                            : FileItem::makeIn(job->path, name, true, 0, 0, FileCategory::other, self));
      if (!child.isOpen()) {  // an unreadable bundle weighs nothing
        progress.add(0, scratch.back().get());
        continue;
      }
      sumCollapsed(ctx, job, scratch.back(), std::move(child), childPath, isBundle);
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
  folder.close();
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
  platform::OpenFolder open = platform::openRootFolder(folder);
  if (!open.isOpen()) return {};
  return walkOpenFolder(std::move(open), folder, options, cancelled);
}

}  // namespace disk_scan
