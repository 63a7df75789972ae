#include "platform/item_actions.h"

#include "platform/dir_listing.h"

#include <algorithm>
#include <array>
#include <atomic>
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
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders a tree step keeps open besides its top, however deep the tree (a copy holds as many
// again for its destination).
constexpr size_t kOpenLimit = 16;
constexpr size_t kMaxName = 255;

struct FdGuard {
  int fd;
  explicit FdGuard(int descriptor) : fd(descriptor) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

struct IdentityHash {
  size_t operator()(const FileIdentity& id) const { return std::hash<uint64_t>()(id.inode * 31 + id.device); }
};

// Status of `name` in the open folder (a final link not followed); "" names the folder itself.
bool statEntry(int dirFd, const char* name, EntryStatus* out) {
  struct statx sx;
  const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
    *out = EntryStatus{};
    struct stat& st = out->st;
    st.st_mode = sx.stx_mode;
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    if (sx.stx_mask & STATX_MNT_ID) out->mountId = sx.stx_mnt_id;
    out->mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
  }
  if (errno != ENOSYS) return false;
  *out = EntryStatus{};
  return ::fstatat(dirFd, name, &out->st, flags) == 0;
}

bool statEntry(int dirFd, const std::string& name, EntryStatus* out) { return statEntry(dirFd, name.c_str(), out); }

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
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;  // a folder listed before is listed whole again
  std::vector<char> buffer(32 * 1024);
  FolderListing listing(fd, buffer.data(), buffer.size(), false);
  ListedEntry entry;
  while (listing.next(&entry)) names->emplace_back(entry.name);
  if (listing.failed() && errno == ENOENT) names->clear();
  return !listing.failed() || errno == ENOENT;
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

// A fresh hidden name in a folder for a step's own use.
std::string freshName(const char* kind) { return std::string(".quivane-") + kind + "-" + randomSuffix(); }

std::atomic<RenameCall> renameCall{nullptr};
std::atomic<CopyObserver> copyObserver{nullptr};

void observeCopied(const std::string& name) {
  if (const CopyObserver observer = copyObserver.load(std::memory_order_relaxed)) observer(name.c_str());
}

int systemRename(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
  const RenameCall call = renameCall.load(std::memory_order_relaxed);
  return call ? call(fromFd, from, toFd, to, flags) : ::renameat2(fromFd, from, toFd, to, flags);
}

// ---- [rule 2] The one bounded walker ----

// Walks the tree of a folder entry depth first. `enter` is called for every folder before its
// contents (with its opened descriptor; a result other than done leaves its contents alone),
// `entry` for every entry that is no folder, `exit` after the contents with the folder's own
// descriptor, `leave` after that with its parent's; the last two get the worst result met inside.
// A mount point below the top is refused and left alone; each folder opened is checked to be the
// one listed; at most kOpenLimit descriptors stay open besides the top's.
struct TreeVisitor {
  std::function<ActResult(int fd, const std::string& name, const EntryStatus& status)> enter;
  std::function<ActResult(int folderFd, const std::string& name, const EntryStatus& status)> entry;
  std::function<ActResult(int fd, const EntryStatus& status, ActResult contents)> exit;
  std::function<ActResult(int parentFd, const std::string& name, const EntryStatus& status, ActResult contents)> leave;
};

ActResult walkFolderTree(int parentFd, const std::string& name, const EntryStatus& top, const TreeVisitor& visitor) {
  const int topFd = ::openat(parentFd, name.c_str(), kDirectoryFlags);
  if (topFd < 0) return resultOfErrno(errno) == ActResult::done ? ActResult::failed : resultOfErrno(errno);
  if (!isEntry(topFd, top)) {  // [rule 1] the folder opened is the one listed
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
    if (visitor.enter) frame.result = visitor.enter(fd, frame.name, status);
    std::vector<std::string> names;
    if (frame.result == ActResult::done && !namesIn(fd, &names)) frame.result = ActResult::failed;
    if (frame.result != ActResult::done) names.clear();
    for (std::string& entryName : names) {
      EntryStatus entry;
      if (!statEntry(fd, entryName, &entry)) {
        if (errno != ENOENT) frame.result = worse(frame.result, ActResult::failed);
        continue;
      }
      if (startsMount(status, entry)) {  // [rule 6]
        frame.result = ActResult::refused;
      } else if (entry.isFolder()) {
        frame.folders.emplace_back(std::move(entryName), entry);
      } else if (visitor.entry) {
        frame.result = worse(frame.result, visitor.entry(fd, entryName, entry));
      }
    }
    frames.push_back(std::move(frame));
  };
  // Ends the last frame: its exit with its own descriptor, its leave with its parent's.
  auto close = [&]() {
    Frame done = std::move(frames.back());
    frames.pop_back();
    ActResult r = done.result;
    if (visitor.exit) {
      const int fd = trail.lastFd();
      r = fd < 0 ? worse(r, ActResult::refused) : worse(r, visitor.exit(fd, done.status, r));
    }
    if (frames.empty()) return r;
    trail.leave();
    const int parent = trail.lastFd();
    if (parent < 0) {
      r = worse(r, ActResult::refused);
    } else if (visitor.leave) {
      r = worse(r, visitor.leave(parent, done.name, done.status, r));
    }
    frames.back().result = worse(frames.back().result, r);
    return r;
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
        frame.result = worse(frame.result, r == ActResult::done ? ActResult::failed : r);
        continue;
      }
      if (!isEntry(child, childStatus)) {  // [rule 1] each folder opened is the one listed
        ::close(child);
        frame.result = ActResult::refused;
        continue;
      }
      trail.enter(OpenFolder(child, childStatus.st.st_dev, childStatus.st.st_ino), childName);
      open(trail.lastFd(), childName, childStatus);
      continue;
    }
    if (frames.size() == 1) {
      topResult = close();
      break;
    }
    close();
  }
  trail = FolderTrail();  // the top's descriptor closes before the top itself is left
  return visitor.leave ? worse(topResult, visitor.leave(parentFd, name, top, topResult)) : topResult;
}

