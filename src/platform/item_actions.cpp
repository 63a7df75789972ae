#include "platform/item_actions.h"

#include "platform/dir_listing.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders a tree step keeps open besides its top, however deep the tree.
constexpr size_t kOpenLimit = 16;
// A copy across volumes recurses; deeper trees are not copied (the move fails with nothing changed).
constexpr int kMaxCopyDepth = 512;

struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// An entry's status with what statx tells of its mount.
struct EntryStatus {
  struct stat st {};
  std::optional<uint64_t> mountId;
  bool mountRoot = false;  // statx says it is the root of a mount

  FileIdentity identity() const { return identityOf(st); }
  bool isFolder() const { return S_ISDIR(st.st_mode); }
};

// Status of `name` in the open folder (a final link not followed); "" names the folder itself.
bool statEntry(int dirFd, const char* name, EntryStatus* out) {
  struct statx sx;
  const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
    *out = EntryStatus{};
    out->st.st_mode = sx.stx_mode;
    out->st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out->st.st_ino = sx.stx_ino;
    out->st.st_uid = sx.stx_uid;
    out->st.st_gid = sx.stx_gid;
    out->st.st_size = static_cast<off_t>(sx.stx_size);
    out->st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    out->st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    if (sx.stx_mask & STATX_MNT_ID) out->mountId = sx.stx_mnt_id;
    out->mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
  }
  if (errno != ENOSYS) return false;
  *out = EntryStatus{};
  return ::fstatat(dirFd, name, &out->st, flags) == 0;
}

// True when `entry`, listed in `folder`, starts another mount.
bool startsMount(const EntryStatus& folder, const EntryStatus& entry) {
  return entry.mountRoot || entry.st.st_dev != folder.st.st_dev ||
         (folder.mountId && entry.mountId && *folder.mountId != *entry.mountId);
}

// The open descriptor is the entry of that status.
bool isEntry(int fd, const EntryStatus& status) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && identityOf(st) == status.identity();
}

int rank(ActResult result) {
  switch (result) {
    case ActResult::done:
      return 0;
    case ActResult::failed:
      return 1;
    case ActResult::denied:
      return 2;
    case ActResult::refused:
      return 3;
  }
  return 3;
}

ActResult worse(ActResult a, ActResult b) { return rank(a) >= rank(b) ? a : b; }

// The result of a call that failed with `err` on an entry: gone already is done.
ActResult resultOfErrno(int err) {
  switch (err) {
    case ENOENT:
      return ActResult::done;
    case EACCES:
    case EPERM:
      return ActResult::denied;
    case EBUSY:
      return ActResult::refused;  // a mount point
    default:
      return ActResult::failed;
  }
}

// The names of an open folder ("." and ".." left out); false when it cannot be read whole. A
// folder removed meanwhile (by another removal) reads as empty.
bool namesIn(int fd, std::vector<std::string>* names) {
  std::vector<char> buffer(32 * 1024);
  FolderListing listing(fd, buffer.data(), buffer.size(), false);
  ListedEntry entry;
  while (listing.next(&entry)) names->emplace_back(entry.name);
  if (listing.failed() && errno == ENOENT) names->clear();
  return !listing.failed() || errno == ENOENT;
}

// Walks the tree of a folder entry depth first. `entry` is called for every entry that is no
// folder, `enter` for every folder before its contents (with its opened descriptor; a result other
// than done leaves its contents alone), `leave` after them with the worst result met inside. A mount
// point below the top is refused and left alone; each folder opened is checked to be the one listed;
// at most kOpenLimit descriptors stay open besides the top's.
struct TreeVisitor {
  std::function<ActResult(int folderFd, const std::string& name, const EntryStatus& status)> entry;
  std::function<ActResult(int fd, const EntryStatus& status)> enter;
  std::function<ActResult(int parentFd, const std::string& name, const EntryStatus& status, ActResult contents)> leave;
};

