/*
 * Searches run as pool items that each collect large files from a share of a root, and whichever
 * item finishes last merges them. A caller enters through start(), search() or startDelivering(),
 * which build a Walk; its coordinating item hands the usable roots to the pool, visitors pass
 * their finds to add(), and finish() sorts, drops duplicates and calls the completion. A count of
 * open shares decides when finish() runs. A process-wide registry holds plain pointers to the
 * running walks, so a walk must be enrolled before its first pool item and withdrawn before it can
 * be destroyed.
 */
#include "engines/large_file_search.h"

#include "engines/disk_scanner.h"
#include "model/file_category.h"
#include "platform/dir_listing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>

namespace large_file_search {

namespace {

// The length 16 is part of the type skippedFolderNames() returns, so a change in the number of
// names must also be made there and in the header.
constexpr std::array<std::string_view, 16> kSkippedFolderNames = {
    "node_modules", ".git", ".build", "DerivedData", "Pods", "Caches", "vendor", ".venv",
    "venv", ".cargo", ".rustup", "build", "dist", "Cache", "TemporaryItems", "Containers"};

// The cloud folders below the home folder that a search of the home folder or of "/" walks after the
// standard folders.
constexpr std::array<std::string_view, 2> kCloudSearchRoots = {"Library/CloudStorage",
                                                               "Library/Mobile Documents/com~apple~CloudDocs"};

// One large file met by a worker. `key` orders the finds as one depth-first walk in listing order
// would meet them: the root's index, then the listing index of each folder down to the file's, then
// the file's own.
struct Hit {
  // A file at listing index 7 in the folder at index 4 of root 1 has the key {1, 4, 7}. Vectors
  // compare element by element, so it sorts before {1, 5}, as a depth-first walk would meet it.
  std::vector<uint32_t> key;
  std::string path;
  int64_t size = 0;
  struct timespec modified = {};
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<platform::FileIdentity> folders;  // of the root and each folder down to the file's
};

// Runs in the registry: counted, and stopped all at once.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Callers hold registryMutex() for as long as they use the set. The pointers own nothing.
std::set<Run*>& registry() {
  static std::set<Run*> runs;
  return runs;
}

void enroll(Run* run) {
  std::lock_guard lock(registryMutex());
  registry().insert(run);
}

// Blocks while stopAll() goes through the set, so a walk cannot be destroyed while stopAll() is
// still calling stop() on it.
void withdraw(Run* run) {
  std::lock_guard lock(registryMutex());
  registry().erase(run);
}

class Walk;
using WalkCompletion = std::function<void(Walk& walk, std::vector<SearchResultItem> results)>;

// The shared state of one search: the finds handed in by the workers and the count of roots (and
// the coordinating item) not yet finished.
class Walk : public Run {
 public:
  Walk(platform::WorkQueue& pool, std::vector<platform::Path> roots, std::shared_ptr<const platform::FileManager> files,
       WalkCompletion completion)
      : pool_(pool), roots_(std::move(roots)), files_(std::move(files)), completion_(std::move(completion)) {}

  static void begin(const std::shared_ptr<Walk>& walk);

  // Batches arrive in whatever order the workers end, so hits_ has no order until finish() sorts
  // it by key.
  void add(std::vector<Hit>&& hits) {
    if (hits.empty()) return;
    std::lock_guard lock(hitsMutex_);
    if (hits_.empty()) {
      hits_ = std::move(hits);
    } else {
      hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    }
  }
  // fetch_sub returns the count before the subtraction, so 1 marks the last share. The
  // acquire-release order lets that thread see what the others wrote before they left.
  void leave() {
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) finish();
  }
  std::mutex& deliveryMutex() { return deliveryMutex_; }

 private:
  void coordinate(const std::shared_ptr<Walk>& self);
  void finish();

  platform::WorkQueue& pool_;
  std::vector<platform::Path> roots_;
  std::shared_ptr<const platform::FileManager> files_;
  WalkCompletion completion_;
  std::mutex hitsMutex_;
  std::vector<Hit> hits_;
  // Starting at 1 keeps a root that finishes early from bringing the count to zero while
  // coordinate() is still handing out later roots.
  std::atomic<int> remaining_{1};  // the coordinating item, then each root handed to the pool
};

// Collects the large files of one pool item's share of a root.
class HitVisitor {
 public:
  explicit HitVisitor(uint32_t root) : root_(root) {}

