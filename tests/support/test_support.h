#pragma once

#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform/trash.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Spins the Qt event loop until pred() holds or the limit passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Spins the event loop for the given time.
void spin(std::chrono::milliseconds duration);

// A temporary folder with helpers to lay out real files in it.
class FixtureTree {
 public:
  FixtureTree();
  // Removes the tree with byte-path calls, so names that are not UTF-8 go too.
  ~FixtureTree();
  const platform::Path& root() const { return root_; }
  platform::Path path(const std::string& relative) const;

  // Creates parents as needed. Returns the full path.
  platform::Path file(const std::string& relative, const QByteArray& contents = {});
  platform::Path fileOfSize(const std::string& relative, int64_t size, char fill = 'x');
  platform::Path folder(const std::string& relative);
  platform::Path symlink(const std::string& target, const std::string& relative);

 private:
  QTemporaryDir dir_;
  platform::Path root_;
};

// Every entry below a folder, "relative/path contents" (a folder's contents empty), sorted: for
// comparing trees byte for byte.
std::vector<std::string> entriesBelow(const platform::Path& folder);
// The item with its trail pinned from `base` (a test failure when it cannot be reached).
platform::ListedItem pinnedFrom(const platform::Path& base, const platform::Path& item);

// The built helper program of the administrator's step.
platform::Path privilegedHelperPath();

// A chain of `levels` nested folders named `name` below `parent`, made relative to descriptors so
// it may be deeper than PATH_MAX, with a file "f" of `fileSize` bytes (written, not sparse) at the bottom. Returns the
// top folder of the chain.
platform::Path makeFolderChain(const platform::Path& parent, const std::string& name, int levels,
                               int64_t fileSize);
// Removes a tree of any depth (folders are lifted out one level at a time, never opened by a long
// path), then the top itself.
void removeDeepTree(const platform::Path& top);

// Runs `body` in a forked child with the rights of user and group nobody (65534) and returns its
// exit status; -1 when this process cannot change its user (it is not root).
int runAsNobody(const std::function<int()>& body);
// Gives the tree at `path` (links themselves, never their targets) to nobody.
void giveToNobody(const platform::Path& path);

// Lowers the soft limit of open descriptors for the lifetime of the object.
class ScopedDescriptorLimit {
 public:
  explicit ScopedDescriptorLimit(unsigned long limit);
  ~ScopedDescriptorLimit();

 private:
  unsigned long saved_ = 0;
  bool set_ = false;
};

// A POSIX file manager whose enumeration of one folder yields `entries` made-up files of one block
// each, `pause` apart, like a cache folder of a few hundred thousand files on a slow disk.
// reached() tells whether that enumeration has begun.
class SlowFolderFileManager : public platform::PosixFileManager {
 public:
  SlowFolderFileManager(platform::Path folder, int64_t entries, std::chrono::microseconds pause);
  std::unique_ptr<platform::DirectoryEnumerator> enumerator(const platform::Path& dir,
                                                            platform::EnumerationOptions options) const override;
  bool reached() const { return reached_->load(); }

 private:
  platform::Path folder_;
  int64_t entries_;
  std::chrono::microseconds pause_;
  std::shared_ptr<std::atomic<bool>> reached_ = std::make_shared<std::atomic<bool>>(false);
};

// A Trash that moves items into a folder of the fixture (under numbered names), or refuses: always
// when `refuse` is set, per path when `refusePath` says so. Records every path it was given.
class FolderTrash : public platform::Trash {
 public:
  explicit FolderTrash(platform::Path bin);
  bool trashItem(const platform::ListedItem& item) override;

  bool refuse = false;
  std::function<bool(const platform::Path&)> refusePath;
  std::vector<platform::Path> calls;

 private:
  platform::Path bin_;
  std::mutex mutex_;
};

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME into a fixture for the lifetime of
// the object, so nothing touches the real home, settings or Trash.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const platform::Path& home() const { return fixture_.root(); }
  FixtureTree& tree() { return fixture_; }

 private:
  FixtureTree fixture_;
  QByteArray saved_[4];
  bool had_[4] = {};
};

}  // namespace testing_support