ActResult walkFolderTree(int parentFd, const std::string& name, const EntryStatus& top, const TreeVisitor& visitor) {
  const int topFd = ::openat(parentFd, name.c_str(), kDirectoryFlags);
  if (topFd < 0) return resultOfErrno(errno);
  if (!isEntry(topFd, top)) {
    ::close(topFd);
    return ActResult::refused;
  }
  struct Frame {
    std::string name;
    EntryStatus status;
    std::vector<std::pair<std::string, EntryStatus>> folders;
    size_t next = 0;
    ActResult result = ActResult::done;
  };
  FolderTrail trail(OpenFolder(topFd, top.st.st_dev, top.st.st_ino), kOpenLimit);
  std::vector<Frame> frames;
  // Visits the folder's own entries and lists its subfolders.
  auto open = [&](int fd, std::string folderName, const EntryStatus& status) {
    Frame frame{std::move(folderName), status, {}, 0, ActResult::done};
    if (visitor.enter) frame.result = visitor.enter(fd, status);
    std::vector<std::string> names;
    if (frame.result == ActResult::done && !namesIn(fd, &names)) frame.result = ActResult::failed;
    if (frame.result != ActResult::done) names.clear();
    for (std::string& entryName : names) {
      EntryStatus entry;
      if (!statEntry(fd, entryName.c_str(), &entry)) {
        if (errno != ENOENT) frame.result = worse(frame.result, ActResult::failed);
        continue;
      }
      if (startsMount(status, entry)) {
        frame.result = ActResult::refused;
      } else if (entry.isFolder()) {
        frame.folders.emplace_back(std::move(entryName), entry);
      } else if (visitor.entry) {
        frame.result = worse(frame.result, visitor.entry(fd, entryName, entry));
      }
    }
    frames.push_back(std::move(frame));
  };
  open(topFd, name, top);
  ActResult topResult = ActResult::done;
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next < frame.folders.size()) {
      const std::string childName = frame.folders[frame.next].first;
      const EntryStatus childStatus = frame.folders[frame.next].second;
      ++frame.next;
      const int parent = trail.lastFd();
      const int child = parent < 0 ? -1 : ::openat(parent, childName.c_str(), kDirectoryFlags);
      if (child < 0) {
        const ActResult r = parent < 0 ? ActResult::refused : resultOfErrno(errno);
        frame.result = worse(frame.result, r);
        continue;
      }
      if (!isEntry(child, childStatus)) {
        ::close(child);
        frame.result = ActResult::refused;
        continue;
      }
      trail.enter(OpenFolder(child, childStatus.st.st_dev, childStatus.st.st_ino), childName);
      open(trail.lastFd(), childName, childStatus);
      continue;
    }
    Frame done = std::move(frame);
    frames.pop_back();
    if (frames.empty()) {
      topResult = done.result;
      break;
    }
    trail.leave();
    const int parent = trail.lastFd();
    ActResult r = done.result;
    if (parent < 0) {
      r = worse(r, ActResult::refused);
    } else if (visitor.leave) {
      r = worse(r, visitor.leave(parent, done.name, done.status, done.result));
    }
    frames.back().result = worse(frames.back().result, r);
  }
  trail = FolderTrail();  // the top's descriptor closes before the top itself is left
  return visitor.leave ? worse(topResult, visitor.leave(parentFd, name, top, topResult)) : topResult;
}

// The path the system gives an open descriptor; empty when unknown.
std::string pathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size() || target[0] != '/') return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