  bool onFolder(const platform::WalkEntry& entry, const platform::WalkFolder&) {
    return !isSkippedFolderName(entry.name) && !isPackageFolderName(entry.name);
  }

  void onFile(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    if (entry.type != DT_REG) return;  // links, devices, pipes and sockets hold no contents of size
    struct stat own;
    const struct stat* status = entry.status;
    // Without a status from the walk, the file is looked up by name relative to its open folder,
    // not by its full path. One that has vanished since the listing is skipped.
    if (!status) {
      if (::fstatat(entry.folderFd, entry.name, &own, AT_SYMLINK_NOFOLLOW) != 0) return;
      status = &own;
    }
    // The type is tested again because the name may stand for something else since it was listed.
    // The limit is inclusive: 20,971,520 bytes is a hit, 20,971,519 is not.
    if (!S_ISREG(status->st_mode) || status->st_size < kLargeFileThreshold) return;
    Hit hit;
    // Two more than the folder's position: the root's index in front and the file's own index at
    // the end.
    hit.key.reserve(folder.position.size() + 2);
    hit.key.push_back(root_);
    hit.key.insert(hit.key.end(), folder.position.begin(), folder.position.end());
    hit.key.push_back(entry.index);
    hit.path.reserve(folder.path.size() + 1 + std::char_traits<char>::length(entry.name));
    hit.path.assign(folder.path);
    // A folder path that already ends in a slash, such as "/", gets no second one.
    if (hit.path.empty() || hit.path.back() != '/') hit.path += '/';
    hit.path += entry.name;
    hit.size = status->st_size;
    hit.modified = status->st_mtim;
    hit.device = status->st_dev;
    hit.inode = status->st_ino;
    hit.folders.assign(folder.folders.begin(), folder.folders.end());
    hits.push_back(std::move(hit));
  }

  std::vector<Hit> hits;

 private:
  uint32_t root_;
};

void Walk::begin(const std::shared_ptr<Walk>& walk) {
  // Enrolled before the item is queued: the walk could otherwise finish and withdraw first,
  // leaving a stale pointer in the registry.
  enroll(walk.get());
  // The captured pointer keeps the walk alive even when the caller drops the returned Run at once.
  walk->pool_.async([walk] { walk->coordinate(walk); });
}

// Tests each root in order and hands the usable ones to the pool; waits for none of them.
void Walk::coordinate(const std::shared_ptr<Walk>& self) {
  platform::WalkRules rules;
  rules.skipHidden = true;
  rules.trackPaths = true;
  // The workers read the walk's own flag through this pointer; the callbacks below hold `self`,
  // which keeps the flag alive.
  rules.stop = &stopped_;
  for (size_t i = 0; i < roots_.size() && !isStopped(); ++i) {
    const platform::Path& root = roots_[i];
    if (!files_->fileExists(root) || !DiskScanner::isPathAccessibleAndReadable(root, *files_)) continue;
    platform::SubtreeRoot top;
    top.folder = platform::openRootFolder(root);
    if (!top.folder.isOpen() || isStopped()) continue;
    top.path = root.native();
    // Counted before the root is handed over, since its workers may leave before spreadWalk
    // returns. Relaxed order is enough because the coordinating share still keeps the count above
    // zero.
    remaining_.fetch_add(1, std::memory_order_relaxed);
    // The position in roots_, not a count of usable roots: finish() looks the root up by it, so
    // finds of the second root carry 1 even when the first was passed over.
    const auto index = static_cast<uint32_t>(i);
    platform::spreadWalk(
        pool_, std::move(top), rules, [index] { return std::make_unique<HitVisitor>(index); },
        [self](std::unique_ptr<HitVisitor>&& visitor) { self->add(std::move(visitor->hits)); },
        [self] { self->leave(); });
  }
  // Gives up the coordinating share. With no usable root this is the last one, and finish() runs
  // right here with no finds.
  leave();
}

// Cuts to whole milliseconds: 5 s and 999,999,999 ns become 5999 ms.
QDateTime dateOf(const struct timespec& time) {
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000);
}

