#include "engines/duplicate_scanner.h"
#include "engines/published.h"

#include "engines/disk_scanner.h"
#include "engines/removal.h"
#include "platform/dir_listing.h"
#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "platform/queues.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <future>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Path;

namespace {

constexpr int64_t kSampleSize = 65'536;
constexpr int64_t kReadAheadWindow = 8 << 20;

bool isCancelled(const std::atomic<bool>* cancelled) {
  return cancelled && cancelled->load(std::memory_order_relaxed);
}

// Runs work(i) for every i of order on a few threads; order lists the indices, heaviest first.
void parallelFor(const std::vector<size_t>& order, const std::function<void(size_t)>& work) {
  const size_t threads = std::min<size_t>({order.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t k = next++; k < order.size(); k = next++) work(order[k]);
  };
  if (threads <= 1) {
    worker();
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& thread : pool) thread.join();
}

std::vector<size_t> identityOrder(size_t count) {
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

// Reads up to length bytes at offset; the count read (short only at the end of the file), or -1.
ssize_t readAt(int fd, char* buffer, size_t length, off_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// A regular file, opened without blocking on a FIFO or device that took its place.
int openForReading(const Path& path) { return platform::openRegularFileForReading(path, /*followFinalLink=*/false); }

// One file of a comparison: kept open for small sets, reopened per block for large ones.
struct ComparedFile {
  const Path* path = nullptr;
  int fd = -1;
  bool checked = false;
  bool failed = false;

  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool readBlock(ComparedFile& file, int64_t expectedSize, bool keepOpen, std::vector<char>& buffer, size_t length,
               int64_t offset) {
  if (file.failed) return false;
  if (file.fd < 0) {
    file.fd = openForReading(*file.path);
    if (file.fd < 0) {
      file.failed = true;
      return false;
    }
    if (!file.checked) {
      struct stat st {};
      if (::fstat(file.fd, &st) != 0 || st.st_size != expectedSize) {
        file.failed = true;
        file.close();
        return false;
      }
      file.checked = true;
    }
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  buffer.resize(length);
  // Ask for the next window early, so the disk keeps reading while blocks are compared.
  if (keepOpen && offset % kReadAheadWindow == 0) {
    ::posix_fadvise(file.fd, offset + kReadAheadWindow, kReadAheadWindow, POSIX_FADV_WILLNEED);
  }
  const bool ok = readAt(file.fd, buffer.data(), length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
  if (!ok) file.failed = true;
  if (!ok || !keepOpen) file.close();
  return ok;
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  size_t operator()(const FileIdentity& id) const noexcept {
    return std::hash<uint64_t>()(static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(id.device));
  }
};

// Drops every path that names a file met earlier in the list (hard links, the same path under two
// roots); the first path of each file stays.
std::vector<Path> distinctFiles(std::vector<Path> paths) {
  std::unordered_map<FileIdentity, bool, FileIdentityHash> seen;
  std::vector<Path> kept;
  kept.reserve(paths.size());
  for (auto& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !seen.emplace(FileIdentity{st.st_dev, st.st_ino}, true).second) continue;
    kept.push_back(std::move(path));
  }
  return kept;
}

struct SizeCluster {
  int64_t size = 0;
  std::vector<Path> paths;
};

// Fingerprint of a file's first bytes. Files of one size whose fingerprints differ cannot share the
// sampled digest (it starts with those bytes), so only files with a shared fingerprint are digested.
std::optional<size_t> headFingerprint(const Path& path) {
  constexpr size_t kHeadSize = 4096;
  const int fd = openForReading(path);
  if (fd < 0) return std::nullopt;
  char head[kHeadSize];
  const ssize_t n = readAt(fd, head, kHeadSize, 0);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return std::hash<std::string_view>()(std::string_view(head, static_cast<size_t>(n)));
}

// The copy still stands where the scan found it: a regular file (not a link) of the recorded size
// and modification date.
bool isUnchangedRegularFile(const DuplicateFileItem& file, const platform::FileManager& files) {
  const std::optional<platform::ItemAttributes> attributes = files.attributesOfItem(file.url());
  return attributes && attributes->isRegularFile && attributes->size == file.size() &&
         attributes->modificationDate == file.modificationDate();
}

QString foundText(size_t groups, int64_t wasted) {
  return QStringLiteral("Found ") +
         platform::countedNoun(static_cast<int64_t>(groups), QStringLiteral("duplicate group"),
                               QStringLiteral("duplicate groups")) +
         QStringLiteral(" (") + platform::formatFileBytes(wasted) + QStringLiteral(" reclaimable)");
}

QString trashText(int moved, int64_t movedBytes, int failed, int hidden) {
  const QString files =
      platform::countedNoun(moved, QStringLiteral("duplicate file"), QStringLiteral("duplicate files")) +
      QStringLiteral(" (") + platform::formatFileBytes(movedBytes) + QStringLiteral(") to Trash.");
  const QString where =
      hidden > 0 ? QLatin1Char(' ') + removal::hiddenTrashText(hidden, QStringLiteral("file"), QStringLiteral("files"))
                 : QString();
  if (failed == 0) return QStringLiteral("Successfully moved ") + files + where;
  return QStringLiteral("Moved ") + files + where + QLatin1Char(' ') +
         platform::countedNoun(failed, QStringLiteral("file"), QStringLiteral("files")) +
         QStringLiteral(" could not be removed.");
}

}  // namespace

namespace duplicate_search {

std::optional<std::string> sampledDigest(const Path& path) {
  const int fd = openForReading(path);
  if (fd < 0) return std::nullopt;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  thread_local std::vector<char> buffer(kSampleSize);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  bool ok = true;
  auto feed = [&](off_t offset) {
    const ssize_t n = readAt(fd, buffer.data(), kSampleSize, offset);
    if (n < 0) ok = false;
    else hash.addData(QByteArrayView(buffer.data(), n));
  };
  feed(0);
  const off_t length = ::lseek(fd, 0, SEEK_END);
  if (length >= 0) {
    if (length > 4 * kSampleSize) feed(length / 2);
    if (length > 2 * kSampleSize) feed(length - kSampleSize);
  }
  ::close(fd);
  // A file that fails to read after opening is left out rather than digested in part.
  if (!ok) return std::nullopt;
  return hash.result().toHex().toStdString();
}

std::vector<std::vector<size_t>> partitionIdentical(const std::vector<Path>& paths, int64_t size,
                                                    const std::atomic<bool>* cancelled) {
  const size_t count = paths.size();
  if (count < 2) return {};
  // Memory per set stays near 64 MiB at most; small sets read 1 MiB blocks.
  constexpr int64_t kMaxBlock = 1 << 20, kMinBlock = 64 << 10, kBudget = 64 << 20;
  const int64_t block = std::clamp<int64_t>(kBudget / static_cast<int64_t>(count) / kMinBlock * kMinBlock, kMinBlock,
                                            kMaxBlock);
  const bool keepOpen = count <= 32;  // bounds the descriptors held by parallel comparisons

  std::vector<ComparedFile> files(count);
  for (size_t i = 0; i < count; ++i) files[i].path = &paths[i];
  auto closeAll = [&] {
    for (auto& file : files) file.close();
  };

  std::vector<std::vector<size_t>> sets{identityOrder(count)};
  std::vector<std::vector<char>> spare;
  auto takeBuffer = [&] {
    if (spare.empty()) return std::vector<char>();
    std::vector<char> buffer = std::move(spare.back());
    spare.pop_back();
    return buffer;
  };
  struct Part {
    std::vector<char> block;
    std::vector<size_t> members;
  };

  for (int64_t offset = 0; offset < size && !sets.empty(); offset += block) {
    if (isCancelled(cancelled)) {
      closeAll();
      return {};
    }
    const size_t length = static_cast<size_t>(std::min(block, size - offset));
    std::vector<std::vector<size_t>> next;
    for (const auto& set : sets) {
      std::vector<Part> parts;
      for (size_t index : set) {
        std::vector<char> buffer = takeBuffer();
        if (!readBlock(files[index], size, keepOpen, buffer, length, offset)) {
          spare.push_back(std::move(buffer));
          continue;
        }
        auto same = std::find_if(parts.begin(), parts.end(), [&](const Part& part) {
          return std::memcmp(part.block.data(), buffer.data(), length) == 0;
        });
        if (same != parts.end()) {
          same->members.push_back(index);
          spare.push_back(std::move(buffer));
        } else {
          parts.push_back(Part{std::move(buffer), {index}});
        }
      }
      for (auto& part : parts) {
        if (part.members.size() >= 2) next.push_back(std::move(part.members));
        else files[part.members.front()].close();
        spare.push_back(std::move(part.block));
      }
    }
    sets = std::move(next);
  }
  closeAll();
  std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return sets;
}

namespace {

// A file of at least the floor met by the walk, with its place in a depth-first enumeration of
// the roots (root index, then the listing index of every folder down to it and its own).
struct Candidate {
  std::vector<uint32_t> position;
  Path path;
  int64_t size = 0;
  std::vector<platform::FileIdentity> folders;  // of the root and each folder down to the file's
  platform::FileIdentity identity;
};

// The trails of the files that may have copies, by path (the first met of a path).
using Trails = std::unordered_map<std::string, platform::ItemTrail>;

// Collects the candidates of one subtree of the walk: regular files (a symbolic link is another
// path of a file, never a copy of it), hidden entries and the insides of packages left out.
class CandidateVisitor {
 public:
  explicit CandidateVisitor(uint32_t root) : root_(root) {}

  bool onFolder(const platform::WalkEntry& entry, const platform::WalkFolder&) {
    const std::string_view extension = platform::extensionOf(entry.name);
    return extension.empty() || !platform::isPackageExtension(std::string(extension));
  }
  void onFile(const platform::WalkEntry& entry, const platform::WalkFolder& folder) {
    if (entry.type != DT_REG) return;
    struct stat st;
    const struct stat* status = entry.status;
    if (!status) {
      if (::fstatat(entry.folderFd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      status = &st;
    }
    if (!S_ISREG(status->st_mode) || status->st_size < DuplicateScanner::kMinimumFileSize) return;
    Candidate candidate;
    candidate.position.reserve(folder.position.size() + 2);
    candidate.position.push_back(root_);
    candidate.position.insert(candidate.position.end(), folder.position.begin(), folder.position.end());
    candidate.position.push_back(entry.index);
    std::string path;
    path.reserve(folder.path.size() + 1 + std::strlen(entry.name));
    path += folder.path;
    if (path.empty() || path.back() != '/') path += '/';
    path += entry.name;
    candidate.path = Path(std::move(path));
    candidate.size = status->st_size;
    candidate.folders.assign(folder.folders.begin(), folder.folders.end());
    candidate.identity = platform::identityOf(*status);
    found.push_back(std::move(candidate));
  }

  std::vector<Candidate> found;

 private:
  uint32_t root_;
};

// Files of at least the floor, by exact size, clusters in order of discovery: the order of a
// depth-first enumeration of the roots one after the other, whichever threads walked them. The
// trails of the files of clusters of two or more go to *trails.
std::vector<SizeCluster> sizeClusters(const std::vector<Path>& roots, const platform::FileManager& files,
                                      const std::atomic<bool>* cancelled, Trails* trails) {
  static const std::atomic<bool> never{false};
  platform::WalkRules rules;
  rules.skipHidden = true;
  rules.trackPaths = true;
  rules.stop = cancelled ? cancelled : &never;

  struct Shared {
    std::mutex mutex;
    std::condition_variable signal;
    int walking = 0;
    std::vector<Candidate> found;
  };
  auto shared = std::make_shared<Shared>();
  platform::WorkQueue pool(QStringLiteral("com.quivane.duplicates.walk"), platform::walkThreadCount());
  for (uint32_t index = 0; index < roots.size(); ++index) {
    const Path& root = roots[index];
    if (isCancelled(cancelled)) break;
    if (!files.fileExists(root) || !DiskScanner::isPathAccessibleAndReadable(root, files)) continue;
    platform::SubtreeRoot top;
    top.folder = platform::openRootFolder(root);
    if (!top.folder.isOpen()) continue;
    top.path = root.native();
    {
      std::lock_guard lock(shared->mutex);
      ++shared->walking;
    }
    platform::spreadWalk(
        pool, std::move(top), rules, [index] { return std::make_unique<CandidateVisitor>(index); },
        [shared](std::unique_ptr<CandidateVisitor>&& visitor) {
          std::lock_guard lock(shared->mutex);
          for (Candidate& candidate : visitor->found) shared->found.push_back(std::move(candidate));
        },
        [shared] {
          std::lock_guard lock(shared->mutex);
          if (--shared->walking == 0) shared->signal.notify_all();
        });
  }
  std::vector<Candidate> found;
  {
    std::unique_lock lock(shared->mutex);
    shared->signal.wait(lock, [&] { return shared->walking == 0; });
    found = std::move(shared->found);
  }
  if (isCancelled(cancelled)) return {};
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.position < b.position; });

  std::vector<SizeCluster> clusters;
  std::unordered_map<int64_t, size_t> clusterOfSize;
  std::vector<size_t> clusterOf;
  std::vector<size_t> members;
  clusterOf.reserve(found.size());
  for (const Candidate& candidate : found) {
    auto [it, added] = clusterOfSize.emplace(candidate.size, clusters.size());
    if (added) {
      clusters.push_back(SizeCluster{candidate.size, {}});
      members.push_back(0);
    }
    clusterOf.push_back(it->second);
    ++members[it->second];
  }
  for (size_t k = 0; k < found.size(); ++k) {
    Candidate& candidate = found[k];
    if (members[clusterOf[k]] >= 2) {
      trails->try_emplace(candidate.path.native(), platform::listedTrail(roots[candidate.position.front()],
                                                                         candidate.folders, candidate.identity));
    }
    clusters[clusterOf[k]].paths.push_back(std::move(candidate.path));
  }
  return clusters;
}

// One published group: the files dated (now when no date can be read), oldest first, the oldest
// unselected.
DuplicateGroup datedGroup(int64_t size, const std::vector<const Path*>& paths, const platform::FileManager& files,
                          const Trails& trails) {
  std::vector<std::pair<const Path*, QDateTime>> dated;
  dated.reserve(paths.size());
  for (const Path* path : paths) {
    auto attributes = files.attributesOfItem(*path);
    QDateTime date = attributes ? attributes->modificationDate : QDateTime();
    if (!date.isValid()) date = QDateTime::currentDateTime();
    dated.emplace_back(path, std::move(date));
  }
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<DuplicateFileItem> items;
  items.reserve(dated.size());
  for (size_t position = 0; position < dated.size(); ++position) {
    const Path& path = *dated[position].first;
    const auto trail = trails.find(path.native());
    items.emplace_back(path, platform::lastComponent(path), path.native(), size, dated[position].second, position != 0,
                       trail != trails.end() ? trail->second : platform::ItemTrail{});
  }
  return DuplicateGroup(size, std::move(items));
}

// Same-size clusters of two or more distinct files (two paths of one file count once).
std::vector<SizeCluster> candidateClusters(std::vector<SizeCluster> clusters) {
  std::vector<SizeCluster> candidates;
  for (auto& cluster : clusters) {
    if (cluster.paths.size() < 2) continue;
    cluster.paths = distinctFiles(std::move(cluster.paths));
    if (cluster.paths.size() >= 2) candidates.push_back(std::move(cluster));
  }
  return candidates;
}

}  // namespace

SearchResult search(const std::vector<Path>& roots, const Environment& env, const std::atomic<bool>* cancelled,
                    const std::function<void(int)>& onClustered) {
  const platform::FileManager& files = env.files();
  SearchResult result;
  Trails trails;
  std::vector<SizeCluster> candidates = candidateClusters(sizeClusters(roots, files, cancelled, &trails));
  if (isCancelled(cancelled)) return {};
  result.candidateClusters = static_cast<int>(candidates.size());
  if (onClustered) onClustered(result.candidateClusters);

  // Sampled digests, in parallel, of the files whose head fingerprint another file of their
  // cluster shares.
  std::vector<std::pair<size_t, size_t>> fileRefs;  // (cluster, index in cluster), cluster by cluster
  for (size_t c = 0; c < candidates.size(); ++c) {
    for (size_t i = 0; i < candidates[c].paths.size(); ++i) fileRefs.emplace_back(c, i);
  }
  auto pathOf = [&](size_t k) -> const Path& { return candidates[fileRefs[k].first].paths[fileRefs[k].second]; };
  std::vector<std::optional<size_t>> heads(fileRefs.size());
  parallelFor(identityOrder(fileRefs.size()), [&](size_t k) {
    if (!isCancelled(cancelled)) heads[k] = headFingerprint(pathOf(k));
  });
  if (isCancelled(cancelled)) return {};
  std::vector<size_t> sharedHeads;
  for (size_t k = 0; k < fileRefs.size();) {
    const size_t end = k + candidates[fileRefs[k].first].paths.size();
    std::unordered_map<size_t, int> count;
    for (size_t j = k; j < end; ++j) {
      if (heads[j]) ++count[*heads[j]];
    }
    for (size_t j = k; j < end; ++j) {
      if (heads[j] && count[*heads[j]] >= 2) sharedHeads.push_back(j);
    }
    k = end;
  }
  result.candidateFiles = static_cast<int64_t>(sharedHeads.size());
  std::vector<std::optional<std::string>> digests(fileRefs.size());
  parallelFor(sharedHeads, [&](size_t k) {
    if (!isCancelled(cancelled)) digests[k] = sampledDigest(pathOf(k));
  });
  if (isCancelled(cancelled)) return {};

  // Files of one cluster with one digest, digests in order of first appearance.
  struct DigestSet {
    int64_t size;
    std::vector<Path> paths;
  };
  std::vector<DigestSet> digestSets;
  for (size_t k = 0; k < fileRefs.size();) {
    const size_t cluster = fileRefs[k].first;
    std::vector<std::pair<std::string, std::vector<Path>>> byDigest;
    for (; k < fileRefs.size() && fileRefs[k].first == cluster; ++k) {
      if (!digests[k]) continue;
      auto same = std::find_if(byDigest.begin(), byDigest.end(), [&](const auto& d) { return d.first == *digests[k]; });
      Path path = std::move(candidates[cluster].paths[fileRefs[k].second]);
      if (same != byDigest.end()) same->second.push_back(std::move(path));
      else byDigest.emplace_back(*digests[k], std::vector<Path>{std::move(path)});
    }
    for (auto& [digest, paths] : byDigest) {
      if (paths.size() >= 2) digestSets.push_back(DigestSet{candidates[cluster].size, std::move(paths)});
    }
  }

  // Confirmation by full comparison, heaviest sets first.
  std::vector<std::vector<std::vector<size_t>>> identical(digestSets.size());
  std::vector<size_t> order = identityOrder(digestSets.size());
  auto work = [&](size_t i) { return static_cast<double>(digestSets[i].size) * digestSets[i].paths.size(); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work(a) > work(b); });
  parallelFor(order, [&](size_t i) {
    if (isCancelled(cancelled)) return;
    identical[i] = partitionIdentical(digestSets[i].paths, digestSets[i].size, cancelled);
  });
  if (isCancelled(cancelled)) return {};

  for (size_t i = 0; i < digestSets.size(); ++i) {
    for (const auto& members : identical[i]) {
      std::vector<const Path*> paths;
      for (size_t m : members) paths.push_back(&digestSets[i].paths[m]);
      result.groups.push_back(datedGroup(digestSets[i].size, paths, files, trails));
    }
  }
  std::stable_sort(result.groups.begin(), result.groups.end(),
                   [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedSize() > b.wastedSize(); });
  return result;
}

}  // namespace duplicate_search

DuplicateScanner::DuplicateScanner(Environment env)
    : env_(std::move(env)), queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("com.quivane.duplicates"))) {}

DuplicateScanner::~DuplicateScanner() {
  cancelled_ = true;
  queue_.reset();
}

void DuplicateScanner::setDuplicateGroups(std::vector<DuplicateGroup> groups) {
  duplicateGroups_ = std::move(groups);
  emit duplicateGroupsChanged();
}

void DuplicateScanner::modifyDuplicateGroups(const std::function<void(std::vector<DuplicateGroup>&)>& change) {
  change(duplicateGroups_);
  emit duplicateGroupsChanged();
}

void DuplicateScanner::setScanning(bool scanning) {
  publish(this, isScanning_, scanning, &DuplicateScanner::isScanningChanged);
}

void DuplicateScanner::setStatusMessage(const QString& message) {
  publish(this, statusMessage_, message, &DuplicateScanner::statusMessageChanged);
}

void DuplicateScanner::scan(std::optional<std::vector<Path>> targetDirectories) {
  if (isScanning_) return;
  setScanning(true);
  setStatusMessage(QStringLiteral("Discovering candidate duplicate files..."));
  queue_->async([this, targets = std::move(targetDirectories)] { runScan(targets); });
}

void DuplicateScanner::runScan(const std::optional<std::vector<Path>>& targetDirectories) {
  if (cancelled_) return;
  std::vector<Path> roots;
  if (targetDirectories) {
    roots = *targetDirectories;
  } else {
    using platform::StandardFolder;
    roots = env_.places.folderList({StandardFolder::downloads, StandardFolder::documents, StandardFolder::desktop,
                                    StandardFolder::movies, StandardFolder::pictures});
  }
  auto result = duplicate_search::search(roots, env_, &cancelled_, [this](int clusters) {
    platform::postToMain(this, [this, clusters] {
      setStatusMessage(
          QStringLiteral("Hashing ") +
          platform::countedNoun(clusters, QStringLiteral("candidate cluster"), QStringLiteral("candidate clusters")) +
          QStringLiteral("..."));
    });
  });
  if (cancelled_) return;
  int64_t wasted = 0;
  for (const auto& group : result.groups) wasted += group.wastedSize();
  platform::postToMain(this, [this, groups = std::move(result.groups), candidates = result.candidateFiles, wasted] {
    lastCandidateCount_ = candidates;
    const size_t count = groups.size();
    setDuplicateGroups(groups);
    setScanning(false);
    setStatusMessage(foundText(count, wasted));
  });
}

void DuplicateScanner::trashSelected(TrashCompletion completion) {
  if (++pendingTrashes_ == 1) emit isTrashPendingChanged();
  queue_->async([this, completion = std::move(completion)] { runTrash(completion); });
}

std::optional<std::vector<DuplicateGroup>> DuplicateScanner::groupsFromMainThread() {
  // A posted copy and a wait that gives up once the engine is being destroyed (its destructor joins
  // this queue on the main thread, so a blocking call could never return).
  auto promise = std::make_shared<std::promise<std::vector<DuplicateGroup>>>();
  auto future = promise->get_future();
  platform::postToMain(this, [this, promise] { promise->set_value(duplicateGroups_); });
  while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (cancelled_) return std::nullopt;
  }
  if (cancelled_) return std::nullopt;
  return future.get();
}

