#include "platform/dir_listing.h"
#include "platform/file_manager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// A descriptor closed on scope exit.
struct OpenFile {
  int fd = -1;
  struct stat status {};
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// The listed item opened for reading along its trail: a regular file, the one the trail records.
bool openListed(const ListedItem& item, OpenFile* file) {
  const ReachedParent parent = ReachedParent::reach(item);
  if (parent.state() != ItemState::present) return false;
  file->fd = openRegularFileForReadingAt(parent.fd(), parent.name().c_str(), /*followFinalLink=*/false, &file->status);
  if (file->fd < 0) return false;
  const FileIdentity opened = identityOf(file->status);
  return !item.trail.item || *item.trail.item == opened;
}

// Reads until `length` bytes or the end of the file; the count read, or -1.
ssize_t readUpTo(int fd, char* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(fd, buffer + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

bool haveSameContents(const ListedItem& a, const ListedItem& b) {
  OpenFile first, second;
  if (!openListed(a, &first) || !openListed(b, &second) || first.status.st_size != second.status.st_size) {
    return false;
  }
  ::posix_fadvise(first.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  ::posix_fadvise(second.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  constexpr size_t kBlock = 1 << 20;
  std::vector<char> left(kBlock), right(kBlock);
  for (;;) {
    const ssize_t n = readUpTo(first.fd, left.data(), kBlock);
    const ssize_t m = readUpTo(second.fd, right.data(), kBlock);
    if (n < 0 || n != m) return false;
    if (n == 0) return true;
    if (std::memcmp(left.data(), right.data(), static_cast<size_t>(n)) != 0) return false;
  }
}

}  // namespace platform
