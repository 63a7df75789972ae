#pragma once

#include "platform/path.h"

#include <sys/mount.h>

#include <string>

namespace testing_support {

// A tmpfs of `size` (as mount(8) takes it: "8m") mounted on a fixture folder for the test's
// lifetime; mounted only where permitted (as root outside a locked-down container).
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(const platform::Path& at, const char* size = "8m") : at_(at) {
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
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

}  // namespace testing_support
