/*
 * Supplies the temporary file trees, event loop waits, privilege drops and process-wide overrides
 * the tests build on. Fixture paths are resolved below a temporary root, and the home override
 * puts its own fixture tree behind the environment variables. The scoped types change state of the
 * whole process (environment, descriptor limit) in their constructors and put it back in their
 * destructors, so their lifetimes must nest. Helpers for very deep trees work through directory
 * descriptors instead of full paths. Setup failures mostly throw, while cleanup ignores errors.
 */
#include "test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testing_support {

// Runs the event loop between checks, so queued signals and timers that the condition depends on
// can fire in the calling thread. The condition is checked at least once, whatever the limit.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    // One last check after the limit, so a condition that came true during the final pause still
    // counts.
    if (timer.elapsed() > limit.count()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void spin(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

FixtureTree::FixtureTree() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  root_ = platform::Path(QFile::encodeName(dir_.path()).toStdString());
}

// Errors go to a code that is dropped, because an exception leaving a destructor would end the
// test process.
FixtureTree::~FixtureTree() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

platform::Path FixtureTree::path(const std::string& relative) const { return root_ / relative; }

// Replaces the contents of an existing file and creates the parent folders first, since a stream
// does not create them.
platform::Path FixtureTree::file(const std::string& relative, const QByteArray& contents) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(contents.constData(), contents.size());
  return p;
}

platform::Path FixtureTree::fileOfSize(const std::string& relative, int64_t size, char fill) {
  return file(relative, QByteArray(static_cast<qsizetype>(size), fill));
}

platform::Path FixtureTree::folder(const std::string& relative) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p);
  return p;
}

// The target is stored as given: it need not exist, and a relative one resolves from the link's
// own folder. Throws when something already stands at the link's path.
platform::Path FixtureTree::symlink(const std::string& target, const std::string& relative) {
  platform::Path p = path(relative);
  std::filesystem::create_directories(p.parent_path());
  if (::symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
  return p;
}

// Runs the body in a forked child and returns its exit status, of which only the low eight bits
// survive. Returns -1 when not root or when the fork fails, 126 when the identity could not be
// dropped, and 128 plus the signal number when the child was killed (signal 9 gives 137).
// Expectations that fail in the child do not reach the parent's results, so the body must report
// through its return value.
int runAsNobody(const std::function<int()>& body) {
  if (::geteuid() != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Groups go first and the user last: once the user id is dropped, the process may no longer
    // change its groups. Setting the saved ids too leaves no way back to root. The child leaves by
    // _exit, so it does not run the parent's exit handlers or flush copied buffers.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(126);
    }
    ::_exit(body());
  }
  int status = 0;
  // A signal can interrupt the wait before the child ends; only then is it repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void giveToNobody(const platform::Path& path) {
  std::error_code ec;
  ::lchown(path.c_str(), 65534, 65534);
  // Links are changed themselves and not followed, so nothing outside the tree changes owner. For
  // a plain file the iterator reports an error and the loop is skipped.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    ::lchown(it->path().c_str(), 65534, 65534);
  }
}

platform::Path privilegedHelperPath() { return platform::Path(QUIVANE_ACT_PATH); }

// Gives a snapshot two of which can be compared: a file a/b holding "x" becomes "a/b x", while
// folders and links have nothing after the space.
std::vector<std::string> entriesBelow(const platform::Path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string contents;
    // is_regular_file follows links, so the second test keeps a link's target from being read.
    if (it->is_regular_file() && !it->is_symlink()) {
      std::ifstream in(it->path(), std::ios::binary);
      contents.assign(std::istreambuf_iterator<char>(in), {});
    }
    names.push_back(it->path().lexically_relative(folder).native() + " " + contents);
  }
  // Directory order is unspecified; sorting makes equal trees give equal lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Without a trail the test is marked failed but goes on, with an item that carries an empty trail.
platform::ListedItem pinnedFrom(const platform::Path& base, const platform::Path& item) {
  const std::optional<platform::ItemTrail> trail = platform::PosixFileManager().trailTo(base, item);
  EXPECT_TRUE(trail) << item;
  return platform::ListedItem(item, trail.value_or(platform::ItemTrail{}));
}