// The mount points of this process's view, unescaped (mountinfo writes space, tab, newline and
// backslash as octal escapes).
std::vector<std::string> mountPoints() {
  std::vector<std::string> points;
  FILE* file = std::fopen("/proc/self/mountinfo", "re");
  if (!file) return points;
  char* line = nullptr;
  size_t size = 0;
  while (::getline(&line, &size, file) > 0) {
    // The fifth field is the mount point.
    const char* p = line;
    for (int field = 0; field < 4 && p; ++field) {
      p = std::strchr(p, ' ');
      if (p) ++p;
    }
    if (!p) continue;
    std::string point;
    for (; *p && *p != ' ' && *p != '\n'; ++p) {
      if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
        point.push_back(static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0')));
        p += 3;
      } else {
        point.push_back(*p);
      }
    }
    points.push_back(std::move(point));
  }
  std::free(line);
  std::fclose(file);
  return points;
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

ActResult removeEntry(int parentFd, const std::string& name, const EntryStatus& status) {
  if (!status.isFolder()) {
    return ::unlinkat(parentFd, name.c_str(), 0) == 0 ? ActResult::done : resultOfErrno(errno);
  }
  if (hasMountPointAtOrBelow(parentFd, name)) return ActResult::refused;
  TreeVisitor visitor;
  visitor.entry = [](int folderFd, const std::string& entryName, const EntryStatus&) {
    return ::unlinkat(folderFd, entryName.c_str(), 0) == 0 ? ActResult::done : resultOfErrno(errno);
  };
  visitor.leave = [](int folderFd, const std::string& entryName, const EntryStatus&, ActResult contents) {
    if (contents != ActResult::done) return contents;
    return ::unlinkat(folderFd, entryName.c_str(), AT_REMOVEDIR) == 0 ? ActResult::done : resultOfErrno(errno);
  };
  return walkFolderTree(parentFd, name, status, visitor);
}

// The open file or folder is immutable or append-only: not even root removes it so.
bool isLocked(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

// This process may remove the entry and all it holds: each folder can be listed, searched and
// written, each file read, nothing is immutable or append-only, no sticky folder keeps an entry of
// another user, and no mount lies inside.
ActResult checkRemovableWhole(int parentFd, const EntryStatus& parent, const std::string& name,
                              const EntryStatus& status) {
  const uid_t self = ::geteuid();
  auto stickyKeeps = [self](const EntryStatus& folder, const EntryStatus& entry) {
    return self != 0 && (folder.st.st_mode & S_ISVTX) && entry.st.st_uid != self && folder.st.st_uid != self;
  };
  if (::faccessat(parentFd, ".", W_OK | X_OK, AT_EACCESS) != 0 || stickyKeeps(parent, status)) {
    return ActResult::denied;
  }
  auto readable = [](int folderFd, const std::string& entryName, const EntryStatus& entry) {
    if (S_ISLNK(entry.st.st_mode) || S_ISFIFO(entry.st.st_mode)) return ActResult::done;
    if (!S_ISREG(entry.st.st_mode)) return ActResult::failed;  // devices and sockets are not copied
    struct stat opened;
    FdGuard fd{openRegularFileForReadingAt(folderFd, entryName.c_str(), false, &opened)};
    if (fd.fd < 0) return errno == EACCES || errno == EPERM ? ActResult::denied : ActResult::failed;
    return isLocked(fd.fd) ? ActResult::denied : ActResult::done;
  };
  if (!status.isFolder()) return readable(parentFd, name, status);
  if (hasMountPointAtOrBelow(parentFd, name)) return ActResult::refused;
  TreeVisitor visitor;
  std::vector<EntryStatus> folders;  // the folder being visited, for the sticky rule
  visitor.enter = [&](int fd, const EntryStatus& folder) {
    const bool kept = !folders.empty() && stickyKeeps(folders.back(), folder);
    folders.push_back(folder);
    if (kept || isLocked(fd)) return ActResult::denied;
    return ::faccessat(fd, ".", R_OK | W_OK | X_OK, AT_EACCESS) == 0 ? ActResult::done : ActResult::denied;
  };
  visitor.entry = [&](int folderFd, const std::string& entryName, const EntryStatus& entry) {
    if (!folders.empty() && stickyKeeps(folders.back(), entry)) return ActResult::denied;
    return readable(folderFd, entryName, entry);
  };
  visitor.leave = [&](int, const std::string&, const EntryStatus&, ActResult contents) {
    if (!folders.empty()) folders.pop_back();
    return contents;
  };
  return walkFolderTree(parentFd, name, status, visitor);
}

// A folder of a copy whose mode and times are set once the whole copy stands.
struct PendingFolder {
  std::vector<std::string> chain;  // names from the copy's top (empty: the top)
  mode_t mode;
  struct timespec times[2];
};

bool copyFileData(int in, int out) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Copies one entry (file, folder with its contents, link, FIFO) to toName in toDir, which must not
// exist; *created tells whether the entry was made. Folders are made 0700 and listed in `pending`
// (deepest first) for their final mode.
bool copyEntry(int fromDir, const std::string& fromName, const EntryStatus& status, int toDir,
               const std::string& toName, std::vector<std::string>* chain, std::vector<PendingFolder>* pending,
               int depth, bool* created) {
  const struct stat& st = status.st;
  *created = false;
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlinkat(fromDir, fromName.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
    target.resize(static_cast<size_t>(n));
    *created = ::symlinkat(target.c_str(), toDir, toName.c_str()) == 0;
    return *created;
  }
  if (S_ISREG(st.st_mode)) {
    struct stat opened;
    FdGuard in{openRegularFileForReadingAt(fromDir, fromName.c_str(), false, &opened)};
    if (in.fd < 0 || identityOf(opened) != status.identity()) return false;
    const int out = ::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return false;
    *created = true;
    bool ok = copyFileData(in.fd, out);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ::fchmod(out, st.st_mode & 07777) == 0 && ok;
    ::futimens(out, times);
    ok = ::fsync(out) == 0 && ok;  // a full file system may show only now
    return ::close(out) == 0 && ok;
  }
  if (S_ISFIFO(st.st_mode)) {
    *created = ::mkfifoat(toDir, toName.c_str(), st.st_mode & 07777) == 0;
    return *created;
  }
  if (!S_ISDIR(st.st_mode) || depth > kMaxCopyDepth) return false;  // devices and sockets are not copied
  if (::mkdirat(toDir, toName.c_str(), 0700) != 0) return false;
  *created = true;
  FdGuard dst{::openat(toDir, toName.c_str(), kDirectoryFlags)};
  FdGuard src{::openat(fromDir, fromName.c_str(), kDirectoryFlags)};
  std::vector<std::string> names;
  if (dst.fd < 0 || src.fd < 0 || !isEntry(src.fd, status) || !namesIn(src.fd, &names)) return false;
  for (const std::string& name : names) {
    EntryStatus entry;
    if (!statEntry(src.fd, name.c_str(), &entry)) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (startsMount(status, entry)) return false;
    chain->push_back(name);
    bool made = false;
    const bool ok = copyEntry(src.fd, name, entry, dst.fd, name, chain, pending, depth + 1, &made);
    chain->pop_back();
    if (!ok) return false;
  }
  pending->push_back(PendingFolder{*chain, st.st_mode & 07777, {st.st_atim, st.st_mtim}});
  return true;
}

// Gives the copied folders their modes and times, deepest first, each reached from the copy's top.
bool applyFolderModes(int topParentFd, const std::string& topName, const std::vector<PendingFolder>& pending) {
  bool ok = true;
  for (const PendingFolder& folder : pending) {
    int fd = ::openat(topParentFd, topName.c_str(), kDirectoryFlags);
    for (const std::string& name : folder.chain) {
      if (fd < 0) break;
      const int next = ::openat(fd, name.c_str(), kDirectoryFlags);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) return false;
    ok = ::fchmod(fd, folder.mode) == 0 && ok;
    ::futimens(fd, folder.times);
    ::close(fd);
  }
  return ok;
}

// The number of the next name of `names` above n that nothing in the folder takes.
uint64_t nextFreeName(int folderFd, const NameSequence& names, uint64_t n) {
  return freeNumberAbove(n, [&](uint64_t k) {
    struct stat st;
    return ::fstatat(folderFd, names(k).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  });
}

// Makes the first free name of `names` in the folder stand for the entry at stagedName (a rename
// within the folder, never replacing).
ActResult placeStaged(int folderFd, const std::string& stagedName, const NameSequence& names, std::string* placed) {
  for (uint64_t n = 1;;) {
    const std::string candidate = names(n);
    if (::renameat2(folderFd, stagedName.c_str(), folderFd, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      if (placed) *placed = candidate;
      return ActResult::done;
    }
    if (errno != EEXIST) return ActResult::failed;
    n = nextFreeName(folderFd, names, n);
  }
}

// The move across volumes: check, copy under a staging name, put in place, remove the source.
ActResult moveAcrossVolumes(int parentFd, const std::string& name, const EntryStatus& status, int intoFd,
                            const NameSequence& names, std::string* placed) {
  EntryStatus parent;
  if (!statEntry(parentFd, "", &parent)) return ActResult::failed;
  if (const ActResult check = checkRemovableWhole(parentFd, parent, name, status); check != ActResult::done) {
    return check;
  }
  // A random hidden name, made exclusively: only what this copy made is ever taken away.
  const std::string staged = ".partial-" + randomSuffix();
  std::vector<PendingFolder> pending;
  std::vector<std::string> chain;
  bool created = false;
  const bool copied = copyEntry(parentFd, name, status, intoFd, staged, &chain, &pending, 0, &created);
  auto takeAway = [&] {
    EntryStatus copy;
    if (created && statEntry(intoFd, staged.c_str(), &copy)) removeEntry(intoFd, staged, copy);
  };
  if (!copied || !applyFolderModes(intoFd, staged, pending)) {
    takeAway();
    return ActResult::failed;
  }
  std::string placedName;
  if (placeStaged(intoFd, staged, names, &placedName) != ActResult::done) {
    takeAway();
    return ActResult::failed;
  }
  if (placed) *placed = placedName;
  // The copy stays when the source cannot be taken away whole: nothing is lost.
  return removeEntry(parentFd, name, status) == ActResult::done ? ActResult::done : ActResult::failed;
}

}  // namespace

// ---- The trail walk ----

namespace {

// The folders from base down to folder (both as text without trailing slashes), or nullopt when
// folder does not lie at or below base or names "." or ".." on the way.
std::optional<std::vector<std::string>> stepsBelow(const std::string& base, const std::string& folder) {
  std::vector<std::string> steps;
  if (folder == base) return steps;
  const std::string prefix = base == "/" ? base : base + "/";
  if (folder.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  size_t pos = prefix.size();
  while (pos < folder.size()) {
    size_t slash = folder.find('/', pos);
    if (slash == std::string::npos) slash = folder.size();
    std::string step = folder.substr(pos, slash - pos);
    pos = slash + 1;
    if (step.empty()) continue;
    if (step == "." || step == "..") return std::nullopt;
    steps.push_back(std::move(step));
  }
  return steps;
}

ItemState stateOfFailedOpen(int err) { return err == ENOENT ? ItemState::absent : ItemState::unreachable; }

}  // namespace

int openFolderAlongTrail(const Path& base, const Path& folder, const std::vector<FileIdentity>& expected,
                         std::vector<FileIdentity>* record, ItemState* state) {
  const std::string baseText = withoutTrailingSlashes(base.native());
  const std::optional<std::vector<std::string>> steps = stepsBelow(baseText, withoutTrailingSlashes(folder.native()));
  *state = ItemState::unreachable;
  if (!steps || (!expected.empty() && expected.size() != steps->size() + 1)) return -1;
  int fd = ::open(baseText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *state = stateOfFailedOpen(errno);
    return -1;
  }
  for (size_t i = 0;; ++i) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || (!expected.empty() && identityOf(st) != expected[i])) {
      ::close(fd);
      return -1;
    }
    if (record) record->push_back(identityOf(st));
    if (i == steps->size()) break;
    const int next = ::openat(fd, (*steps)[i].c_str(), kDirectoryFlags);
    const int err = errno;
    ::close(fd);
    if (next < 0) {
      *state = stateOfFailedOpen(err);
      return -1;
    }
    fd = next;
  }
  *state = ItemState::present;
  return fd;
}

ReachedParent& ReachedParent::operator=(ReachedParent&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    folder_ = std::move(other.folder_);
    state_ = other.state_;
  }
  return *this;
}

ReachedParent::~ReachedParent() {
  if (fd_ >= 0) ::close(fd_);
}

ReachedParent ReachedParent::reach(const ListedItem& item, ItemTrail* record) {
  ReachedParent reached;
  const std::string full = withoutTrailingSlashes(item.path.native());
  const size_t slash = full.rfind('/');
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : full.substr(0, slash);
  if (name.empty() || name == "." || name == ".." || full == "/") return reached;
  const ItemTrail& trail = item.trail;
  const Path base = trail.base.empty() ? Path(folder) : trail.base;
  if (record) *record = ItemTrail{base, {}, std::nullopt};
  ItemState state = ItemState::unreachable;
  const int fd = openFolderAlongTrail(base, folder, trail.folders, record ? &record->folders : nullptr, &state);
  reached.state_ = state;
  if (fd < 0) return reached;
  reached.fd_ = fd;
  reached.name_ = std::move(name);
  reached.folder_ = folder;
  struct stat st;
  if (::fstatat(fd, reached.name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    reached.state_ = stateOfFailedOpen(errno);
    return reached;
  }
  if (trail.item && *trail.item != identityOf(st)) {
    reached.state_ = ItemState::replaced;
    return reached;
  }
  if (record) record->item = identityOf(st);
  reached.state_ = ItemState::present;
  return reached;
}

std::optional<Path> ReachedParent::folderPath() const {
  if (fd_ < 0) return std::nullopt;
  std::string target = pathOfDescriptor(fd_);
  if (target.empty()) {  // no /proc: the path resolved
    char* real = ::realpath(folder_.c_str(), nullptr);
    if (!real) return std::nullopt;
    target = real;
    std::free(real);
  }
  // The folder must still be where the system names it.
  struct stat byPath, byFd;
  if (::stat(target.c_str(), &byPath) != 0 || ::fstat(fd_, &byFd) != 0 || identityOf(byPath) != identityOf(byFd)) {
    return std::nullopt;
  }
  return Path(target);
}

std::optional<ListedItem> pinnedItem(const ListedItem& item) {
  ItemTrail trail;
  if (ReachedParent::reach(item, &trail).state() != ItemState::present) return std::nullopt;
  return ListedItem(item.path, std::move(trail));
}

bool isGone(const ListedItem& pinned) {
  const ItemState state = ReachedParent::reach(pinned).state();
  return state == ItemState::absent || state == ItemState::replaced;
}

// ---- Removal ----

ActResult removeItemForGood(const ListedItem& item) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() == ItemState::absent) return ActResult::done;
  if (parent.state() != ItemState::present) return ActResult::refused;
  EntryStatus folder, status;
  if (!statEntry(parent.fd(), "", &folder) || !statEntry(parent.fd(), parent.name().c_str(), &status)) {
    return errno == ENOENT ? ActResult::done : ActResult::failed;
  }
  if (item.trail.item && status.identity() != *item.trail.item) return ActResult::done;  // replaced meanwhile
  if (startsMount(folder, status)) return ActResult::refused;
  return removeEntry(parent.fd(), parent.name(), status);
}

