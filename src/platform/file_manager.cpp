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

namespace platform {

namespace {

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QDateTime modificationDateOf(const struct stat& st) {
  const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  // UTC: no time-zone lookup per entry, and no shared libc time-zone state across walker threads.
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Closes a descriptor on scope exit.
struct FdGuard {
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
    trail_.setBeforeClose([this](size_t level, int) { frames_[level]->drain(); });
    pushFrame(std::move(rootPath), 1);
  }
  // An enumerator that yields nothing (a folder on a pseudo file system).
  PosixDirectoryEnumerator() = default;

  const EnumeratedEntry* next() override {
    if (pendingDescent_) {
      pendingDescent_ = false;
      descendIntoCurrent();
    }
    while (!frames_.empty()) {
      Frame& frame = *frames_.back();
      std::string_view name;
      unsigned char type = DT_UNKNOWN;
      if (!frame.next(&name, &type)) {
        popFrame();
        continue;
      }
      if (options_.skipsHiddenFiles && name[0] == '.') continue;
      const int fd = trail_.lastFd();
      if (fd < 0) {  // the folder can no longer be reached as the one listed
        popFrame();
        continue;
      }
      fill(frame, fd, name, type);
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
    std::vector<char> buffer;
    std::optional<FolderListing> listing;
    std::vector<std::pair<std::string, unsigned char>> rest;
    size_t restNext = 0;
    std::string current;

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
    void drain() {
      if (!listing) return;
      ListedEntry entry;
      while (listing->next(&entry)) rest.emplace_back(entry.name, entry.type);
      listing.reset();
      buffer = {};
    }
  };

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
    if (!frames_.empty()) trail_.leave();
  }

  void fill(const Frame& frame, int fd, std::string_view name, unsigned char type) {
    current_ = EnumeratedEntry{};
    current_.name = name;
    current_.path = frame.path / current_.name;
    current_.level = frame.level;
    struct stat st;
    if (::fstatat(fd, current_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      current_.isDirectory = S_ISDIR(st.st_mode);
      current_.isSymbolicLink = S_ISLNK(st.st_mode);
      current_.isRegularFile = S_ISREG(st.st_mode);
      current_.logicalSize = static_cast<int64_t>(st.st_size);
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

bool removeEntryAt(int dirFd, const char* name);

// Removes everything inside the open folder; true when all of it went.
bool removeContents(int fd) {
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
  for (const std::string& name : names) ok = removeEntryAt(::dirfd(dir), name.c_str()) && ok;
  ::closedir(dir);
  return ok;
}

bool removeEntryAt(int dirFd, const char* name) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
  int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = removeContents(fd);
  return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

// Copies one item (file, folder with its contents, link) for a move across volumes. Modes and
// modification dates are kept.
bool copyEntryAt(int fromDir, const char* fromName, int toDir, const char* toName);

bool copyTimes(int fd, const struct stat& st) {
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::futimens(fd, times) == 0;
}

bool copyFileData(int in, int out) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

bool copyEntryAt(int fromDir, const char* fromName, int toDir, const char* toName) {
  struct stat st;
  if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
    target.resize(static_cast<size_t>(n));
    return ::symlinkat(target.c_str(), toDir, toName) == 0;
  }
  if (S_ISREG(st.st_mode)) {
    FdGuard in{::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) return false;
    FdGuard out{::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)};
    if (out.fd < 0) return false;
    bool ok = copyFileData(in.fd, out.fd);
    ::fchmod(out.fd, st.st_mode & 07777);
    copyTimes(out.fd, st);
    return ok;
  }
  if (S_ISDIR(st.st_mode)) {
    if (::mkdirat(toDir, toName, 0700) != 0) return false;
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
    while (ok) {
      struct dirent* d = ::readdir(src);
      if (!d) break;
      if (isDotOrDotDot(d->d_name)) continue;
      ok = copyEntryAt(::dirfd(src), d->d_name, dst.fd, d->d_name);
    }
    ::closedir(src);
    ::fchmod(dst.fd, st.st_mode & 07777);
    copyTimes(dst.fd, st);
    return ok;
  }
  if (S_ISFIFO(st.st_mode)) return ::mkfifoat(toDir, toName, st.st_mode & 07777) == 0;
  return false;  // devices and sockets are not copied
}

// The folder part and the name of a path, for the *at calls.
std::pair<std::string, std::string> splitPath(const Path& path) {
  std::string name = lastComponent(path);
  Path parent = Path(path.native().substr(0, path.native().find_last_not_of('/') + 1)).parent_path();
  return {parent.empty() ? std::string(".") : parent.native(), name};
}

bool copyAcrossVolumes(const Path& from, const Path& to) {
  auto [fromDir, fromName] = splitPath(from);
  auto [toDir, toName] = splitPath(to);
  FdGuard src{::open(fromDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  FdGuard dst{::open(toDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (src.fd < 0 || dst.fd < 0) return false;
  if (copyEntryAt(src.fd, fromName.c_str(), dst.fd, toName.c_str())) return true;
  removeEntryAt(dst.fd, toName.c_str());  // a partial copy is taken away again
  return false;
}

bool lexists(const Path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Path PosixFileManager::homeDirectoryForCurrentUser() const {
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
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
    }
    entry.isDirectory = type == DT_DIR;
    entry.isSymbolicLink = type == DT_LNK;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::unique_ptr<DirectoryEnumerator> PosixFileManager::enumerator(const Path& dir,
                                                                  EnumerationOptions options) const {
  bool pseudo = false;
  OpenFolder root = openRootFolder(dir, &pseudo);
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
  return a;
}

bool PosixFileManager::isReadable(const Path& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool PosixFileManager::isWritable(const Path& path) const { return ::access(path.c_str(), W_OK) == 0; }

bool PosixFileManager::isDirectoryListable(const Path& path) const {
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

bool PosixFileManager::moveItem(const Path& from, const Path& to) const {
  if (isRefusedRemovalTarget(from, homeDirectoryForCurrentUser()) || !lexists(from)) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // No RENAME_NOREPLACE on this file system: test, then rename.
    if (lexists(to)) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    err = errno;
  }
  if (err != EXDEV || lexists(to)) return false;
  if (!copyAcrossVolumes(from, to)) return false;
  // The copy stays when the source cannot be taken away entirely: nothing is lost.
  return removeItem(from);
}

bool PosixFileManager::removeItem(const Path& path) const {
  if (isRefusedRemovalTarget(path, homeDirectoryForCurrentUser())) return false;
  auto [dir, name] = splitPath(path);
  if (name == "/" || name.empty()) return false;
  FdGuard fd{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fd.fd < 0) return false;
  struct stat st;
  if (::fstatat(fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return removeEntryAt(fd.fd, name.c_str());
}

bool PosixFileManager::createDirectory(const Path& path, bool withIntermediateDirectories) const {
  if (!withIntermediateDirectories) return ::mkdir(path.c_str(), 0777) == 0;
  std::string prefix;
  const std::string& s = path.native();
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t slash = s.find('/', pos);
    if (slash == std::string::npos) slash = s.size();
    prefix = s.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  bool isDir = false;
  return fileExists(path, &isDir) && isDir;
}

bool PosixFileManager::posixRename(const Path& from, const Path& to) const {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void PosixFileManager::clearFileFlags(const Path& path) const {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return;
  FdGuard fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (fd.fd < 0) return;
  int flags = 0;
  if (::ioctl(fd.fd, FS_IOC_GETFLAGS, &flags) != 0) return;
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
  const unsigned long type = static_cast<unsigned long>(fsType) & 0xffffffffUL;
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

}  // namespace platform