// Nests folders of one name and puts a file "f" in the deepest: name "d" with 3 levels gives
// d/d/d/f below the parent. Returns the topmost folder of the chain.
platform::Path makeFolderChain(const platform::Path& parent, const std::string& name, int levels,
                               int64_t fileSize) {
  std::filesystem::create_directories(parent);
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open chain parent");
  // Each step is relative to the descriptor of the folder above, so the chain can grow past the
  // longest path the system accepts, and only the current folder stays open.
  for (int level = 0; level < levels; ++level) {
    if (::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdirat failed");
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    if (next < 0) throw std::runtime_error("openat failed");
    fd = next;
  }
  const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::string contents(static_cast<size_t>(fileSize), 'c');  // written out: it takes blocks
  if (file < 0 || ::write(file, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
    throw std::runtime_error("chain file failed");
  }
  ::close(file);
  ::close(fd);
  return parent / name;
}

// Flattens the tree instead of descending: subfolders are renamed to siblings of the top, so
// neither path length nor open descriptors grow with depth. A folder that had subfolders stays on
// the stack below them and is visited again, now empty, to be removed.
void removeDeepTree(const platform::Path& top) {
  const platform::Path parent = top.parent_path();
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  std::vector<std::string> work{top.filename().native()};
  int lifted = 0;
  while (!work.empty()) {
    const std::string name = work.back();
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Reached for a link or a plain file, which the open flags reject, and for a folder that
    // cannot be opened. Dropping the name in every case keeps the loop finite.
    if (fd < 0) {
      ::unlinkat(parentFd, name.c_str(), 0);
      work.pop_back();
      continue;
    }
    DIR* dir = ::fdopendir(fd);
    // The listing is collected before anything is removed or renamed, since changing a folder
    // while reading it may skip or repeat entries.
    std::vector<std::pair<std::string, bool>> entries;
    while (struct dirent* d = ::readdir(dir)) {
      const std::string entry = d->d_name;
      if (entry == "." || entry == "..") continue;
      struct stat st;
      const bool isDir = ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      entries.emplace_back(entry, isDir);
    }
    bool liftedAny = false;
    for (const auto& [entry, isDir] : entries) {
      if (!isDir) {
        ::unlinkat(fd, entry.c_str(), 0);
        continue;
      }
      // The counter keeps lifted names apart, as every folder of a chain may bear the same name.
      const std::string liftedName = ".lifted-" + std::to_string(++lifted);
      if (::renameat(fd, entry.c_str(), parentFd, liftedName.c_str()) == 0) {
        work.push_back(liftedName);
        liftedAny = true;
      }
    }
    ::closedir(dir);
    if (!liftedAny) {
      ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
      std::erase(work, name);
    }
  }
  ::close(parentFd);
}

ScopedDescriptorLimit::ScopedDescriptorLimit(unsigned long limit) {
  struct rlimit current;
  if (::getrlimit(RLIMIT_NOFILE, &current) != 0) return;
  saved_ = current.rlim_cur;
  // Only ever lowers the soft limit: 64 turns 1024 into 64 but leaves 32 alone. The hard limit
  // stays, which is what allows the old value to be restored without privileges.
  current.rlim_cur = std::min<rlim_t>(current.rlim_cur, limit);
  set_ = ::setrlimit(RLIMIT_NOFILE, &current) == 0;
}

ScopedDescriptorLimit::~ScopedDescriptorLimit() {
  if (!set_) return;
  struct rlimit current;
  ::getrlimit(RLIMIT_NOFILE, &current);
  current.rlim_cur = saved_;
  ::setrlimit(RLIMIT_NOFILE, &current);
}

namespace {

// Invents its entries, so nothing needs to exist on disk. Three entries come out as f2, f1, f0,
// each after the pause, and each call overwrites the entry returned before.
class SlowEnumerator : public platform::DirectoryEnumerator {
 public:
  SlowEnumerator(platform::Path folder, int64_t entries, std::chrono::microseconds pause)
      : folder_(std::move(folder)), left_(entries), pause_(pause) {}
  const platform::EnumeratedEntry* next() override {
    if (left_-- <= 0) return nullptr;
    std::this_thread::sleep_for(pause_);
    entry_.name = "f" + std::to_string(left_);
    entry_.path = folder_ / entry_.name;
    entry_.isRegularFile = true;
    entry_.logicalSize = 1;
    entry_.allocatedSize = 4096;
    return &entry_;
  }
  void skipDescendants() override {}

 private:
  platform::Path folder_;
  int64_t left_;
  std::chrono::microseconds pause_;
  platform::EnumeratedEntry entry_;
};

}  // namespace

SlowFolderFileManager::SlowFolderFileManager(platform::Path folder, int64_t entries, std::chrono::microseconds pause)
    : folder_(std::move(folder)), entries_(entries), pause_(pause) {}

std::unique_ptr<platform::DirectoryEnumerator> SlowFolderFileManager::enumerator(
    const platform::Path& dir, platform::EnumerationOptions options) const {
  if (dir != folder_) return PosixFileManager::enumerator(dir, options);
  // Set before the first entry is produced, so a test can tell that the slow listing has been
  // asked for.
  reached_->store(true);
  return std::make_unique<SlowEnumerator>(folder_, entries_, pause_);
}

FolderTrash::FolderTrash(platform::Path bin) : bin_(std::move(bin)) { std::filesystem::create_directories(bin_); }

// Records the call even when it is refused, so refused items use up numbers too: if the first is
// refused, a second item a.txt lands in the bin as 2-a.txt. The number keeps items of the same
// name from replacing each other.
bool FolderTrash::trashItem(const platform::ListedItem& item) {
  const platform::Path& path = item.path;
  std::lock_guard lock(mutex_);
  calls.push_back(path);
  if (refuse || (refusePath && refusePath(path))) return false;
  std::error_code error;
  std::filesystem::rename(path, bin_ / (std::to_string(calls.size()) + "-" + path.filename().string()), error);
  // symlink_status looks at the link itself, so a dangling link left in place still counts as not
  // moved.
  return !error && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

namespace {
const char* kVars[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

ScopedHome::ScopedHome() {
  for (int i = 0; i < 4; ++i) {
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    had_[i] = qEnvironmentVariableIsSet(kVars[i]);
    saved_[i] = qgetenv(kVars[i]);
  }
  const QByteArray home = QByteArray::fromStdString(fixture_.root().string());
  fixture_.folder(".local/share");
  fixture_.folder(".config");
  fixture_.folder(".cache");
  qputenv("HOME", home);
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_CACHE_HOME", home + "/.cache");
}

// The variables are restored before the fixture member is destroyed, so they no longer name the
// folder when it is removed.
ScopedHome::~ScopedHome() {
  for (int i = 0; i < 4; ++i) {
    if (had_[i]) qputenv(kVars[i], saved_[i]);
    else qunsetenv(kVars[i]);
  }
}

}  // namespace testing_support
