#include "engines/disk_scanner_walk.h"

#include "model/file_category.h"
#include "platform/dir_listing.h"
#include "platform/queues.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <span>
#include <tuple>
#include <unordered_set>

namespace disk_scan {

namespace {

// The listing buffers of a node folder and of a collapsed folder listed while it is (the
// collapsed folders' subtree walks list with ListingBuffer::kWalkSlot).
constexpr int kNodeSlot = 0;
constexpr int kCollapsedSlot = 2;

platform::FileIdentity identityOf(const platform::OpenFolder& folder) {
  return {static_cast<uint64_t>(folder.device()), static_cast<uint64_t>(folder.inode())};
}

bool endsWithApp(std::string_view text) { return text.size() >= 4 && text.substr(text.size() - 4) == ".app"; }

// Opens a folder at atFd/name (platform::openSubfolder) after the readability test of the file
// manager, when one is asked. `path` is needed only then.
platform::OpenFolder openFolder(int atFd, const char* name, dev_t parentDevice, const WalkOptions& options,
                                const platform::Path* path) {
  if (options.fileManager && path && !isAccessibleAndReadable(*path, *options.fileManager)) return {};
  return platform::openSubfolder(atFd, parentDevice, name);
}

// A file with more than one link, met at one of its names.
struct LinkedFile {
  uint64_t device;
  uint64_t inode;
  int64_t size;
};

bool hasOtherNames(const struct stat& status) { return !S_ISDIR(status.st_mode) && status.st_nlink > 1; }

// Adds the entry of the folder at folderFd to *totals when it is a regular file, and to *linked when
// that file has other names. `status` is its lstat when already taken, else nullptr.
void addRegularFile(Totals* totals, std::vector<LinkedFile>* linked, int folderFd, const char* name, unsigned char type,
                    const struct stat* status) {
  if (type != DT_REG) return;
  struct stat st;
  if (!status) {
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    status = &st;
  }
  if (!S_ISREG(status->st_mode)) return;
  totals->bytes += status->st_size;
  ++totals->files;
  if (hasOtherNames(*status)) {
    linked->push_back({static_cast<uint64_t>(status->st_dev), static_cast<uint64_t>(status->st_ino), status->st_size});
  }
}

bool sameFile(const LinkedFile& a, const LinkedFile& b) { return a.device == b.device && a.inode == b.inode; }

// Sums the regular, non-hidden files of a subtree.
class SumVisitor {
 public:
  explicit SumVisitor(const WalkOptions& options) : options_(options) {}

  bool onFolder(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    ++listed;
    if (!options_.fileManager) return true;
    std::string path(folder.path);
    path += '/';
    path += entry.name;
    return isAccessibleAndReadable(platform::Path(std::move(path)), *options_.fileManager);
  }
  void onFile(const platform::WalkEntry& entry, const platform::WalkFolder&) {
    ++listed;
    addRegularFile(&totals, &linked, entry.folderFd, entry.name, entry.type, entry.status);
  }
  bool wantsHandOff() const { return false; }
  void handOff(platform::SubtreeRoot&&) {}

  Totals totals;
  std::vector<LinkedFile> linked;  // counted in totals
  int64_t listed = 0;              // entries met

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
  // Each file once.
  std::vector<LinkedFile>& linked = visitor.linked;
  std::sort(linked.begin(), linked.end(), [](const LinkedFile& a, const LinkedFile& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  });
  for (size_t i = 1; i < linked.size(); ++i) {
    if (sameFile(linked[i], linked[i - 1])) visitor.totals.bytes -= linked[i].size;
  }
  return visitor.totals;
}

// Where names of files with other names were counted: a node of the tree and its place in listing
// order, `above` (the listing index of each folder below the root down to the node's, shared by
// the nodes of one listing) then `slot`.
struct LinkedNode {
  FileItem* node;
  std::shared_ptr<const std::vector<uint32_t>> above;
  uint32_t slot;
  uint32_t rank = 0;  // in listing order among the linked nodes, set by the resolve
  int64_t taken = 0;  // the bytes of its names that weigh nothing, set by the resolve
};

struct LinkedName {
  LinkedFile file;
  LinkedNode* node;
};

// The names one thread kept in one walk. Threads append to their own, so that none waits for
// another (a listing that waits would pass for one waiting for the disk).
struct LinkedNames {
  std::deque<LinkedNode> nodes;  // a deque: the names point into it
  std::vector<LinkedName> names;
};

// Their positions, `above` then `slot`, compared element by element.
bool listedBefore(const LinkedNode& a, const LinkedNode& b) {
  const size_t lengthA = a.above->size() + 1;
  const size_t lengthB = b.above->size() + 1;
  for (size_t i = 0; i < std::min(lengthA, lengthB); ++i) {
    const uint32_t x = i < a.above->size() ? (*a.above)[i] : a.slot;
    const uint32_t y = i < b.above->size() ? (*b.above)[i] : b.slot;
    if (x != y) return x < y;
  }
  return lengthA < lengthB;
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
  std::atomic<int64_t> listed{0};  // entries met in all listings
  std::atomic<int> sampledListings{0};
  std::atomic<int> waitedListings{0};
  std::atomic<bool> widened{false};  // the pool runs all its threads
  const uint64_t walk = nextWalk.fetch_add(1, std::memory_order_relaxed);
  std::mutex linkedMutex;          // guards `linked`
  std::deque<LinkedNames> linked;  // one per thread that kept names

  bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }

