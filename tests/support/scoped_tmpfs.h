#pragma once

#include "platform/path.h"

#include <sys/mount.h>

#include <string>

namespace testing_support {

// A tmpfs of `size` (as mount(8) takes it: "8m") mounted on a fixture folder for the test's
// lifetime; mounted only where permitted (as root outside a locked-down container). With type
// "ramfs", a file system without extended attributes of users (and without a size limit).
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(const platform::Path& at, const char* size = "8m", const char* type = "tmpfs") : at_(at) {
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount(type, at.c_str(), type, 0, std::string(type) == "tmpfs" ? options.c_str() : nullptr) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  platform::Path at_;
  bool mounted_ = false;
};

// A folder bind-mounted on another for the test's lifetime (same file system, so st_dev alike);
// mounted only where permitted.
class ScopedBindMount {
 public:
  ScopedBindMount(const platform::Path& source, const platform::Path& at) : at_(at) {
    mounted_ = ::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~ScopedBindMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  ScopedBindMount(const ScopedBindMount&) = delete;
  ScopedBindMount& operator=(const ScopedBindMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  platform::Path at_;
  bool mounted_ = false;
};

}  // namespace testing_support
