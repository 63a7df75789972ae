/*
 * Implements the file operations with descriptor-relative POSIX calls, so that an item is acted on
 * in the folder that was actually opened, not in whatever its path names by then. Operations on a
 * listed item go through ReachedParent::reach, which walks the trail folder by folder, compares
 * identities and hands back an open parent; callers must see ItemState::present before using it.
 * Moves try a rename first and fall back to copy and remove across volumes. Deep walks keep one
 * frame per folder in step with a FolderTrail, which may close descriptors of outer folders while
 * the walk is further down.
 */
#include "platform/file_manager.h"

#include "platform/dir_listing.h"


#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whole seconds and nanoseconds are joined into milliseconds, the fraction cut off: 12 s and
// 345678901 ns give 12345. Times before 1970 work too, as the nanoseconds count forward: -1 s and
// 500000000 ns give -500.
QDateTime modificationDateOf(const struct stat& st) {
  const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  // UTC: no time-zone lookup per entry, and no shared libc time-zone state across walker threads.
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Closes a descriptor on scope exit.
struct FdGuard {
  // May hold the -1 of a failed open, so a guard can be built straight from the call and tested
  // afterwards.
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// Depth first, each folder opened relative to its parent (never by a full path, so depth is
// bounded neither by PATH_MAX nor by the descriptor limit: a FolderTrail keeps only the deepest
// folders open). A folder whose descriptor the trail closes is read to its end first.
class PosixDirectoryEnumerator : public DirectoryEnumerator {
 public:
  PosixDirectoryEnumerator(OpenFolder root, Path rootPath, EnumerationOptions options)
      : options_(options), trail_(std::move(root)) {
    // The trail's level is used as the index into frames_, so each entered folder must have
    // exactly one frame, pushed and popped in step with the trail. The callback is set before the
    // first descent so that no folder can be closed unread.
    trail_.setBeforeClose([this](size_t level, int) { frames_[level]->drain(); });
    pushFrame(std::move(rootPath), 1);
  }
  // An enumerator that yields nothing (a folder on a pseudo file system).
  PosixDirectoryEnumerator() = default;

  // Descent into a folder is put off until the call after the one that returned it. That gives the
  // caller the chance to call skipDescendants, and current_ still describes the folder when the
  // descent happens.
  const EnumeratedEntry* next() override {
    if (pendingDescent_) {
      pendingDescent_ = false;
      descendIntoCurrent();
    }
    while (!frames_.empty()) {
      Frame& frame = *frames_.back();
      std::string_view name;
      unsigned char type = DT_UNKNOWN;
      // The name is a view into the frame's storage; fill copies it before the frame is read
      // again.
      if (!frame.next(&name, &type)) {
        popFrame();
        continue;
      }
      // Passing over a hidden folder here leaves pendingDescent_ false, so nothing below it is
      // visited either.
      if (options_.skipsHiddenFiles && name[0] == '.') continue;
      const int fd = trail_.lastFd();
      if (fd < 0) {  // the folder can no longer be reached as the one listed
        popFrame();
        continue;
      }
      fill(frame, fd, name, type);
      // The flag comes from a status that does not follow links, so a link to a folder is returned
      // but not entered.
      pendingDescent_ = current_.isDirectory;
      return &current_;
    }
    return nullptr;
  }

  void skipDescendants() override { pendingDescent_ = false; }

 private:
  // One folder being listed: read from its descriptor while that is open, else from what was read
  // ahead when the trail closed it.
  struct Frame {
    Path path;
    int level = 1;
    // The listing reads into this storage through a raw pointer, so it must not be resized or
    // freed while the listing exists.
    std::vector<char> buffer;
    std::optional<FolderListing> listing;
    // Names and types read ahead by drain, handed out from restNext on.
    std::vector<std::pair<std::string, unsigned char>> rest;
    size_t restNext = 0;
    // Owns the name last taken from rest, because the caller gets a view of it; the view holds
    // until the next call.
    std::string current;

    // Entries come from the live listing until drain has run, then from rest. The switch loses and
    // repeats nothing, since drain starts where the listing stood.
    bool next(std::string_view* name, unsigned char* type) {
      if (listing) {
        ListedEntry entry;
        if (!listing->next(&entry)) return false;
        *name = entry.name;
        *type = entry.type;
        return true;
      }
      if (restNext == rest.size()) return false;
      current = std::move(rest[restNext].first);
      *type = rest[restNext].second;
      ++restNext;
      *name = current;
      return true;
    }
    // Runs just before the trail closes this folder's descriptor. The remaining names are copied
    // into owned strings, and a second call does nothing because the listing is gone.
    void drain() {
      if (!listing) return;
      ListedEntry entry;
      while (listing->next(&entry)) rest.emplace_back(entry.name, entry.type);
      // The listing goes first, as it still refers to the buffer.
      listing.reset();
      buffer = {};
    }
  };

  // Call this only once the trail's last descriptor is the folder to list: after construction for
  // the root, after a successful enter for the others. The frame lives on the heap, so growth of
  // frames_ leaves its address and the listing's buffer pointer unchanged.
  void pushFrame(Path path, int level) {
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->level = level;
    frame->buffer.resize(16 * 1024);
    frame->listing.emplace(trail_.lastFd(), frame->buffer.data(), frame->buffer.size(), false);
    frames_.push_back(std::move(frame));
  }

  void popFrame() {
    frames_.pop_back();
    // The root was given to the trail and not entered, so popping its frame has no matching leave.
    if (!frames_.empty()) trail_.leave();
  }

  void fill(const Frame& frame, int fd, std::string_view name, unsigned char type) {
    current_ = EnumeratedEntry{};
    current_.name = name;
    current_.path = frame.path / current_.name;
    current_.level = frame.level;
    struct stat st;
    // The status is taken relative to the open folder and of the entry itself, so a link reports
    // its own size and type.
    if (::fstatat(fd, current_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      current_.isDirectory = S_ISDIR(st.st_mode);
      current_.isSymbolicLink = S_ISLNK(st.st_mode);
      current_.isRegularFile = S_ISREG(st.st_mode);
      current_.logicalSize = static_cast<int64_t>(st.st_size);
      // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are
      // 4096 bytes. A sparse file can therefore occupy less than its logical size.
      current_.allocatedSize = static_cast<int64_t>(st.st_blocks) * 512;
      if (options_.fetchesModificationDate) current_.modificationDate = modificationDateOf(st);
    } else {
      // Status unreadable: the listed type where the file system reports it, no sizes.
      current_.isDirectory = type == DT_DIR;
      current_.isSymbolicLink = type == DT_LNK;
      current_.isRegularFile = type == DT_REG;
    }
    current_.isPackage = current_.isDirectory && isPackageExtension(pathExtension(current_.name));
  }

  // When a package is skipped or the trail refuses the folder, no frame is pushed and the walk
  // goes on with the next sibling; the folder itself has already been returned.
  void descendIntoCurrent() {
    if (frames_.empty()) return;
    if (options_.skipsPackageDescendants && current_.isPackage) return;
    // A mount point may start a pseudo file system; the trail refuses those.
    if (!trail_.enter(current_.name.c_str())) return;
    pushFrame(current_.path, current_.level + 1);
  }

  EnumerationOptions options_;
  FolderTrail trail_;
  std::vector<std::unique_ptr<Frame>> frames_;
  EnumeratedEntry current_;
  bool pendingDescent_ = false;
};

// Declared ahead because removeEntryAt and removeContents call each other, once per folder level.
bool removeEntryAt(int dirFd, const char* name, dev_t device);

// Removes everything inside the open folder that lies on `device`; true when all of it went. A file
// system mounted below is not entered.
bool removeContents(int fd, dev_t device) {
  // Takes over the descriptor: closedir releases it on success, and the explicit close covers the
  // case where no stream was made.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  // Names first: removing while reading may make readdir skip entries.
  std::vector<std::string> names;
  while (struct dirent* d = ::readdir(dir)) {
    if (!isDotOrDotDot(d->d_name)) names.emplace_back(d->d_name);
  }
  bool ok = true;
  // The removal stands before "&& ok" so that it still runs after an earlier failure. As much as
  // possible is removed, and one failure makes the result false.
  for (const std::string& name : names) ok = removeEntryAt(::dirfd(dir), name.c_str(), device) && ok;
  ::closedir(dir);
  return ok;
}

bool removeEntryAt(int dirFd, const char* name, dev_t device) {
  struct stat st;
  // An entry that has vanished in the meantime counts as removed, here and at the unlink below.
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (st.st_dev != device) return false;  // a mount point
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
  // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the status was
  // read.
  int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = removeContents(fd, device);
  // The folder's removal is tried even when something inside could not be removed; it then fails
  // if the folder is not empty. Both parts must succeed for a true result.
  return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

// Removes the entry and, for a folder, everything in it on the folder's own file system.
bool removeEntryAt(int dirFd, const char* name) {
  // The device is that of the containing folder, not of the entry, so an entry that is itself a
  // mount point is refused rather than emptied.
  struct stat folder;
  if (::fstat(dirFd, &folder) != 0) return false;
  return removeEntryAt(dirFd, name, folder.st_dev);
}

// Copies one item (file, folder with its contents, link) for a move across volumes. Modes and
// modification dates are kept.
// `created`, when given, is set once the item's own entry exists at the destination.
bool copyEntryAt(int fromDir, const char* fromName, int toDir, const char* toName, bool* created = nullptr);

bool copyTimes(int fd, const struct stat& st) {
  // futimens expects access time first, then modification time.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::futimens(fd, times) == 0;
}

// Copies from the current offsets to the end of the input in pieces of up to 65536 bytes. Calls
// interrupted by a signal are repeated; other errors end the copy with false and leave the output
// partly written.
bool copyFileData(int in, int out) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // write may accept less than it was offered: if 40000 of 65536 bytes are taken, the next round
    // sends the remaining 25536. A result of 0 counts as failure, since repeating it could loop
    // for good.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Every branch creates its entry with a call that fails when the name is taken, so nothing at the
// destination is overwritten. `created` is set only after that call, which tells the caller
// whether what stands there is its own to remove. Nested calls leave it out, because the caller
// cleans up from the top entry.
bool copyEntryAt(int fromDir, const char* fromName, int toDir, const char* toName, bool* created) {
  struct stat st;
  if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // One byte more than the reported length reveals a link that changed: a 3-byte target gets 4
    // bytes, and a result of 4 may be cut short and is refused. Where the size is reported as 0,
    // 256 is assumed.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
    target.resize(static_cast<size_t>(n));
    if (::symlinkat(target.c_str(), toDir, toName) != 0) return false;
    if (created) *created = true;
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    FdGuard in{::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) return false;
    // The umask may take bits from this mode, so it is set again after the data is written. This
    // descriptor has no guard because the result of close counts as part of the copy's success.
    const int out = ::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) return false;
    if (created) *created = true;
    bool ok = copyFileData(in.fd, out);
    ::fchmod(out, st.st_mode & 07777);
    // Must follow the writing, which would itself move the modification time.
    copyTimes(out, st);
    // A full file system may show only when the data is written out.
    ok = ::fsync(out) == 0 && ok;
    return ::close(out) == 0 && ok;
  }
  if (S_ISDIR(st.st_mode)) {
    // The folder starts with full owner access so that entries can be created in it even when the
    // source is read-only, say mode 0555. The source's mode is applied after the contents are in.
    if (::mkdirat(toDir, toName, 0700) != 0) return false;
    if (created) *created = true;
    FdGuard dst{::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    int srcFd = ::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dst.fd < 0 || srcFd < 0) {
      if (srcFd >= 0) ::close(srcFd);
      return false;
    }
    DIR* src = ::fdopendir(srcFd);
    if (!src) {
      ::close(srcFd);
      return false;
    }
    bool ok = true;
    // Stops at the first failure, unlike removeContents: an incomplete copy is of no use and
    // copyAcrossVolumes takes it away.
    while (ok) {
      struct dirent* d = ::readdir(src);
      if (!d) break;
      if (isDotOrDotDot(d->d_name)) continue;
      ok = copyEntryAt(::dirfd(src), d->d_name, dst.fd, d->d_name);
    }
    ::closedir(src);
    ::fchmod(dst.fd, st.st_mode & 07777);
    // Creating the entries changed the folder's modification time, so the times are set after the
    // last of them.
    copyTimes(dst.fd, st);
    return ok;
  }
  if (S_ISFIFO(st.st_mode)) {
    if (::mkfifoat(toDir, toName, st.st_mode & 07777) != 0) return false;
    if (created) *created = true;
    return true;
  }
  return false;  // devices and sockets are not copied
}

// The folder part and the name of a path, for the *at calls.
std::pair<std::string, std::string> splitPath(const Path& path) {
  std::string name = lastComponent(path);
  // Trailing slashes are cut first, because the parent of "/a/b/" would otherwise be "/a/b"
  // instead of "/a". A bare name has an empty parent, which becomes "." so that it can be opened.
  Path parent = Path(path.native().substr(0, path.native().find_last_not_of('/') + 1)).parent_path();
  return {parent.empty() ? std::string(".") : parent.native(), name};
}

// Copies the item in fromDir to `to` on another volume; a partial copy is taken away again.
bool copyAcrossVolumes(int fromDir, const std::string& fromName, const Path& to) {
  auto [toDir, toName] = splitPath(to);
  FdGuard dst{::open(toDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dst.fd < 0) return false;
  bool created = false;
  if (copyEntryAt(fromDir, fromName.c_str(), dst.fd, toName.c_str(), &created)) return true;
  // Without this test, a copy that failed because the name was already taken would delete the item
  // that held it.
  if (created) removeEntryAt(dst.fd, toName.c_str());
  return false;
}

bool lexists(const Path& path) {
  // A dangling link counts as existing, since the link itself occupies the name.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

FileIdentity identityOf(const struct stat& st) {
  // Inode numbers are unique only within one device, so both numbers are needed.
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The folders from base down to folder (both as text without trailing slashes), or nullopt when
// folder does not lie at or below base or names "." or ".." on the way.
std::optional<std::vector<std::string>> stepsBelow(const std::string& base, const std::string& folder) {
  // A comparison of text alone; the file system is not asked. With base "/home/u", folder
  // "/home/u/a//b" gives "a" and "b", and the base itself gives an empty list.
  std::vector<std::string> steps;
  if (folder == base) return steps;
  // The closing slash keeps "/home/u2" from passing as below "/home/u". For the root it is already
  // there.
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

// Only a missing name means absent. A link refused by O_NOFOLLOW, a file in a folder's place or a
// lack of permission all mean unreachable, so callers do not mistake them for an item that is
// gone.
ItemState stateOfFailedOpen(int err) { return err == ENOENT ? ItemState::absent : ItemState::unreachable; }

// Opens `folder` by walking from `base`: base by its path, every folder below it without following a
// link. `expected` (when not empty) holds the identities that base and each folder must have;
// `record` receives them. On failure `state` tells why.
int openAlongTrail(const Path& base, const std::string& folder, const std::vector<FileIdentity>& expected,
                   std::vector<FileIdentity>* record, ItemState* state) {
  const std::string baseText = withoutTrailingSlashes(base.native());
  const std::optional<std::vector<std::string>> steps = stepsBelow(baseText, folder);
  *state = ItemState::unreachable;
  // Base and each step need one identity: two steps below base require three. An empty list
  // switches the comparison off.
  if (!steps || (!expected.empty() && expected.size() != steps->size() + 1)) return -1;
  int fd = ::open(baseText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *state = stateOfFailedOpen(errno);
    return -1;
  }
  // Round i checks the folder now open, then opens step i inside it. For steps "a" and "b", round
  // 0 checks base, round 1 "a", and round 2 "b" before leaving the loop. One descriptor is held
  // between rounds, and the last one passes to the caller.
  for (size_t i = 0;; ++i) {
    struct stat st;
    // The identity is read from the descriptor, so it belongs to the folder that is open even if
    // its path has been changed since.
    if (::fstat(fd, &st) != 0 || (!expected.empty() && identityOf(st) != expected[i])) {
      ::close(fd);
      return -1;
    }
    // Filled as the walk proceeds, so after a failure it holds the identities met up to that
    // point.
    if (record) record->push_back(identityOf(st));
    if (i == steps->size()) break;
    const int next = ::openat(fd, (*steps)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved before close, which may change errno.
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

}  // namespace

// Takes over the descriptor after closing the one held. The source is left with -1 but keeps its
// state, so a moved-from object can still report present and must not be used.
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

// Splits the path into folder and name, opens the folder along the trail, then checks the item in
// it. "/a/b/c" gives folder "/a/b" and name "c"; "/c" gives "/" and "c"; a bare "c" gives "." and
// "c".
ReachedParent ReachedParent::reach(const ListedItem& item, ItemTrail* record) {
  ReachedParent reached;
  const std::string full = withoutTrailingSlashes(item.path.native());
  const size_t slash = full.rfind('/');
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : full.substr(0, slash);
  // These have no name that could be acted on inside a parent, so they stay unreachable with no
  // descriptor.
  if (name.empty() || name == "." || name == ".." || full == "/") return reached;
  const ItemTrail& trail = item.trail;
  // Without a base the parent folder serves as base: it is opened by its path, with links in that
  // path followed, and there are no steps to check.
  const Path base = trail.base.empty() ? Path(folder) : trail.base;
  if (record) *record = ItemTrail{base, {}, std::nullopt};
  ItemState state = ItemState::unreachable;
  const int fd = openAlongTrail(base, folder, trail.folders, record ? &record->folders : nullptr, &state);
  reached.state_ = state;
  if (fd < 0) return reached;
  // From here the descriptor is kept even when the item turns out absent or replaced. Callers must
  // therefore test state(), not fd(), before acting on the item.
  reached.fd_ = fd;
  reached.name_ = std::move(name);
  reached.folder_ = folder;
  struct stat st;
  if (::fstatat(fd, reached.name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    reached.state_ = stateOfFailedOpen(errno);
    return reached;
  }
  // A different item under the same name counts as unreachable, not absent, so an operation meant
  // for the listed item does not touch its successor.
  if (trail.item && *trail.item != identityOf(st)) {
    reached.state_ = ItemState::unreachable;
    return reached;
  }
  if (record) record->item = identityOf(st);
  reached.state_ = ItemState::present;
  return reached;
}

std::optional<Path> ReachedParent::folderPath() const {
  if (fd_ < 0) return std::nullopt;
  // On Linux this link names the path where the open folder now stands, even if it was renamed
  // after being opened.
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  // A result that fills the whole buffer may be cut short and is not used.
  if (n > 0 && static_cast<size_t>(n) < target.size() && target[0] == '/') {
    target.resize(static_cast<size_t>(n));
  } else if (char* real = ::realpath(folder_.c_str(), nullptr)) {  // no /proc: the path resolved
    target = real;
    std::free(real);
  } else {
    return std::nullopt;
  }
  // The folder must still be where the system names it.
  struct stat byPath, byFd;
  // Catches a folder that was deleted or replaced: for a deleted one the link text ends in "
  // (deleted)", which normally names nothing.
  if (::stat(target.c_str(), &byPath) != 0 || ::fstat(fd_, &byFd) != 0 || identityOf(byPath) != identityOf(byFd)) {
    return std::nullopt;
  }
  return Path(target);
}

Path PosixFileManager::homeDirectoryForCurrentUser() const {
  // An empty HOME is treated like an unset one; then the user database is asked, and "/" is the
  // last resort. moveItem and removeItem use the result for their refusal test.
  if (const char* home = std::getenv("HOME"); home && *home) return Path(home);
  if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return Path(pw->pw_dir);
  return Path("/");
}

bool PosixFileManager::fileExists(const Path& path) const {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool PosixFileManager::fileExists(const Path& path, bool* isDirectory) const {
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // Also written when nothing exists, so the caller's variable need not be initialised.
  if (isDirectory) *isDirectory = exists && S_ISDIR(st.st_mode);
  return exists;
}

std::optional<std::vector<DirectoryEntry>> PosixFileManager::contentsOfDirectory(const Path& dir,
                                                                                 bool skipsHiddenFiles) const {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (struct dirent* e = ::readdir(d)) {
    if (isDotOrDotDot(e->d_name)) continue;
    if (skipsHiddenFiles && e->d_name[0] == '.') continue;
    DirectoryEntry entry;
    entry.name = e->d_name;
    entry.path = dir / entry.name;
    unsigned char type = e->d_type;
    // Some file systems do not report types in the listing, and only then is a status call spent
    // on the entry. If that fails too, both flags stay false.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // All other kinds can share DT_REG, because only the folder and link flags are taken from
        // the type.
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
    }
    entry.isDirectory = type == DT_DIR;
    entry.isSymbolicLink = type == DT_LNK;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // Listing order depends on the file system; sorting by bytes makes it repeatable, with "Z"
  // before "a".
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::unique_ptr<DirectoryEnumerator> PosixFileManager::enumerator(const Path& dir,
                                                                  EnumerationOptions options) const {
  bool pseudo = false;
  OpenFolder root = openRootFolder(dir, &pseudo);
  // Tested before isOpen so that a pseudo file system gives an empty walk, while a folder that
  // cannot be opened gives nullptr.
  if (pseudo) return std::make_unique<PosixDirectoryEnumerator>();
  if (!root.isOpen()) return nullptr;
  return std::make_unique<PosixDirectoryEnumerator>(std::move(root), dir, options);
}

std::optional<ItemAttributes> PosixFileManager::attributesOfItem(const Path& path) const {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  ItemAttributes a;
  a.size = static_cast<int64_t>(st.st_size);
  a.modificationDate = modificationDateOf(st);
  a.isDirectory = S_ISDIR(st.st_mode);
  a.isSymbolicLink = S_ISLNK(st.st_mode);
  a.isRegularFile = S_ISREG(st.st_mode);
  return a;
}

// The temporary closes its descriptor at the end of the statement, so the answer describes that
// moment only. An operation has to reach the item again.
ItemState PosixFileManager::itemState(const ListedItem& item) const { return ReachedParent::reach(item).state(); }

std::optional<std::vector<DirectoryEntry>> PosixFileManager::contentsOfFixedFolder(const Path& base, const Path& folder,
                                                                                   bool skipsHiddenFiles,
                                                                                   ItemTrail* folderTrail) const {
  // Builds the trail that the folder's entries will need. The base is opened directly, since it is
  // trusted by path and may be a link; a folder below it is reached through its parent and must
  // not be one.
  ItemTrail trail;
  int fd = -1;
  if (withoutTrailingSlashes(folder.native()) == withoutTrailingSlashes(base.native())) {
    ItemState state = ItemState::unreachable;
    trail.base = base;
    fd = openAlongTrail(base, withoutTrailingSlashes(base.native()), {}, &trail.folders, &state);
  } else {
    ReachedParent parent = ReachedParent::reach(ListedItem(folder, ItemTrail{base, {}, std::nullopt}), &trail);
    if (parent.state() != ItemState::present) return std::nullopt;
    fd = ::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // For its entries, the folder is one more step on the way instead of the item. With base "/b"
    // and folder "/b/x/y", reach records b and x as folders and y as item; the result lists b, x
    // and y as folders and no item.
    if (fd >= 0) trail.folders.push_back(*trail.item);
    trail.item.reset();
  }
  if (fd < 0) return std::nullopt;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  while (struct dirent* e = ::readdir(d)) {
    if (isDotOrDotDot(e->d_name)) continue;
    if (skipsHiddenFiles && e->d_name[0] == '.') continue;
    // Unlike in contentsOfDirectory, each entry needs a status call, as the identity is part of
    // the result.
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    DirectoryEntry entry;
    entry.name = e->d_name;
    entry.path = folder / entry.name;
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.isSymbolicLink = S_ISLNK(st.st_mode);
    entry.identity = identityOf(st);
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  // Written on success only; after a nullopt the caller's trail is unchanged.
  if (folderTrail) *folderTrail = std::move(trail);
  return entries;
}

std::optional<ItemTrail> PosixFileManager::trailTo(const Path& base, const Path& item) const {
  ItemTrail trail;
  // The trail passed in has no identities, so nothing is compared: whatever is found now is
  // recorded as the reference for later operations.
  if (ReachedParent::reach(ListedItem(item, ItemTrail{base, {}, std::nullopt}), &trail).state() != ItemState::present) {
    return std::nullopt;
  }
  return trail;
}

std::optional<Path> PosixFileManager::linkFreePath(const ListedItem& item) const {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return std::nullopt;
  // Links are resolved in the folder part only. The name is appended as it is, so an item that is
  // a link is named itself, not by its target.
  const std::optional<Path> folder = parent.folderPath();
  if (!folder) return std::nullopt;
  // The item at that path must be the one reached along the trail, now.
  struct stat byFd, byPath;
  const Path path = *folder / parent.name();
  if (::fstatat(parent.fd(), parent.name().c_str(), &byFd, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::lstat(path.c_str(), &byPath) != 0 || identityOf(byFd) != identityOf(byPath)) {
    return std::nullopt;
  }
  return path;
}

// access follows links and judges by the real user id, not the effective one.
bool PosixFileManager::isReadable(const Path& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool PosixFileManager::isWritable(const Path& path) const { return ::access(path.c_str(), W_OK) == 0; }

bool PosixFileManager::isDirectoryListable(const Path& path) const {
  // Really opens the folder instead of judging by mode bits, so every reason for a refusal is
  // covered.
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

bool PosixFileManager::moveItem(const ListedItem& from, const Path& to) const {
  // Judged on the path before anything is opened or changed.
  if (isRefusedRemovalTarget(from.path, homeDirectoryForCurrentUser())) return false;
  const ReachedParent source = ReachedParent::reach(from);
  if (source.state() != ItemState::present) return false;
  const char* name = source.name().c_str();
  // The kernel tests the destination and renames in one step, so an item that appears there in the
  // meantime is not replaced.
  if (::renameat2(source.fd(), name, AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  // EINVAL can also mean a folder moved into itself. The plain rename then fails with the same
  // error, and the move ends at the EXDEV test.
  if (err == EINVAL || err == ENOSYS) {
    // No RENAME_NOREPLACE on this file system: test, then rename.
    if (lexists(to)) return false;
    if (::renameat(source.fd(), name, AT_FDCWD, to.c_str()) == 0) return true;
    err = errno;
  }
  if (err != EXDEV || lexists(to)) return false;
  // The source is not touched until the whole copy has succeeded. If its removal then fails, the
  // result is false although the destination is complete.
  if (!copyAcrossVolumes(source.fd(), source.name(), to)) return false;
  // The copy stays when the source cannot be taken away entirely: nothing is lost.
  return removeEntryAt(source.fd(), name);
}

bool PosixFileManager::removeItem(const ListedItem& item) const {
  if (isRefusedRemovalTarget(item.path, homeDirectoryForCurrentUser())) return false;
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return false;
  return removeEntryAt(parent.fd(), parent.name().c_str());
}

bool PosixFileManager::createDirectory(const Path& path, bool withIntermediateDirectories) const {
  if (!withIntermediateDirectories) return ::mkdir(path.c_str(), 0777) == 0;
  // Creates each leading part in turn: "/a/b//c" makes "/a", "/a/b" and "/a/b//c". The empty part
  // before the first slash and the "/a/b/" between the double slashes are passed over.
  std::string prefix;
  const std::string& s = path.native();
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t slash = s.find('/', pos);
    if (slash == std::string::npos) slash = s.size();
    prefix = s.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix.back() == '/') continue;
    // An existing name is accepted even if it is not a folder; the test after the loop decides
    // whether the full path is one.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  bool isDir = false;
  return fileExists(path, &isDir) && isDir;
}

bool PosixFileManager::posixRename(const ListedItem& from, const Path& to) const {
  // Differs from moveItem: an existing destination may be replaced, there is no refusal test, and
  // a move to another volume fails.
  const ReachedParent source = ReachedParent::reach(from);
  return source.state() == ItemState::present &&
         ::renameat(source.fd(), source.name().c_str(), AT_FDCWD, to.c_str()) == 0;
}

void PosixFileManager::clearFileFlags(const ListedItem& item) const {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return;
  struct stat st;
  if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    return;
  }
  // O_NONBLOCK keeps the open from waiting should a FIFO have taken the item's place since the
  // status was read.
  FdGuard fd{::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (fd.fd < 0) return;
  int flags = 0;
  if (::ioctl(fd.fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  // Setting replaces the whole set of flags, so the others are read first and written back
  // unchanged. Nothing is written when neither flag was set.
  const int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
  if (cleared != flags) ::ioctl(fd.fd, FS_IOC_SETFLAGS, &cleared);
}

bool isHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool isPackageExtension(const std::string& extension) {
  static const char* const kPackages[] = {"app",    "appex",     "bundle",      "framework",
                                          "kext",   "plugin",    "xpc",         "prefpane",
                                          "saver",  "component", "qlgenerator", "mdimporter",
                                          "systemextension"};
  for (const char* p : kPackages) {
    // Equal lengths make the comparison cover the whole word: "APP" matches "app", but "apps" does
    // not. The extension is expected without its dot.
    if (extension.size() == std::strlen(p) && ::strncasecmp(extension.c_str(), p, extension.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool isPseudoFileSystemType(long fsType) {
  // Magic numbers of the kernel's virtual file systems (linux/magic.h). devtmpfs reports the
  // tmpfs number and so cannot be told from a real tmpfs here.
  static const unsigned long kPseudo[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x6165676c,  // pstore
      0xcafe4a11,  // bpf
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x19800202,  // mqueue
      0x958458f6,  // hugetlbfs
      0x0187,      // autofs
      0x42494e4d,  // binfmt_misc
      0xf97cff8c,  // selinuxfs
      0x43415d53,  // smackfs
      0xde5e81e4,  // efivarfs
      0x6e736673,  // nsfs
      0x07655821,  // resctrl
      0x67596969,  // rpc_pipefs
      0x6e667364,  // nfsd
      0x9fa2,      // usbdevfs
  };
  // Where f_type is signed, a number with the top bit set can arrive sign-extended: 0xcafe4a11 as
  // 0xffffffffcafe4a11. Keeping the low 32 bits makes both forms match the table.
  const unsigned long type = static_cast<unsigned long>(fsType) & 0xffffffffUL;
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

}  // namespace platform