// Runs once, after every worker has handed in its finds.
void Walk::finish() {
  std::vector<Hit> hits;
  {
    std::lock_guard lock(hitsMutex_);
    hits = std::move(hits_);
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.key < b.key; });
  std::unordered_set<std::string> seenPaths;
  std::set<std::pair<dev_t, ino_t>> seenFiles;
  std::vector<const Hit*> kept;
  kept.reserve(hits.size());
  for (const Hit& hit : hits) {
    // Device and inode catch hard links as well as a file reached twice through overlapping roots.
    // As the hits are in walk order, the first one met stays.
    if (!seenFiles.insert({hit.device, hit.inode}).second) continue;  // a link of a file already kept
    // Catches one path met twice with different inodes, as when a file is replaced between the
    // visits of two overlapping roots.
    if (!seenPaths.insert(standardizedPath(hit.path)).second) continue;
    kept.push_back(&hit);
  }
  // The stable sort leaves files of equal size in walk order. `kept` points into `hits`, which
  // must stay untouched until the results are built.
  std::stable_sort(kept.begin(), kept.end(), [](const Hit* a, const Hit* b) { return a->size > b->size; });
  std::vector<SearchResultItem> results;
  results.reserve(kept.size());
  for (const Hit* hit : kept) {
    const size_t slash = hit->path.rfind('/');
    std::string name = slash == std::string::npos ? hit->path : hit->path.substr(slash + 1);
    const FileCategory category = file_category::fromFileName(name);
    // A trash walks from the root without following a link, through the folders listed, to this
    // very file.
    platform::ItemTrail trail =
        platform::listedTrail(roots_[hit->key.front()], hit->folders, platform::FileIdentity{hit->device, hit->inode});
    results.emplace_back(platform::Path(hit->path), std::move(name), hit->size, category, dateOf(hit->modified),
                         std::move(trail));
  }
  hits.clear();
  // Called for a stopped walk too, with whatever was collected; the completion itself has to ask
  // isStopped().
  if (completion_) completion_(*this, std::move(results));
  // Frees what the completion captured now, as a caller may hold the Run long after the search has
  // ended.
  completion_ = nullptr;
  // Comes after the completion, so runningCount() still includes a search whose finds are being
  // delivered.
  withdraw(this);
}

std::shared_ptr<Walk> makeWalk(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                               std::shared_ptr<const platform::FileManager> files, WalkCompletion completion) {
  if (!files) files = std::make_shared<platform::PosixFileManager>();
  auto walk = std::make_shared<Walk>(pool, std::move(roots), std::move(files), std::move(completion));
  Walk::begin(walk);
  return walk;
}

// The application's quit stops every search, once connected per application object.
void stopAllOnQuit() {
  // The guarded pointer turns null when the application object is destroyed, so a later one is
  // connected afresh even at the same address.
  static QPointer<QCoreApplication> connected;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || connected == app) return;
  connected = app;
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { stopAll(); });
}

// The shared pool; every search is stopped before its threads are joined.
struct SharedPool {
  SharedPool() : queue(QStringLiteral("com.quivane.search"), threadCount()) {}
  ~SharedPool() { stopAll(); }
  // hardware_concurrency() may return 0 when the number is unknown; 0 and 1 both give two threads,
  // 8 gives eight.
  static int threadCount() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())); }
  platform::WorkQueue queue;
};

}  // namespace

const std::array<std::string_view, 16>& skippedFolderNames() { return kSkippedFolderNames; }

bool isSkippedFolderName(std::string_view name) {
  return std::find(kSkippedFolderNames.begin(), kSkippedFolderNames.end(), name) != kSkippedFolderNames.end();
}

bool isPackageFolderName(std::string_view name) {
  const std::string_view extension = platform::extensionOf(name);
  return !extension.empty() && platform::isPackageExtension(std::string(extension));
}

