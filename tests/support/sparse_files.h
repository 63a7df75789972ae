#pragma once

// Files of any logical size that hold no data blocks, for fixtures that need large sizes cheaply.
#include "platform/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

// A file of `size` bytes made by ftruncate, its parent folders created as needed; replaces what
// stands at the path.
inline platform::Path sparseFile(const platform::Path& path, int64_t size) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.native());
  const bool sized = ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!sized) throw std::runtime_error("cannot size " + path.native());
  return path;
}

// Sets the file's modification time (seconds since the epoch), the link itself when it is one.
inline void setModificationTime(const platform::Path& path, int64_t secondsSinceEpoch) {
  struct timespec times[2];
  times[0].tv_sec = secondsSinceEpoch;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the time of " + path.native());
}

}  // namespace testing_support
