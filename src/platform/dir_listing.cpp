/*
 * Reads folders through getdents64 and keeps a chain of folder descriptors, so that a walk can go
 * down by name from a parent that is already open. OpenFolder owns a descriptor and carries the
 * device and inode fstat gave at opening. FolderTrail stores that pair apart from the descriptor,
 * which lets it close a folder and later tell whether a reopened one is the same. Its enter, leave
 * and reopen all update one count of open descriptors, and trimOpen brings that count back to the
 * limit.
 */
#include "platform/dir_listing.h"

#include "platform/file_manager.h"
#include "platform/logging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform {

ListingBuffer& ListingBuffer::forThread(int slot) {
  constexpr int kSlots = 4;
  thread_local std::array<std::unique_ptr<ListingBuffer>, kSlots> buffers;
  // Slots wrap around: slot 5 gets the buffer of slot 1, so two nested listings with those slots
  // would overwrite each other's entries.
  std::unique_ptr<ListingBuffer>& buffer = buffers[static_cast<size_t>(slot) % kSlots];
  if (!buffer) buffer = std::make_unique<ListingBuffer>();
  return *buffer;
}

FolderListing::FolderListing(int fd, ListingBuffer& buffer, bool skipHidden)
    : fd_(fd), buffer_(buffer.data()), size_(ListingBuffer::kSize), skipHidden_(skipHidden) {}

FolderListing::FolderListing(int fd, char* buffer, size_t size, bool skipHidden)
    : fd_(fd), buffer_(buffer), size_(size), skipHidden_(skipHidden) {}

bool FolderListing::next(ListedEntry* entry) {
  for (;;) {
    // The records of the last read are used up, or nothing has been read yet. A refill overwrites
    // the buffer, which ends the life of the names handed out before.
    if (offset_ >= length_) {
      if (failed_) return false;
      ssize_t n;
      do {
        n = ::getdents64(fd_, buffer_, size_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        failed_ = n < 0;
        length_ = 0;
        offset_ = 0;
        return false;
      }
      length_ = static_cast<size_t>(n);
      offset_ = 0;
    }
    const auto* d = reinterpret_cast<const struct dirent64*>(buffer_ + offset_);
    // Step past the record before any test, or a skipped entry would be met again without end.
    offset_ += d->d_reclen;
    const char* name = d->d_name;
    if (name[0] == '\0') continue;
    if (name[0] == '.') {
      if (skipHidden_) continue;
      // Only the exact names "." and ".." are dropped here; ".a" and "..a" go through.
      if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')) continue;
    }
    entry->name = name;
    entry->type = d->d_type;
    entry->inode = static_cast<ino_t>(d->d_ino);
    return true;
  }
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  // Without this check a self-move would close the folder's own descriptor.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void OpenFolder::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int OpenFolder::release() { return std::exchange(fd_, -1); }

bool isOnPseudoFileSystem(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && isPseudoFileSystemType(static_cast<long>(fs.f_type));
}

int walkThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // 8 cores give 64 threads, 96 give 96 and 512 give 256. An unknown core count is reported as 0
  // and gives 64.
  return static_cast<int>(std::clamp(cores, 64u, 256u));
}

OpenFolder openRootFolder(const Path& path, bool* pseudo) {
  if (pseudo) *pseudo = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    qCInfo(lcListing, "cannot open %s: %s", path.c_str(), std::strerror(errno));
    return {};
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return {};
  }
  if (isOnPseudoFileSystem(fd)) {
    ::close(fd);
    if (pseudo) *pseudo = true;
    return {};
  }
  return OpenFolder(fd, st.st_dev, st.st_ino);
}

OpenFolder openSubfolder(int parentFd, dev_t parentDevice, const char* name) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    qCInfo(lcListing, "cannot open folder %s: %s", name, std::strerror(errno));
    return {};
  }
  struct stat st;
  // A mounted file system shows as a change of device, so statfs is spent only on folders whose
  // device differs from the parent's.
  if (::fstat(fd, &st) != 0 || (st.st_dev != parentDevice && isOnPseudoFileSystem(fd))) {
    ::close(fd);
    return {};
  }
  return OpenFolder(fd, st.st_dev, st.st_ino);
}