// "/a/./b//../c/" gives "/a/c": "b" is pushed, then removed by "..". Leading ".." segments stay in
// a relative path ("../x") and vanish in an absolute one ("/../x" gives "/x").
std::string standardizedPath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> segments;
  size_t at = 0;
  // `at` may equal the size, after a trailing slash or for an empty path; that last segment is
  // empty and adds nothing. The next step goes past the end and stops the loop.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(at, end - at);
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") segments.pop_back();
      else if (!absolute) segments.push_back(segment);
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::string out;
  if (absolute) out = "/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  // A relative path that cancels out, such as "a/..", becomes "."; an empty path stays empty.
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

std::vector<platform::Path> searchRoots(const std::optional<platform::Path>& target, const platform::Path& home,
                                        const platform::UserPlaces& places) {
  // Standardized text serves only for the comparison, so a home folder given with a trailing slash
  // is still recognized, while another target is returned unchanged.
  if (target) {
    const std::string standardized = standardizedPath(target->native());
    if (standardized != standardizedPath(home.native()) && standardized != "/") return {*target};
  }
  using platform::StandardFolder;
  std::vector<platform::Path> roots =
      places.folderList({StandardFolder::downloads, StandardFolder::documents, StandardFolder::desktop,
                         StandardFolder::movies, StandardFolder::music, StandardFolder::pictures});
  if (target) {
    for (std::string_view cloud : kCloudSearchRoots) roots.push_back(home / cloud);
  }
  return roots;
}

void Run::stop() {
  // Waits for a delivery that is just being posted. One posted earlier still reaches the receiver.
  std::lock_guard lock(deliveryMutex_);
  stopped_.store(true, std::memory_order_relaxed);
}

std::shared_ptr<Run> start(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                           std::shared_ptr<const platform::FileManager> files, Completion completion) {
  return makeWalk(pool, std::move(roots), std::move(files),
                  [completion = std::move(completion)](Walk& walk, std::vector<SearchResultItem> results) {
                    if (completion) completion(std::move(results), walk.isStopped());
                  });
}

std::vector<SearchResultItem> search(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                                     std::shared_ptr<const platform::FileManager> files) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
    std::vector<SearchResultItem> results;
  };
  // Shared with the completion, which may still be unlocking the mutex on its pool thread when
  // this function returns.
  auto wait = std::make_shared<Wait>();
  start(pool, std::move(roots), std::move(files), [wait](std::vector<SearchResultItem> results, bool) {
    std::lock_guard lock(wait->mutex);
    wait->results = std::move(results);
    wait->done = true;
    wait->signal.notify_all();
  });
  std::unique_lock lock(wait->mutex);
  // The predicate covers spurious wakeups and a search that finished before the wait began.
  wait->signal.wait(lock, [&] { return wait->done; });
  return std::move(wait->results);
}

std::shared_ptr<Run> startDelivering(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                                     std::shared_ptr<const platform::FileManager> files, QObject* receiver,
                                     Publish publish) {
  stopAllOnQuit();
  QPointer<QObject> guard(receiver);
  return makeWalk(pool, std::move(roots), std::move(files),
                  [guard, publish = std::move(publish)](Walk& walk, std::vector<SearchResultItem> results) {
                    // Held over both the stop test and the posting, so stop() cannot return
                    // between them and see a delivery start afterwards.
                    std::lock_guard lock(walk.deliveryMutex());
                    QCoreApplication* app = QCoreApplication::instance();
                    if (walk.isStopped() || !app) return;
                    // Posted to the application object because the receiver may be gone by now.
                    // The guard is read only when the call runs, and the finds are dropped if it
                    // is null.
                    QMetaObject::invokeMethod(
                        app,
                        [guard, publish, results = std::move(results)]() mutable {
                          if (QObject* target = guard.data()) publish(target, std::move(results));
                        },
                        Qt::QueuedConnection);
                  });
}

platform::WorkQueue& sharedPool() {
  registryMutex();  // made first, so they outlive the pool
  registry();
  static SharedPool pool;
  return pool.queue;
}

int runningCount() {
  std::lock_guard lock(registryMutex());
  return static_cast<int>(registry().size());
}

void stopAll() {
  std::lock_guard lock(registryMutex());
  // Takes each run's delivery mutex while holding the registry's. finish() never holds both: the
  // delivery lock is released before withdraw() asks for the registry, so the two cannot deadlock.
  for (Run* run : registry()) run->stop();
}

}  // namespace large_file_search