bool startsMountIn(int folderFd, const char* name) {
  EntryStatus folder, entry;
  return statEntry(folderFd, "", &folder) && statEntry(folderFd, name, &entry) && startsMount(folder, entry);
}

bool hasMountPointAtOrBelow(int parentFd, const std::string& name) {
  const std::string folder = pathOfDescriptor(parentFd);
  if (folder.empty()) return false;  // no /proc: the walks' own checks remain
  const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
  for (const std::string& point : mountPoints()) {
    if (point == path || liesBelow(point, path)) return true;
  }
  return false;
}

// ---- Destinations ----

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

HeldFolder openFolderIn(int parentFd, const Path& parentPath, const std::string& name, bool create,
                        std::optional<uid_t> owner) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  if (create && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
  const int fd = ::openat(parentFd, name.c_str(), kDirectoryFlags);
  if (fd < 0) return {};
  struct stat st;
  if (::fstat(fd, &st) != 0 || (owner && (st.st_uid != *owner || (st.st_mode & 077) != 0))) {
    ::close(fd);
    return {};
  }
  return HeldFolder(fd, parentPath / name);
}

HeldFolder openFolderFrom(const Path& base, const Path& folder, bool create, std::optional<uid_t> owner) {
  const std::string baseText = withoutTrailingSlashes(base.native());
  const std::optional<std::vector<std::string>> steps = stepsBelow(baseText, withoutTrailingSlashes(folder.native()));
  if (!steps || steps->empty()) return {};
  HeldFolder current(::open(baseText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Path(baseText));
  for (size_t i = 0; i < steps->size() && current.isOpen(); ++i) {
    const bool last = i + 1 == steps->size();
    current = openFolderIn(current.fd(), current.path(), (*steps)[i], create, last ? owner : std::nullopt);
  }
  return current;
}

HeldFolder openHomeFallbackTrash(const Path& home, uid_t owner) {
  return openFolderFrom(home, home / ".Trash", owner == ::geteuid(), owner);
}

std::string numberedName(const std::string& name, uint64_t n) {
  if (n <= 1) return name;
  const std::string extension = pathExtension(Path(name));
  const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  return base + " (" + std::to_string(n - 1) + ")" + (extension.empty() ? "" : "." + extension);
}

uint64_t freeNumberAbove(uint64_t taken, const std::function<bool(uint64_t)>& isTaken) {
  uint64_t step = 1;
  uint64_t free = taken + step;
  while (isTaken(free)) {
    taken = free;
    step = step < (uint64_t(1) << 40) ? step * 2 : step;
    free = taken + step;
  }
  while (free - taken > 1) {
    const uint64_t middle = taken + (free - taken) / 2;
    (isTaken(middle) ? taken : free) = middle;
  }
  return free;
}

// ---- Moves ----

int renameWithoutReplacing(int fromFd, const std::string& name, bool isFolder, int intoFd,
                           const std::string& candidate) {
  if (::renameat2(fromFd, name.c_str(), intoFd, candidate.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if ((err != EINVAL && err != ENOSYS) || isFolder) return err;
  // No RENAME_NOREPLACE on this file system: a second name made exclusively, then the first taken away.
  if (::linkat(fromFd, name.c_str(), intoFd, candidate.c_str(), 0) != 0) return errno;
  if (::unlinkat(fromFd, name.c_str(), 0) == 0) return 0;
  const int unlinkError = errno;
  ::unlinkat(intoFd, candidate.c_str(), 0);
  return unlinkError;
}

ActResult moveItemInto(const ListedItem& item, const HeldFolder& into, const NameSequence& names, std::string* placed) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() == ItemState::absent) return ActResult::done;
  if (parent.state() != ItemState::present || !into.isOpen()) return ActResult::refused;
  const int from = parent.fd();
  const std::string& name = parent.name();
  EntryStatus folder, status;
  if (!statEntry(from, "", &folder) || !statEntry(from, name.c_str(), &status)) {
    return errno == ENOENT ? ActResult::done : ActResult::failed;
  }
  if (startsMount(folder, status) || (status.isFolder() && hasMountPointAtOrBelow(from, name))) {
    return ActResult::refused;
  }
  for (uint64_t n = 1;;) {
    const std::string candidate = names(n);
    const int err = renameWithoutReplacing(from, name, status.isFolder(), into.fd(), candidate);
    if (err == 0) {
      if (placed) *placed = candidate;
      return ActResult::done;
    }
    if (err == EEXIST) {
      n = nextFreeName(into.fd(), names, n);
      continue;
    }
    if (err == EXDEV) return moveAcrossVolumes(from, name, status, into.fd(), names, placed);
    if (err == EBUSY) return ActResult::refused;
    const ActResult result = resultOfErrno(err);
    return result == ActResult::done ? ActResult::failed : result;
  }
}

bool changeOwnerWithin(int parentFd, const std::string& name, uid_t uid, gid_t gid) {
  EntryStatus folder, status;
  if (!statEntry(parentFd, "", &folder) || !statEntry(parentFd, name.c_str(), &status) || startsMount(folder, status)) {
    return false;
  }
  auto chown = [uid, gid](int folderFd, const std::string& entryName) {
    return ::fchownat(folderFd, entryName.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? ActResult::done
                                                                                       : ActResult::failed;
  };
  if (!status.isFolder()) return chown(parentFd, name) == ActResult::done;
  TreeVisitor visitor;
  visitor.entry = [&](int folderFd, const std::string& entryName, const EntryStatus&) {
    return chown(folderFd, entryName);
  };
  visitor.leave = [&](int folderFd, const std::string& entryName, const EntryStatus&, ActResult contents) {
    return worse(contents, chown(folderFd, entryName));
  };
  return walkFolderTree(parentFd, name, status, visitor) == ActResult::done;
}

void clearItemFlags(const ListedItem& item) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return;
  struct stat st;
  if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    return;
  }
  FdGuard fd{::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (fd.fd < 0) return;
  int flags = 0;
  if (::ioctl(fd.fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  const int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
  if (cleared != flags) ::ioctl(fd.fd, FS_IOC_SETFLAGS, &cleared);
}

}  // namespace platform