unsigned char resolvedType(int folderFd, const ListedEntry& entry, struct stat* status, bool* statted) {
  *statted = false;
  // *status is left untouched on this path; callers must look at *statted before they read it.
  if (entry.type != DT_UNKNOWN) return entry.type;
  if (::fstatat(folderFd, entry.name, status, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  *statted = true;
  return IFTODT(status->st_mode);
}

namespace {

int checkedRegular(int fd, struct stat* status) {
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (status) *status = st;
  return fd;
}

}  // namespace

int openRegularFileForReadingAt(int folderFd, const char* name, bool followFinalLink, struct stat* status) {
  // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling terminal of the
  // process.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followFinalLink ? 0 : O_NOFOLLOW);
  return checkedRegular(::openat(folderFd, name, flags), status);
}

int openRegularFileForReading(const Path& path, bool followFinalLink, struct stat* status) {
  return openRegularFileForReadingAt(AT_FDCWD, path.c_str(), followFinalLink, status);
}

// A limit of at least 2 leaves room for the last folder and its parent, the two that enter and
// leave work with.
FolderTrail::FolderTrail(OpenFolder root, size_t openLimit) : limit_(openLimit < 2 ? 2 : openLimit) {
  if (!root.isOpen()) return;
  Link link;
  link.device = root.device();
  link.inode = root.inode();
  link.folder = std::move(root);
  links_.push_back(std::move(link));
}

int FolderTrail::fd(size_t level) {
  if (level >= links_.size()) return -1;
  if (!links_[level].folder.isOpen() && !reopen(level)) return -1;
  return links_[level].folder.fd();
}

bool FolderTrail::enter(const char* name) {
  const int parent = lastFd();
  if (parent < 0) return false;
  OpenFolder child = openSubfolder(parent, links_.back().device, name);
  if (!child.isOpen()) return false;
  enter(std::move(child), name);
  return true;
}

void FolderTrail::enter(OpenFolder child, std::string name) {
  Link link;
  link.device = child.device();
  link.inode = child.inode();
  link.folder = std::move(child);
  link.name = std::move(name);
  links_.push_back(std::move(link));
  ++open_;
  // With a limit of 24, entering level 25 makes 25 open descriptors, and level 1 is closed if it
  // is still open.
  trimOpen(links_.size() - 1);
}

void FolderTrail::leave() {
  if (links_.empty()) return;
  Link& last = links_.back();
  if (links_.size() >= 2 && !links_[links_.size() - 2].folder.isOpen() && last.folder.isOpen()) {
    // The parent left the open window: ".." of the folder is the cheapest way back, when it is
    // still the same folder.
    Link& parent = links_[links_.size() - 2];
    const int fd = ::openat(last.folder.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    // If the folder was moved during the walk, ".." leads to some other parent. That descriptor is
    // dropped and the parent stays closed until fd() tries to reopen it by name.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == parent.device && st.st_ino == parent.inode) {
      parent.folder = OpenFolder(fd, st.st_dev, st.st_ino);
      ++open_;
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  // The root was not counted when the trail was built, so dropping it must not lower the count.
  if (links_.back().folder.isOpen() && links_.size() > 1) --open_;
  links_.pop_back();
  // When the root was the last link, the subtraction wraps around, which is harmless because
  // trimOpen then has no level to look at.
  trimOpen(links_.size() - 1);
}

// Closes the shallowest open descriptors (never the root's, never the one at `keep`) beyond the
// limit.
void FolderTrail::trimOpen(size_t keep) {
  for (size_t level = 1; open_ > limit_ && level < links_.size(); ++level) {
    if (level == keep || !links_[level].folder.isOpen()) continue;
    if (beforeClose_) beforeClose_(level, links_[level].folder.fd());
    links_[level].folder.close();
    --open_;
  }
}

// Reopens the folder at `level` from its nearest open ancestor, name by name, each step checked
// to be the folder first opened there.
bool FolderTrail::reopen(size_t level) {
  size_t open = level;
  while (open > 0 && !links_[open].folder.isOpen()) --open;
  if (!links_[open].folder.isOpen()) return false;
  // Each step needs the descriptor the step before it opened, so trimming waits until the end and
  // the count may pass the limit meanwhile. With levels 1 to 3 closed, reopening level 3 opens 1,
  // 2 and 3 in turn from the root.
  for (size_t k = open + 1; k <= level; ++k) {
    Link& link = links_[k];
    OpenFolder folder = openSubfolder(links_[k - 1].folder.fd(), links_[k - 1].device, link.name.c_str());
    if (!folder.isOpen() || folder.device() != link.device || folder.inode() != link.inode) return false;
    link.folder = std::move(folder);
    ++open_;
  }
  trimOpen(level);
  return links_[level].folder.isOpen();
}

DepthFirstWalk::DepthFirstWalk(SubtreeRoot root, const WalkRules& rules)
    : rules_(rules),
      trail_(std::move(root.folder), rules.openLimit),
      path_(std::move(root.path)),
      position_(std::move(root.position)),
      folders_(std::move(root.above)),
      baseDepth_(root.depth) {
  // The identities from above end at the parent, so adding the root's own makes the list run from
  // the top of the whole walk to this folder.
  if (!trail_.empty()) folders_.push_back(identityAt(0));
}

void DepthFirstWalk::appendName(std::string_view name) {
  // The path "/" gets no second slash: "/" and "usr" give "/usr", while "/home" and "a" give
  // "/home/a".
  if (path_.empty() || path_.back() != '/') path_ += '/';
  path_ += name;
}

}  // namespace platform