void DuplicateScanner::runTrash(const TrashCompletion& completion) {
  if (cancelled_) return;
  auto groups = groupsFromMainThread();
  if (!groups) return;
  int moved = 0, failed = 0, hidden = 0;
  int64_t movedBytes = 0;
  std::vector<DuplicateGroup> remaining;
  for (auto& group : *groups) {
    // The set's selected copies move only while an unselected copy is still where the scan found it,
    // unchanged in size and date, and, checked right before the moves, every selected copy still
    // there holds that copy's bytes. Otherwise they all stay.
    const std::vector<DuplicateFileItem>& files = group.files();
    const auto reference = std::find_if(files.begin(), files.end(), [&](const DuplicateFileItem& f) {
      return !f.isSelected() && isUnchangedRegularFile(f, env_.files());
    });
    bool movable = reference != files.end();
    for (auto file = files.begin(); movable && file != files.end(); ++file) {
      if (!file->isSelected() || env_.files().itemState(file->listedItem()) == platform::ItemState::absent) continue;
      movable = platform::haveSameContents(file->listedItem(), reference->listedItem());
    }
    std::vector<DuplicateFileItem> kept;
    for (auto& file : group.mutableFiles()) {
      if (!file.isSelected()) {
        kept.push_back(std::move(file));
        continue;
      }
      const platform::ListedItem listed = file.listedItem();
      if (movable && env_.files().itemState(listed) == platform::ItemState::absent) {
        // Vanished before its turn: neither moved nor failed, and no longer part of the set.
      } else if (bool toHidden = false; movable && safeMoveToTrash(listed, env_, &toHidden)) {
        ++moved;
        hidden += toHidden ? 1 : 0;
        movedBytes += file.size();
      } else {
        ++failed;
        file.setSelected(false);
        kept.push_back(std::move(file));
      }
    }
    group.setFiles(std::move(kept));
    if (group.files().size() >= 2) remaining.push_back(std::move(group));
  }
  platform::postToMain(this, [this, remaining = std::move(remaining), moved, movedBytes, failed, hidden, completion] {
    setDuplicateGroups(remaining);
    lastHiddenTrashCount_ = hidden;
    setStatusMessage(trashText(moved, movedBytes, failed, hidden));
    if (--pendingTrashes_ == 0) emit isTrashPendingChanged();
    if (completion) completion(moved, movedBytes, failed);
  });
}

bool DuplicateScanner::safeMoveToTrash(const platform::ListedItem& item, const Environment& env, bool* toHiddenTrash) {
  return removal::duplicateMoveToTrashTellingWhere(item, env, toHiddenTrash);
}