  LinkedNames& linkedOfThisThread() {
    thread_local uint64_t owner = 0;
    thread_local LinkedNames* own = nullptr;
    if (owner != walk) {
      std::lock_guard lock(linkedMutex);
      own = &linked.emplace_back();
      owner = walk;
    }
    return *own;
  }

  static inline std::atomic<uint64_t> nextWalk{1};
};

// One listed folder on its way through the walk. `pending` counts its own listing and each
// subfolder not yet finished; whoever brings it to 0 completes the folder and then its parent.
// The folder stays open while `unopened` of its subfolders have still to be opened from it.
struct FolderJob {
  FileItemPtr node;
  FileItem::SharedPath path;
  FolderJob* parent = nullptr;
  size_t slot = 0;  // index of node in parent's children
  int level = 0;
  dev_t parentDevice = 0;
  std::atomic<int> pending{1};
  platform::OpenFolder folder;
  std::atomic<int> unopened{0};
  // Names of files with other names were counted below: the children stay in listing order, to be
  // sorted once those files count once.
  std::atomic<bool> keepsListingOrder{false};
};

// A name of a file with other names, counted in `node`, the child of a listed folder at `slot`.
struct CountedName {
  FileItem* node;
  size_t slot;
  LinkedFile file;
};

// Keeps the names counted in children of the job's folder for the resolve after the walk
// (countEachFileOnce); the names of one node are consecutive.
void keepLinked(Context* ctx, FolderJob* job, std::span<const CountedName> names) {
  if (names.empty()) return;
  job->keepsListingOrder.store(true, std::memory_order_relaxed);
  auto above = std::make_shared<std::vector<uint32_t>>();
  for (const FolderJob* folder = job; folder->parent; folder = folder->parent) {
    above->push_back(static_cast<uint32_t>(folder->slot));
  }
  std::reverse(above->begin(), above->end());
  LinkedNames& linked = ctx->linkedOfThisThread();
  const FileItem* last = nullptr;
  for (const CountedName& name : names) {
    if (name.node != last) linked.nodes.push_back({name.node, above, static_cast<uint32_t>(name.slot)});
    last = name.node;
    linked.names.push_back({name.file, &linked.nodes.back()});
  }
}

// The same for the files summed into one collapsed folder or bundle.
void keepLinked(Context* ctx, FolderJob* job, FileItem* node, size_t slot, std::span<const LinkedFile> files) {
  std::vector<CountedName> names;
  names.reserve(files.size());
  for (const LinkedFile& file : files) names.push_back({node, slot, file});
  keepLinked(ctx, job, names);
}

// One subfolder of the job's folder has been opened (or will never be): the last one closes it.
void subfolderOpened(FolderJob* job) {
  if (job->unopened.fetch_sub(1, std::memory_order_acq_rel) == 1) job->folder.close();
}

// Sums the finished children, drops those that turned out unreadable, orders them (unless that
// waits for the resolve).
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
  if (!job->keepsListingOrder.load(std::memory_order_relaxed)) sortLargestFirst(*children);
  node.setSize(bytes);
  node.setFileCount(files);
}