// ---- [rule 6] Mounts inside an item ----

// The path the system gives an open descriptor; empty when unknown (no /proc, or too long).
std::string pathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size() || target[0] != '/') return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

// The mount points of this process's view, unescaped (mountinfo writes space, tab, newline and
// backslash as octal escapes); nullopt when mountinfo cannot be read.
std::optional<std::vector<std::string>> mountPoints() {
  FILE* file = std::fopen("/proc/self/mountinfo", "re");
  if (!file) return std::nullopt;
  std::vector<std::string> points;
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

// A mount point lies anywhere below the folder entry (bind mounts of the same file system
// included). By the mount table where the folder's path is known; else (no /proc, or a path longer
// than the system names) by a walk that compares every entry's mount with its folder's.
bool mountInside(int parentFd, const std::string& name, const EntryStatus& status) {
  const std::string folder = pathOfDescriptor(parentFd);
  const std::optional<std::vector<std::string>> points = folder.empty() ? std::nullopt : mountPoints();
  if (points) {
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    for (const std::string& point : *points) {
      if (point == path || liesBelow(point, path)) return true;
    }
    return false;
  }
  return walkFolderTree(parentFd, name, status, TreeVisitor{}) == ActResult::refused;
}

// ---- [rule 4] Renames that never replace, and the one placing loop ----

// Renames the entry of `fromFd` to `candidate` in `intoFd` without replacing. Where the file system
// refuses RENAME_NOREPLACE, a file gets a second name made exclusively and then loses the first; a
// folder, or anything going to a fresh random name, is renamed only onto a name found free (a plain
// rename replaces at most an empty folder, and nothing stands at a fresh name).
// 0 when done, else the errno: EEXIST when the name is taken, EXDEV across volumes.
int renameWithoutReplacing(int fromFd, const std::string& name, bool isFolder, int intoFd, const std::string& candidate,
                           bool candidateIsFresh = false) {
  if (systemRename(fromFd, name.c_str(), intoFd, candidate.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  if (isFolder || candidateIsFresh) {
    struct stat st;
    if (::fstatat(intoFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return systemRename(fromFd, name.c_str(), intoFd, candidate.c_str(), 0) == 0 ? 0 : errno;
  }
  if (::linkat(fromFd, name.c_str(), intoFd, candidate.c_str(), 0) != 0) return errno;
  // The old name goes only while it is still the file just linked: renamed aside (to a fresh name,
  // atomically) and compared there, so that a file saved over the name meanwhile is never unlinked.
  const std::string aside = freshName("moving");
  if (systemRename(fromFd, name.c_str(), fromFd, aside.c_str(), 0) != 0) {
    const int renameError = errno;
    ::unlinkat(intoFd, candidate.c_str(), 0);
    return renameError;
  }
  struct stat linked, renamed;
  const bool same = ::fstatat(intoFd, candidate.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
                    ::fstatat(fromFd, aside.c_str(), &renamed, AT_SYMLINK_NOFOLLOW) == 0 &&
                    identityOf(linked) == identityOf(renamed);
  if (!same) {
    // Another file took the name after the link (or the new name is gone): what was renamed aside
    // goes back under its name, or the next free numbered one, never replacing.
    for (uint64_t n = 1; ::linkat(fromFd, aside.c_str(), fromFd, numberedName(name, n).c_str(), 0) != 0; ++n) {
      if (errno != EEXIST) return 0;  // it stays under the aside name
    }
  }
  ::unlinkat(fromFd, aside.c_str(), 0);
  return 0;
}

// Not the entry that was meant: what a rename moved was something else (and went back).
constexpr int kNotTheEntry = ESTALE;

// The one placing loop: renames the entry of `fromFd` into `intoFd` under the first free name of
// `naming`, never replacing, and checks what stands at the new name right after the rename. 0
// when done (*placed gets the name), kNotTheEntry when another entry had taken the name's place
// (it is renamed back), else the errno (EXDEV across volumes).
int placeEntry(int fromFd, const std::string& fromName, const EntryStatus& status, int intoFd, const Naming& naming,
               std::string* placed, bool checkAfter = true);

class FixedNaming : public Naming {
 public:
  explicit FixedNaming(std::string name) : name_(std::move(name)) {}
  std::string candidate(uint64_t) const override { return name_; }
  bool taken(int, uint64_t) const override { return false; }

 private:
  std::string name_;
};

int placeEntry(int fromFd, const std::string& fromName, const EntryStatus& status, int intoFd, const Naming& naming,
               std::string* placed, bool checkAfter) {
  // Moves n on to the next free name; false when the naming has no other name to give.
  auto advance = [&](uint64_t* n) {
    const uint64_t next = freeNumberAbove(*n, [&](uint64_t k) { return naming.taken(intoFd, k); });
    if (naming.candidate(next) == naming.candidate(*n)) return false;
    *n = next;
    return true;
  };
  for (uint64_t n = 1;;) {
    const int reserved = naming.reserve(intoFd, n);
    if (reserved == EEXIST) {
      if (!advance(&n)) return EEXIST;
      continue;
    }
    if (reserved != 0) return reserved;
    const std::string candidate = naming.candidate(n);
    const int err = renameWithoutReplacing(fromFd, fromName, status.isFolder(), intoFd, candidate);
    if (err == 0) {
      EntryStatus now;
      if (!checkAfter || (statEntry(intoFd, candidate, &now) && now.identity() == status.identity())) {  // [rule 8]
        if (placed) *placed = candidate;
        return 0;
      }
      // Another entry was renamed over the name between the check and the rename: it goes back,
      // under its own name where that is still free.
      if (now.st.st_ino != 0) {
        placeEntry(intoFd, candidate, now, fromFd, NumberedNaming(fromName), nullptr, false);
      }
      naming.release(intoFd, n);
      return kNotTheEntry;
    }
    naming.release(intoFd, n);
    if (err != EEXIST || !advance(&n)) return err;
  }
}

// Puts an entry a step had renamed aside back under its name (or the next free numbered one).
void putBack(int folderFd, const std::string& aside, const std::string& name) {
  EntryStatus status;
  if (statEntry(folderFd, aside, &status))
    placeEntry(folderFd, aside, status, folderFd, NumberedNaming(name), nullptr, false);
}

// Renames the entry aside to a fresh name in its folder and checks that the entry now there is
// `status`'s, so that what follows acts on the checked entry alone. The aside name, or nullopt
// with *result set (done when the entry is gone already).
std::optional<std::string> renameAside(int folderFd, const std::string& name, const EntryStatus& status,
                                       ActResult* result) {
  const std::string aside = freshName("removing");
  const int err = renameWithoutReplacing(folderFd, name, status.isFolder(), folderFd, aside, true);
  if (err != 0) {
    *result = err == EXDEV ? ActResult::refused : resultOfErrno(err);
    return std::nullopt;
  }
  EntryStatus now;
  if (!statEntry(folderFd, aside, &now) || now.identity() != status.identity()) {  // [rule 8]
    putBack(folderFd, aside, name);
    *result = ActResult::refused;
    return std::nullopt;
  }
  return aside;
}

// ---- Removal ----

// Removes a folder entry's contents and then the folder (no check of what it holds: the entry is
// the one the step checked).
ActResult removeTree(int parentFd, const std::string& name, const EntryStatus& status) {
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

// Removes the checked entry for good: renamed aside first, so that nothing renamed over its name
// meanwhile is touched; put back when it cannot be removed whole.
ActResult removeCheckedEntry(int parentFd, const std::string& name, const EntryStatus& status) {
  ActResult result = ActResult::done;
  const std::optional<std::string> aside = renameAside(parentFd, name, status, &result);
  if (!aside) return result;
  if (!status.isFolder()) {
    if (::unlinkat(parentFd, aside->c_str(), 0) == 0) return ActResult::done;
    result = resultOfErrno(errno);
  } else {
    result = removeTree(parentFd, *aside, status);
  }
  if (result == ActResult::done) return result;
  EntryStatus left;
  if (statEntry(parentFd, *aside, &left)) putBack(parentFd, *aside, name);
  return result;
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
    const FdGuard fd(openRegularFileForReadingAt(folderFd, entryName.c_str(), false, &opened));
    if (fd.fd < 0) return errno == EACCES || errno == EPERM ? ActResult::denied : ActResult::failed;
    return isLocked(fd.fd) ? ActResult::denied : ActResult::done;
  };
  if (!status.isFolder()) return readable(parentFd, name, status);
  TreeVisitor visitor;
  std::vector<EntryStatus> folders;  // the folder being visited, for the sticky rule
  visitor.enter = [&](int fd, const std::string&, const EntryStatus& folder) {
    const bool kept = !folders.empty() && stickyKeeps(folders.back(), folder);
    folders.push_back(folder);
    if (kept || isLocked(fd)) return ActResult::denied;
    return ::faccessat(fd, ".", R_OK | W_OK | X_OK, AT_EACCESS) == 0 ? ActResult::done : ActResult::denied;
  };
  visitor.entry = [&](int folderFd, const std::string& entryName, const EntryStatus& entry) {
    if (!folders.empty() && stickyKeeps(folders.back(), entry)) return ActResult::denied;
    return readable(folderFd, entryName, entry);
  };
  visitor.exit = [&](int, const EntryStatus&, ActResult contents) {
    folders.pop_back();
    return contents;
  };
  return walkFolderTree(parentFd, name, status, visitor);
}

// Each file of the entry with more than one name: the names it has inside the entry, and its link
// count. nullopt when the entry cannot be walked whole.
struct Names {
  nlink_t inside = 0;
  nlink_t links = 0;
};
using NamesInside = std::unordered_map<FileIdentity, Names, IdentityHash>;

std::optional<NamesInside> namesInside(int parentFd, const std::string& name, const EntryStatus& status) {
  NamesInside names;
  auto count = [&](const EntryStatus& entry) {
    if (entry.isFolder() || entry.st.st_nlink <= 1) return;
    Names& file = names[entry.identity()];
    ++file.inside;
    file.links = entry.st.st_nlink;
  };
  if (!status.isFolder()) {
    count(status);
    return names;
  }
  TreeVisitor visitor;
  visitor.entry = [&](int, const std::string&, const EntryStatus& entry) {
    count(entry);
    return ActResult::done;
  };
  if (walkFolderTree(parentFd, name, status, visitor) != ActResult::done) return std::nullopt;
  return names;
}

// Every file of the entry with more than one name has all its names inside the entry.
bool hasNoNamesOutside(const NamesInside& names) {
  return std::all_of(names.begin(), names.end(),
                     [](const auto& file) { return file.second.inside >= file.second.links; });
}

// ---- [rule 7] Copies across volumes ----

// The user a copy made by the administrator's step is given to.
struct Owner {
  uid_t uid;
  gid_t gid;
};

// What an entry was when it was copied.
struct Copied {
  FileIdentity identity;
  mode_t type = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
};

Copied copiedOf(const EntryStatus& status) {
  return Copied{status.identity(), static_cast<mode_t>(status.st.st_mode & S_IFMT), status.st.st_size,
                status.st.st_mtim, status.st.st_ctim};
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry is still what was copied: the same object, unchanged (`changedByUs`: its change time
// moved because this step removed another of its names).
bool isUnchanged(const Copied& copied, const EntryStatus& now, bool changedByUs = false) {
  if (now.identity() != copied.identity || static_cast<mode_t>(now.st.st_mode & S_IFMT) != copied.type) return false;
  if (copied.type == S_IFDIR) return true;  // a folder is compared by the names it holds
  return now.st.st_size == copied.size && sameTime(now.st.st_mtim, copied.mtime) &&
         (changedByUs || sameTime(now.st.st_ctim, copied.ctime));
}

bool copyFileData(int in, int out) {
  std::vector<char> buffer(1 << 17);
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

// Copies the extended attributes (POSIX ACLs included) of one open file or folder to another.
// A file capability is copied only when its file stays with its owner. False when the destination
// cannot hold one of them.
bool copyAttributes(int in, int out, const EntryStatus& source, const std::optional<Owner>& owner) {
  std::vector<char> names(4096);
  ssize_t length;
  for (;;) {
    length = ::flistxattr(in, names.data(), names.size());
    if (length >= 0) break;
    if (errno == ENOTSUP) return true;  // the source holds none
    if (errno != ERANGE) return false;
    const ssize_t needed = ::flistxattr(in, nullptr, 0);
    if (needed < 0) return false;
    names.resize(static_cast<size_t>(needed) + 1);
  }
  std::vector<char> value(4096);
  for (ssize_t at = 0; at < length;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    if (owner && source.st.st_uid != owner->uid && std::strcmp(name, "security.capability") == 0) continue;
    ssize_t size;
    for (;;) {
      size = ::fgetxattr(in, name, value.data(), value.size());
      if (size >= 0) break;
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE) return false;
      const ssize_t needed = ::fgetxattr(in, name, nullptr, 0);
      if (needed < 0) return false;
      value.resize(static_cast<size_t>(needed) + 1);
    }
    if (size < 0) continue;
    if (::fsetxattr(out, name, value.data(), static_cast<size_t>(size), 0) != 0) return false;
  }
  return true;
}

// The mode a copy gets: the source's, a set-ID bit only where the file stays with its owner.
mode_t copiedMode(const EntryStatus& source, const std::optional<Owner>& owner) {
  mode_t mode = source.st.st_mode & 07777;
  if (owner && source.st.st_uid != owner->uid) mode &= ~(S_ISUID | S_ISGID);
  return mode;
}

// Gives a made entry to the owner; on a descriptor, before it gets its mode.
bool giveDescriptor(int fd, const std::optional<Owner>& owner) {
  return !owner || ::fchown(fd, owner->uid, owner->gid) == 0;
}

// A copy of one entry (a file, or a folder with all it holds) under a staged name in a held
// destination folder, with a record of every entry copied, so that the source can be compared
// with it and removed entry by entry.
class TreeCopy {
 public:
  TreeCopy(int intoFd, std::string staged, std::optional<Owner> owner)
      : intoFd_(intoFd), staged_(std::move(staged)), owner_(owner) {}

  const std::string& staged() const { return staged_; }
  // The status of the staged copy's top.
  std::optional<EntryStatus> stagedStatus() const {
    EntryStatus status;
    if (!made_ || !statEntry(intoFd_, staged_, &status) || status.identity() != stagedIdentity_) return std::nullopt;
    return status;
  }

  ActResult copy(int parentFd, const EntryStatus& parent, const std::string& name, const EntryStatus& status) {
    record_[parent.identity()][name] = copiedOf(status);
    if (!status.isFolder()) {
      const ActResult r = copyLeaf(parentFd, name, status, intoFd_, staged_);
      EntryStatus made;
      if (made_ && statEntry(intoFd_, staged_, &made)) stagedIdentity_ = made.identity();
      return r;
    }
    struct stat into;
    if (::fstat(intoFd_, &into) != 0) return ActResult::failed;
    destination_ = FolderTrail(OpenFolder(::fcntl(intoFd_, F_DUPFD_CLOEXEC, 0), into.st_dev, into.st_ino), kOpenLimit);
    sources_.clear();
    TreeVisitor visitor;
    visitor.enter = [&](int, const std::string& folderName, const EntryStatus& folder) {
      if (!sources_.empty()) record_[sources_.back()][folderName] = copiedOf(folder);
      sources_.push_back(folder.identity());
      record_[folder.identity()];  // an empty folder has an empty record
      return makeFolder(sources_.size() == 1 ? staged_ : folderName);
    };
    visitor.entry = [&](int folderFd, const std::string& entryName, const EntryStatus& entry) {
      record_[sources_.back()][entryName] = copiedOf(entry);
      const int folder = destination_.lastFd();
      return folder < 0 ? ActResult::failed : copyLeaf(folderFd, entryName, entry, folder, entryName);
    };
    visitor.exit = [&](int fd, const EntryStatus& folder, ActResult contents) {
      const bool entered = !chain_.empty() && chain_.size() == sources_.size();
      sources_.pop_back();
      if (!entered) return worse(contents, ActResult::failed);
      const ActResult r = contents == ActResult::done ? finishFolder(fd, folder) : contents;
      chain_.pop_back();
      destination_.leave();
      return r;
    };
    return walkFolderTree(parentFd, name, status, visitor);
  }

  // The source is still what was copied: each entry the same object, unchanged, each folder
  // holding the same names.
  ActResult compare(int parentFd, const EntryStatus& parent, const std::string& name) const {
    EntryStatus now;
    if (!statEntry(parentFd, name, &now) || !matches(parent.identity(), name, now)) return ActResult::failed;
    if (!now.isFolder()) return ActResult::done;
    std::vector<FileIdentity> folders;
    TreeVisitor visitor;
    visitor.enter = [&](int fd, const std::string& folderName, const EntryStatus& folder) {
      const bool same = folders.empty() || matches(folders.back(), folderName, folder);
      folders.push_back(folder.identity());
      if (!same) return ActResult::failed;
      const auto record = record_.find(folder.identity());
      std::vector<std::string> names;
      if (record == record_.end() || !namesIn(fd, &names) || names.size() != record->second.size()) {
        return ActResult::failed;
      }
      for (const std::string& entryName : names) {
        if (!record->second.count(entryName)) return ActResult::failed;
      }
      return ActResult::done;
    };
    visitor.entry = [&](int, const std::string& entryName, const EntryStatus& entry) {
      return matches(folders.back(), entryName, entry) ? ActResult::done : ActResult::failed;
    };
    visitor.exit = [&](int, const EntryStatus&, ActResult contents) {
      folders.pop_back();
      return contents;
    };
    return walkFolderTree(parentFd, name, now, visitor);
  }

  // Removes the source entry by entry, each only while it is still what was copied, renamed aside
  // and checked first; whatever changed stays, with the folders that hold it.
  ActResult removeSource(int parentFd, const EntryStatus& parent, const std::string& name) {
    EntryStatus now;
    if (!statEntry(parentFd, name, &now)) return ActResult::failed;
    if (!now.isFolder()) return removeCopied(parentFd, parent.identity(), name, now);
    if (!matches(parent.identity(), name, now)) return ActResult::failed;
    std::vector<FileIdentity> folders;
    TreeVisitor visitor;
    visitor.enter = [&](int, const std::string& folderName, const EntryStatus& folder) {
      const bool same = folders.empty() || matches(folders.back(), folderName, folder);
      folders.push_back(folder.identity());
      return same ? ActResult::done : ActResult::failed;
    };
    visitor.entry = [&](int folderFd, const std::string& entryName, const EntryStatus& entry) {
      return removeCopied(folderFd, folders.back(), entryName, entry);
    };
    visitor.exit = [&](int, const EntryStatus&, ActResult contents) {
      folders.pop_back();
      return contents;
    };
    // A folder goes once empty; one that gained an entry stays (a plain removal of a folder name
    // can take at most an empty folder).
    visitor.leave = [](int folderFd, const std::string& folderName, const EntryStatus&, ActResult contents) {
      if (contents != ActResult::done) return contents;
      return ::unlinkat(folderFd, folderName.c_str(), AT_REMOVEDIR) == 0 ? ActResult::done : ActResult::failed;
    };
    return walkFolderTree(parentFd, name, now, visitor);
  }

  // Takes the staged copy away (only what this copy made).
  void takeAway() {
    if (!made_) return;
    EntryStatus copy;
    if (!statEntry(intoFd_, staged_, &copy) || copy.identity() != stagedIdentity_) return;
    if (copy.isFolder()) {
      removeTree(intoFd_, staged_, copy);
    } else {
      ::unlinkat(intoFd_, staged_.c_str(), 0);
    }
  }

 private:
  // The first copy of a file with several names, for linking its other names to.
  struct FirstCopy {
    std::vector<std::pair<std::string, FileIdentity>> chain;  // folders below the staged top
    std::string name;
    FileIdentity identity;
  };

  // What the entry `name` of the source folder was when it was copied; nullptr when it was not.
  const Copied* copiedEntry(const FileIdentity& folder, const std::string& name) const {
    const auto record = record_.find(folder);
    if (record == record_.end()) return nullptr;
    const auto copied = record->second.find(name);
    return copied == record->second.end() ? nullptr : &copied->second;
  }

  bool matches(const FileIdentity& folder, const std::string& name, const EntryStatus& now) const {
    const Copied* copied = copiedEntry(folder, name);
    return copied && isUnchanged(*copied, now);
  }

  ActResult removeCopied(int folderFd, const FileIdentity& folder, const std::string& name, const EntryStatus& now) {
    const Copied* copied = copiedEntry(folder, name);
    const bool changedByUs = removedNames_.count(now.identity()) > 0;
    if (!copied || !isUnchanged(*copied, now, changedByUs)) return ActResult::failed;
    ActResult result = ActResult::done;
    const std::optional<std::string> aside = renameAside(folderFd, name, now, &result);
    if (!aside) return result == ActResult::done ? ActResult::failed : result;
    EntryStatus moved;
    // The rename moved the change time; size and modification time still tell a write.
    if (!statEntry(folderFd, *aside, &moved) || !isUnchanged(*copied, moved, true)) {
      putBack(folderFd, *aside, name);
      return ActResult::failed;
    }
    if (::unlinkat(folderFd, aside->c_str(), 0) != 0) {
      putBack(folderFd, *aside, name);
      return resultOfErrno(errno) == ActResult::done ? ActResult::failed : resultOfErrno(errno);
    }
    if (now.st.st_nlink > 1) removedNames_.insert(now.identity());
    return ActResult::done;
  }

  ActResult makeFolder(const std::string& name) {
    const int parent = destination_.lastFd();
    if (parent < 0 || ::mkdirat(parent, name.c_str(), 0700) != 0) return ActResult::failed;
    if (chain_.empty()) made_ = true;
    const int fd = ::openat(parent, name.c_str(), kDirectoryFlags);
    struct stat st;
    if (fd < 0) return ActResult::failed;
    if (::fstat(fd, &st) != 0 || !giveDescriptor(fd, owner_)) {
      ::close(fd);
      return ActResult::failed;
    }
    if (chain_.empty()) stagedIdentity_ = identityOf(st);
    destination_.enter(OpenFolder(fd, st.st_dev, st.st_ino), name);
    chain_.emplace_back(name, identityOf(st));
    return ActResult::done;
  }

  // The folder's attributes, mode and times, once all it holds is copied.
  ActResult finishFolder(int sourceFd, const EntryStatus& source) {
    const int fd = destination_.lastFd();
    if (fd < 0 || !copyAttributes(sourceFd, fd, source, owner_)) return ActResult::failed;
    if (::fchmod(fd, copiedMode(source, owner_)) != 0) return ActResult::failed;
    const struct timespec times[2] = {source.st.st_atim, source.st.st_mtim};
    ::futimens(fd, times);
    return ActResult::done;
  }

  // Links another name of a file copied already; false when the first copy is no longer there.
  bool linkAgain(const FirstCopy& first, int toDir, const std::string& toName) {
    if (destination_.size() < 2) return false;
    int fd = ::fcntl(destination_.fd(1), F_DUPFD_CLOEXEC, 0);
    for (size_t i = 1; i < first.chain.size() && fd >= 0; ++i) {
      const int next = ::openat(fd, first.chain[i].first.c_str(), kDirectoryFlags);
      ::close(fd);
      fd = next;
      struct stat st;
      if (fd >= 0 && (::fstat(fd, &st) != 0 || identityOf(st) != first.chain[i].second)) {
        ::close(fd);
        fd = -1;
      }
    }
    if (fd < 0) return false;
    const bool linked = ::linkat(fd, first.name.c_str(), toDir, toName.c_str(), 0) == 0;
    ::close(fd);
    if (!linked) return false;
    EntryStatus made;
    if (statEntry(toDir, toName, &made) && made.identity() == first.identity) return true;
    ::unlinkat(toDir, toName.c_str(), 0);
    return false;
  }

  ActResult copyLeaf(int fromDir, const std::string& fromName, const EntryStatus& status, int toDir,
                     const std::string& toName) {
    const ActResult result = copyLeafOnly(fromDir, fromName, status, toDir, toName);
    observeCopied(fromName);
    return result;
  }

  ActResult copyLeafOnly(int fromDir, const std::string& fromName, const EntryStatus& status, int toDir,
                         const std::string& toName) {
    const struct stat& st = status.st;
    const bool top = chain_.empty();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISREG(st.st_mode)) {
      if (st.st_nlink > 1 && !top) {
        const auto first = firstCopies_.find(status.identity());
        if (first != firstCopies_.end())
          return linkAgain(first->second, toDir, toName) ? ActResult::done : ActResult::failed;
      }
      struct stat opened;
      const FdGuard in(openRegularFileForReadingAt(fromDir, fromName.c_str(), false, &opened));
      if (in.fd < 0) return errno == EACCES || errno == EPERM ? ActResult::denied : ActResult::failed;
      if (identityOf(opened) != status.identity()) return ActResult::failed;
      const FdGuard out(::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (out.fd < 0) return ActResult::failed;
      if (top) made_ = true;
      // [rule 9] the user's before it gets its mode
      if (!giveDescriptor(out.fd, owner_) || !copyFileData(in.fd, out.fd) ||
          !copyAttributes(in.fd, out.fd, status, owner_) || ::fchmod(out.fd, copiedMode(status, owner_)) != 0) {
        return ActResult::failed;
      }
      ::futimens(out.fd, times);
      struct stat made;
      if (::fstat(out.fd, &made) != 0) return ActResult::failed;
      if (st.st_nlink > 1 && !top) {
        std::vector<std::pair<std::string, FileIdentity>> chain(chain_.begin(), chain_.end());
        firstCopies_[status.identity()] = FirstCopy{std::move(chain), toName, identityOf(made)};
      }
      return ActResult::done;
    }
    if (S_ISLNK(st.st_mode)) {  // [rule 5] the link itself
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
      const ssize_t n = ::readlinkat(fromDir, fromName.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<size_t>(n) >= target.size()) return ActResult::failed;
      target.resize(static_cast<size_t>(n));
      if (::symlinkat(target.c_str(), toDir, toName.c_str()) != 0) return ActResult::failed;
      if (top) made_ = true;
      if (owner_ && ::fchownat(toDir, toName.c_str(), owner_->uid, owner_->gid, AT_SYMLINK_NOFOLLOW) != 0) {
        return ActResult::failed;
      }
      ::utimensat(toDir, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
      return ActResult::done;
    }
    if (S_ISFIFO(st.st_mode)) {
      if (::mkfifoat(toDir, toName.c_str(), 0600) != 0) return ActResult::failed;
      if (top) made_ = true;
      const FdGuard fd(::openat(toDir, toName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
      if (fd.fd < 0 || !giveDescriptor(fd.fd, owner_) || ::fchmod(fd.fd, copiedMode(status, owner_)) != 0) {
        return ActResult::failed;
      }
      ::futimens(fd.fd, times);
      return ActResult::done;
    }
    return ActResult::failed;  // devices and sockets are not copied
  }

  int intoFd_;
  std::string staged_;
  std::optional<Owner> owner_;
  bool made_ = false;
  FileIdentity stagedIdentity_;
  FolderTrail destination_;
  std::vector<std::pair<std::string, FileIdentity>> chain_;  // the destination folders, the staged top first
  std::vector<FileIdentity> sources_;                        // the source folders being copied
  std::unordered_map<FileIdentity, std::unordered_map<std::string, Copied>, IdentityHash> record_;
  std::unordered_map<FileIdentity, FirstCopy, IdentityHash> firstCopies_;
  std::unordered_set<FileIdentity, IdentityHash> removedNames_;
};

// Copies the reached entry into the held folder under a staged name, makes the copy durable and
// compares the source with it. Done with *copy holding the staged copy; else the copy is gone.
ActResult copyAcross(const ReachedParent& parent, int intoFd, TreeCopy* copy) {
  const EntryStatus& status = parent.itemStatus();
  // [rule 7] the whole source can be removed by this process
  if (const ActResult check = checkRemovableWhole(parent.fd(), parent.folderStatus(), parent.name(), status);
      check != ActResult::done) {
    return check;
  }
  ActResult result = copy->copy(parent.fd(), parent.folderStatus(), parent.name(), status);
  if (result == ActResult::done && ::syncfs(intoFd) != 0) result = ActResult::failed;  // durable first
  if (result == ActResult::done) result = copy->compare(parent.fd(), parent.folderStatus(), parent.name());
  if (result != ActResult::done) {
    copy->takeAway();
    return result == ActResult::refused || result == ActResult::denied ? result : ActResult::failed;
  }
  return ActResult::done;
}

// The move across volumes: copy, compare, put in place, remove the source entry by entry.
ActResult moveAcrossVolumes(const ReachedParent& parent, int intoFd, const Naming& naming, std::string* placed) {
  TreeCopy copy(intoFd, freshName("partial"), std::nullopt);
  if (const ActResult copied = copyAcross(parent, intoFd, &copy); copied != ActResult::done) return copied;
  const std::optional<EntryStatus> staged = copy.stagedStatus();
  if (!staged || placeEntry(intoFd, copy.staged(), *staged, intoFd, naming, placed) != 0) {
    copy.takeAway();
    return ActResult::failed;
  }
  return copy.removeSource(parent.fd(), parent.folderStatus(), parent.name());
}

ActResult resultOfPlacing(int err) {
  if (err == 0) return ActResult::done;
  if (err == kNotTheEntry || err == EBUSY) return ActResult::refused;
  const ActResult result = resultOfErrno(err);
  return result == ActResult::done ? ActResult::failed : result;  // gone before it moved: not moved
}

// Gives the entry in the open folder and all it holds to the owner, on descriptors of the entries
// themselves, each identity checked, the folders after their contents; refused when a file has
// gained a name outside the entry.
ActResult giveTree(int parentFd, const std::string& name, const EntryStatus& status, const Owner& owner,
                   const NamesInside& names) {
  auto give = [&](int folderFd, const std::string& entryName, const EntryStatus& entry) {
    const FdGuard fd(::openat(folderFd, entryName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || identityOf(st) != entry.identity()) return ActResult::refused;
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1) {
      const auto counted = names.find(entry.identity());
      if (counted == names.end() || counted->second.inside < st.st_nlink) return ActResult::refused;
    }
    // A file the user owns already keeps its set-ID bits (a change of owner would clear them).
    if (st.st_uid == owner.uid && st.st_gid == owner.gid) return ActResult::done;
    if (::fchownat(fd.fd, "", owner.uid, owner.gid, AT_EMPTY_PATH) != 0) return ActResult::failed;
    return ActResult::done;
  };
  if (!status.isFolder()) return give(parentFd, name, status);
  TreeVisitor visitor;
  visitor.entry = give;
  visitor.exit = [&](int fd, const EntryStatus&, ActResult contents) {
    if (contents != ActResult::done) return contents;
    return ::fchown(fd, owner.uid, owner.gid) == 0 ? ActResult::done : ActResult::failed;
  };
  return walkFolderTree(parentFd, name, status, visitor);
}

}  // namespace

// ---- [rule 1] The trail walk: the one reach ----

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
    folderStatus_ = other.folderStatus_;
    itemStatus_ = other.itemStatus_;
    state_ = other.state_;
    holdsMount_ = other.holdsMount_;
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
  if (!statEntry(fd, "", &reached.folderStatus_)) {
    reached.state_ = ItemState::unreachable;
    return reached;
  }
  if (!statEntry(fd, reached.name_, &reached.itemStatus_)) {
    reached.state_ = stateOfFailedOpen(errno);
    return reached;
  }
  if (trail.item && *trail.item != reached.itemStatus_.identity()) {
    reached.state_ = ItemState::replaced;
    return reached;
  }
  if (record) record->item = reached.itemStatus_.identity();
  reached.state_ = ItemState::present;
  return reached;
}

bool ReachedParent::holdsMount() const {
  if (state_ != ItemState::present) return false;
  if (!holdsMount_) {
    holdsMount_ =
        startsMount(folderStatus_, itemStatus_) || (itemStatus_.isFolder() && mountInside(fd_, name_, itemStatus_));
  }
  return *holdsMount_;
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
  if (parent.holdsMount()) return ActResult::refused;  // [rule 6] before anything is touched
  return removeCheckedEntry(parent.fd(), parent.name(), parent.itemStatus());
}

bool startsMountIn(int folderFd, const char* name) {
  EntryStatus folder, entry;
  return statEntry(folderFd, "", &folder) && statEntry(folderFd, name, &entry) && startsMount(folder, entry);
}

// ---- [rule 3] Destinations ----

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
                        std::optional<uid_t> owner, bool makePrivate) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  if (create && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
  const int fd = ::openat(parentFd, name.c_str(), kDirectoryFlags);  // [rule 3] no link
  if (fd < 0) return {};
  struct stat st;
  bool usable = ::fstat(fd, &st) == 0;
  if (usable && owner) {
    if (st.st_uid == *owner && (st.st_mode & 077) != 0 && makePrivate) {
      usable = ::fchmod(fd, st.st_mode & 07700) == 0 && ::fstat(fd, &st) == 0;
    }
    usable = usable && st.st_uid == *owner && (st.st_mode & 077) == 0;
  }
  if (!usable) {
    ::close(fd);
    return {};
  }
  return HeldFolder(fd, parentPath / name);
}

HeldFolder openFolderFrom(const Path& base, const Path& folder, bool create, std::optional<uid_t> owner,
                          bool makePrivate) {
  const std::string baseText = withoutTrailingSlashes(base.native());
  const std::optional<std::vector<std::string>> steps = stepsBelow(baseText, withoutTrailingSlashes(folder.native()));
  if (!steps || steps->empty()) return {};
  HeldFolder current(::open(baseText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), Path(baseText));
  for (size_t i = 0; i < steps->size() && current.isOpen(); ++i) {
    const bool last = i + 1 == steps->size();
    current = openFolderIn(current.fd(), current.path(), (*steps)[i], create, last ? owner : std::nullopt,
                           last && makePrivate);
  }
  return current;
}

HeldFolder openHomeFallbackTrash(const Path& home, uid_t owner) {
  return openFolderFrom(home, home / ".Trash", owner == ::geteuid(), owner);
}

bool Naming::taken(int intoFd, uint64_t n) const {
  struct stat st;
  return ::fstatat(intoFd, candidate(n).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int Naming::reserve(int, uint64_t) const { return 0; }

void Naming::release(int, uint64_t) const {}

std::string utf8Prefix(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string numberedName(const std::string& name, uint64_t n) {
  if (n <= 1) return name;
  std::string extension = pathExtension(Path(name));
  if (extension.size() + 1 >= name.size() || extension.size() > 32) extension.clear();
  const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  const std::string suffix = " (" + std::to_string(n - 1) + ")" + (extension.empty() ? "" : "." + extension);
  return utf8Prefix(base, kMaxName - suffix.size()) + suffix;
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

void setRenameCallForTesting(RenameCall call) { renameCall.store(call); }

void setCopyObserverForTesting(CopyObserver observer) { copyObserver.store(observer); }

// ---- Moves ----

ActResult moveItemInto(const ListedItem& item, const HeldFolder& into, const Naming& naming, std::string* placed) {
  const ReachedParent parent = ReachedParent::reach(item);
  return moveItemInto(parent, into, naming, placed);
}

ActResult moveItemInto(const ReachedParent& parent, const HeldFolder& into, const Naming& naming, std::string* placed) {
  if (parent.state() == ItemState::absent) return ActResult::done;
  if (parent.state() != ItemState::present || !into.isOpen()) return ActResult::refused;
  if (parent.holdsMount()) return ActResult::refused;  // [rule 6]
  const int err = placeEntry(parent.fd(), parent.name(), parent.itemStatus(), into.fd(), naming, placed);
  if (err == EXDEV) return moveAcrossVolumes(parent, into.fd(), naming, placed);
  return resultOfPlacing(err);
}

ActResult moveItemGivingItTo(const ListedItem& item, const HeldFolder& into, const Naming& naming, uid_t uid, gid_t gid,
                             std::string* placed) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() == ItemState::absent) return ActResult::done;
  if (parent.state() != ItemState::present || !into.isOpen()) return ActResult::refused;
  if (parent.holdsMount()) return ActResult::refused;  // [rule 6]
  const EntryStatus& status = parent.itemStatus();
  // [rule 9] no file with a name outside the item is handed over
  const std::optional<NamesInside> names = namesInside(parent.fd(), parent.name(), status);
  if (!names) return ActResult::failed;
  if (!hasNoNamesOutside(*names)) return ActResult::refused;
  // [rule 9] a folder of this process's own, closed to the user, for everything not yet the user's
  const std::string stagingName = freshName("staging");
  if (::mkdirat(into.fd(), stagingName.c_str(), 0700) != 0) return ActResult::failed;
  HeldFolder staging(::openat(into.fd(), stagingName.c_str(), kDirectoryFlags), into.path() / stagingName);
  struct stat st;
  if (!staging.isOpen() || ::fstat(staging.fd(), &st) != 0 || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) != 0700) {
    return ActResult::refused;  // not the folder just made: left alone
  }
  auto dropStaging = [&] { ::unlinkat(into.fd(), stagingName.c_str(), AT_REMOVEDIR); };
  const std::string inside = "item";
  const Owner owner{uid, gid};
  std::optional<TreeCopy> copy;
  int err = placeEntry(parent.fd(), parent.name(), status, staging.fd(), FixedNaming(inside), nullptr);
  if (err == EXDEV) {
    copy.emplace(staging.fd(), inside, owner);
    if (const ActResult copied = copyAcross(parent, staging.fd(), &*copy); copied != ActResult::done) {
      dropStaging();
      return copied;
    }
  } else if (err != 0) {
    dropStaging();
    return resultOfPlacing(err);
  }
  EntryStatus moved;
  if (!statEntry(staging.fd(), inside, &moved)) {
    dropStaging();
    return ActResult::failed;
  }
  // A same-volume move that cannot be finished goes back where it came from (never replacing).
  auto backToItsPlace = [&] {
    placeEntry(staging.fd(), inside, moved, parent.fd(), NumberedNaming(parent.name()), nullptr, false);
  };
  if (!copy) {
    if (const ActResult given = giveTree(staging.fd(), inside, moved, owner, *names); given != ActResult::done) {
      backToItsPlace();
      dropStaging();
      return given;
    }
  }
  err = placeEntry(staging.fd(), inside, moved, into.fd(), naming, placed);
  if (err != 0) {
    if (copy) {
      copy->takeAway();
    } else {
      backToItsPlace();
    }
    dropStaging();
    return resultOfPlacing(err);
  }
  dropStaging();
  return copy ? copy->removeSource(parent.fd(), parent.folderStatus(), parent.name()) : ActResult::done;
}

void clearItemFlags(const ListedItem& item) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return;
  const EntryStatus& status = parent.itemStatus();
  if (!(S_ISREG(status.st.st_mode) || S_ISDIR(status.st.st_mode))) return;
  const FdGuard fd(::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0 || !isEntry(fd.fd, status)) return;
  int flags = 0;
  if (::ioctl(fd.fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  const int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
  if (cleared != flags) ::ioctl(fd.fd, FS_IOC_SETFLAGS, &cleared);
}

}  // namespace platform