void release(Context* ctx, FolderJob* job) {
  while (job->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    finish(job);
    FolderJob* parent = job->parent;
    if (parent && job->keepsListingOrder.load(std::memory_order_relaxed)) {
      parent->keepsListingOrder.store(true, std::memory_order_relaxed);
    }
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

// True while the pool has fewer items queued than it runs at once (or every subfolder is to be
// handed off).
bool wantsWork(const Context* ctx) {
  return ctx->options.handOffEverySubfolder || ctx->pool.queuedCount() < ctx->pool.concurrency();
}

// The number of times the calling thread has waited (for the disk, or for a lock) so far.
long voluntarySwitches() {
  struct rusage usage;
  return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// Notes whether a sampled listing waited. A warm walk runs one pool item per core; once a quarter
// of the listings of a window wait, the walk is taken to wait for the disk, and the pool runs as
// many items as it has threads, to keep more requests in flight.
void noteListing(Context* ctx, bool waited) {
  constexpr int kWindow = 64;
  if (waited) ctx->waitedListings.fetch_add(1, std::memory_order_relaxed);
  if (ctx->sampledListings.fetch_add(1, std::memory_order_relaxed) + 1 < kWindow) return;
  if (ctx->waitedListings.load(std::memory_order_relaxed) * 4 >= kWindow &&
      !ctx->widened.exchange(true, std::memory_order_relaxed)) {
    ctx->pool.setConcurrency(ctx->pool.threadCount());
  }
  ctx->sampledListings.store(0, std::memory_order_relaxed);
  ctx->waitedListings.store(0, std::memory_order_relaxed);
}

// A collapsed folder or bundle whose subfolders are being summed, counted in its parent's
// pending. Each subfolder's walk is spread over the pool as the node walk is (the sum does not
// depend on the order); `walks` counts those still running, and one for their launch.
struct SumJob {
  Context* ctx;
  FolderJob* parent;
  FileItemPtr node;
  size_t slot;  // of node in the parent's listing
  bool isBundle;
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> files{0};
  std::atomic<int> walks{1};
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

void walkEnded(SumJob* sum) {
  if (sum->walks.fetch_sub(1, std::memory_order_acq_rel) == 1) completeSum(sum);
}

// Counts the progress records of one listing and hands them to the sink in batches.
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

// Sums the open collapsed folder or bundle into node (at `slot` in the parent's listing). Its own
// files are summed here; when it has no subfolders (the common case) that is all, and it is counted
// in `progress`. Otherwise each subfolder is walked as a subtree: handed to the pool when it runs
// short of work, else walked here, handing its own subfolders to the pool whenever it runs short.
void sumCollapsed(Context* ctx, FolderJob* parent, const FileItemPtr& node, size_t slot, platform::OpenFolder folder,
                  const std::optional<platform::Path>& path, bool isBundle, ProgressBatch& progress) {
  const WalkOptions& options = ctx->options;
  const int fd = folder.fd();
  Totals own;
  std::vector<LinkedFile> linked;
  int64_t listed = 0;
  std::vector<std::string> subfolders;
  platform::FolderListing listing(fd, platform::ListingBuffer::forThread(kCollapsedSlot), true);
  platform::ListedEntry entry;
  while (listing.next(&entry)) {
    if (ctx->isCancelled()) break;
    ++listed;
    struct stat st;
    bool statted = false;
    const unsigned char type = platform::resolvedType(fd, entry, &st, &statted);
    if (type == DT_DIR) {
      if (options.fileManager && path && !isAccessibleAndReadable(*path / entry.name, *options.fileManager)) continue;
      subfolders.emplace_back(entry.name);
      continue;
    }
    addRegularFile(&own, &linked, fd, entry.name, type, statted ? &st : nullptr);
  }
  ctx->listed.fetch_add(listed, std::memory_order_relaxed);
  keepLinked(ctx, parent, node.get(), slot, linked);
  if (subfolders.empty() || ctx->isCancelled()) {
    node->setSize(own.bytes);
    if (!isBundle) node->setFileCount(own.files);
    progress.add(own.bytes, node.get());
    return;
  }

  auto* sum = new SumJob{ctx, parent, node, slot, isBundle};
  sum->bytes.store(own.bytes, std::memory_order_relaxed);
  sum->files.store(own.files, std::memory_order_relaxed);
  parent->pending.fetch_add(1, std::memory_order_relaxed);
  platform::WalkRules rules = sumRules(options, ctx->cancelled);
  rules.handOffEagerly = options.handOffEverySubfolder;
  auto make = [sum] { return std::make_unique<SumVisitor>(sum->ctx->options); };
  auto finish = [sum](std::unique_ptr<SumVisitor>&& visitor) {
    sum->bytes.fetch_add(visitor->totals.bytes, std::memory_order_relaxed);
    sum->files.fetch_add(visitor->totals.files, std::memory_order_relaxed);
    sum->ctx->listed.fetch_add(visitor->listed, std::memory_order_relaxed);
    keepLinked(sum->ctx, sum->parent, sum->node.get(), sum->slot, visitor->linked);
  };
  auto done = [sum] { walkEnded(sum); };
  for (const std::string& name : subfolders) {
    platform::OpenFolder child = platform::openSubfolder(fd, folder.device(), name.c_str());
    if (!child.isOpen()) continue;  // passed over, as a walk passes over what it cannot open
    platform::SubtreeRoot root;
    root.folder = std::move(child);
    if (path) root.path = (*path / name).native();
    root.depth = 1;
    sum->walks.fetch_add(1, std::memory_order_relaxed);
    if (wantsWork(ctx)) {
      platform::spreadWalk(ctx->pool, std::move(root), rules, make, finish, done);
    } else {
      platform::spreadWalkFromHere(ctx->pool, std::move(root), rules, make, finish, done);
    }
  }
  folder.close();
  walkEnded(sum);
}

// Lists one folder: its files become finished nodes, its bundles and collapsed folders nodes
// summed by sumCollapsed, its other subfolders new jobs appended to `subfolders` (counted in the
// folder's pending first), each opened later relative to this folder, which stays open until then.
void listFolder(Context* ctx, FolderJob* job, std::deque<FolderJob*>& subfolders) {
  const WalkOptions& options = ctx->options;
  FolderJob* parent = job->parent;
  if (ctx->isCancelled()) {
    if (job->level == 1) exclude(job);  // a top-level folder not started is not merged
    if (parent) subfolderOpened(parent);
    release(ctx, job);
    return;
  }
  thread_local unsigned listings = 0;
  const bool sampled = !ctx->widened.load(std::memory_order_relaxed) && (++listings & 3) == 0;
  const long switches = sampled ? voluntarySwitches() : 0;
  // A kernel pseudo file system as target: nothing to count.
  platform::OpenFolder folder =
      parent ? openFolder(parent->folder.fd(), job->node->name().c_str(), job->parentDevice, options, job->path.get())
             : platform::openRootFolder(*job->path);
  if (parent) subfolderOpened(parent);
  if (!folder.isOpen()) {
    if (job->level == 0) job->node->setChildren(FileItemList{});  // an empty listing
    else exclude(job);
    release(ctx, job);
    return;
  }
  job->node->setIdentity(identityOf(folder));

  const std::string& path = job->path->native();
  const bool insideBundle = endsWithApp(path);
  const bool subfoldersListed = job->level == 0 || job->level < options.maxDepth;
  const std::weak_ptr<FileItem> self = job->node;
  thread_local FileItemList scratch;
  scratch.clear();
  std::vector<CountedName> linked;
  size_t firstSubfolder = subfolders.size();
  ProgressBatch progress(ctx->sink, *job->path);
  int64_t listed = 0;

  const int fd = folder.fd();
  const dev_t device = folder.device();
  platform::FolderListing listing(fd, platform::ListingBuffer::forThread(kNodeSlot), true);
  platform::ListedEntry entry;
  while (listing.next(&entry)) {
    if (ctx->isCancelled()) break;
    ++listed;
    const char* name = entry.name;
    const unsigned char type = entry.type;
    bool isFolder = type == DT_DIR;
    int64_t size = 0;
    std::optional<platform::FileIdentity> identity;
    bool otherNames = false;
    if (!isFolder) {
      if (type == DT_LNK) continue;
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) continue;
        isFolder = S_ISDIR(st.st_mode);
        size = st.st_size;
        identity = platform::identityOf(st);
        otherNames = hasOtherNames(st);
      }
    }
    if (!isFolder) {
      scratch.push_back(FileItem::makeIn(job->path, name, false, size, 1, file_category::fromFileName(name), self));
      if (identity) scratch.back()->setIdentity(*identity);
      if (otherNames)
        linked.push_back({scratch.back().get(), scratch.size() - 1, {identity->device, identity->inode, size}});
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
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
          scratch.back()->setIdentity({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
        }
        progress.add(0, scratch.back().get());
        continue;
      }
      scratch.back()->setIdentity(identityOf(child));
      sumCollapsed(ctx, job, scratch.back(), scratch.size() - 1, std::move(child), childPath, isBundle, progress);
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
  ctx->listed.fetch_add(listed, std::memory_order_relaxed);
  keepLinked(ctx, job, linked);
  if (sampled) noteListing(ctx, voluntarySwitches() > switches);
  job->node->setChildren(FileItemList(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end())));
  scratch.clear();
  progress.flush();

  const int children = static_cast<int>(subfolders.size() - firstSubfolder);
  if (children > 0) {
    job->unopened.store(children, std::memory_order_relaxed);
    job->folder = std::move(folder);
  }
  folder.close();
  job->pending.fetch_add(children, std::memory_order_relaxed);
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
    while (waiting.size() > 1 && wantsWork(ctx)) {
      handOff(ctx, waiting.front());
      waiting.pop_front();
    }
    FolderJob* job = waiting.back();
    waiting.pop_back();
    listFolder(ctx, job, waiting);
  }
}

// Counts each file with other names once, at its name first in listing order (ties, names within
// one collapsed folder, weigh alike): the other names' sizes come off the nodes that counted them
// and the folders above, whose children, kept in listing order, are sorted now. Returns the bytes
// taken off.
int64_t countEachFileOnce(Context* ctx) {
  std::vector<LinkedNode*> nodes;
  for (LinkedNames& linked : ctx->linked) {
    for (LinkedNode& node : linked.nodes) nodes.push_back(&node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const LinkedNode* a, const LinkedNode* b) { return listedBefore(*a, *b); });
  for (uint32_t rank = 0; rank < nodes.size(); ++rank) nodes[rank]->rank = rank;
  // Each thread's names in file then listing order, merged: the first name of each file keeps it.
  const auto later = [](const LinkedName& a, const LinkedName& b) {
    return std::tie(a.file.device, a.file.inode, a.node->rank) > std::tie(b.file.device, b.file.inode, b.node->rank);
  };
  using Cursor = std::pair<const LinkedName*, const LinkedName*>;  // the next name of a thread and its end
  const auto laterCursor = [&later](const Cursor& a, const Cursor& b) { return later(*a.first, *b.first); };
  std::priority_queue<Cursor, std::vector<Cursor>, decltype(laterCursor)> heads(laterCursor);
  for (LinkedNames& linked : ctx->linked) {
    std::sort(linked.names.begin(), linked.names.end(),
              [&later](const LinkedName& a, const LinkedName& b) { return later(b, a); });
    if (!linked.names.empty()) heads.push({linked.names.data(), linked.names.data() + linked.names.size()});
  }
  int64_t taken = 0;
  const LinkedName* previous = nullptr;
  while (!heads.empty()) {
    Cursor head = heads.top();
    heads.pop();
    const LinkedName& name = *head.first;
    if (previous && sameFile(previous->file, name.file)) {
      name.node->taken += name.file.size;
      taken += name.file.size;
    }
    previous = &name;
    if (++head.first != head.second) heads.push(head);
  }
  for (const LinkedNode* counted : nodes) {
    if (counted->taken == 0) continue;
    counted->node->setSize(counted->node->size() - counted->taken);
    for (FileItemPtr folder = counted->node->parent(); folder; folder = folder->parent()) {
      folder->setSize(folder->size() - counted->taken);
    }
  }
  std::unordered_set<const FileItem*> sorted;
  for (const LinkedNode* counted : nodes) {
    for (FileItemPtr folder = counted->node->parent(); folder && sorted.insert(folder.get()).second;
         folder = folder->parent()) {
      if (std::optional<FileItemList>& children = folder->mutableChildren()) sortLargestFirst(*children);
    }
  }
  return taken;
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
                     const std::atomic<bool>& cancelled, ProgressSink& sink, int64_t* listedEntries,
                     int64_t* repeatedBytes) {
  std::string name = platform::lastComponent(root);
  if (name.empty()) name = root.native();
  auto rootPath = std::make_shared<const platform::Path>(root);
  FileItemPtr rootNode = FileItem::makeAt(rootPath, std::move(name), true, 0, 1, FileCategory::other, {});
  Context ctx{options, pool, cancelled, sink};
  pool.setConcurrency(static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
  auto* job = new FolderJob;
  job->node = rootNode;
  job->path = std::move(rootPath);
  std::deque<FolderJob*> topLevel;
  listFolder(&ctx, job, topLevel);
  for (FolderJob* folder : topLevel) handOff(&ctx, folder);  // one work item per top-level folder
  std::unique_lock lock(ctx.doneMutex);
  ctx.doneSignal.wait(lock, [&] { return ctx.done; });
  if (listedEntries) *listedEntries = ctx.listed.load(std::memory_order_relaxed);
  const int64_t repeated = countEachFileOnce(&ctx);
  if (repeatedBytes) *repeatedBytes = repeated;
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
