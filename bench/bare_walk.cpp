// The bare walk: how fast this machine lists and lstats a tree, the ceiling for the disk scanner.
//   bare_walk [-t THREADS] DIR
// Every entry below DIR is listed with getdents64 and lstat-ed with fstatat relative to its open
// folder (links never followed). Folders go to one stack shared by THREADS threads (default: one
// per core); a thread goes on with one subfolder of the folder it listed and shares the others.
// Prints one key=value a line: threads, entries (below DIR), files, folders, links, other,
// apparent_bytes, errors, seconds, entries_per_s.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Counts {
  uint64_t entries = 0;
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t links = 0;
  uint64_t other = 0;
  uint64_t bytes = 0;
  uint64_t errors = 0;

  void add(const Counts& o) {
    entries += o.entries;
    files += o.files;
    folders += o.folders;
    links += o.links;
    other += o.other;
    bytes += o.bytes;
    errors += o.errors;
  }
};

// The folders not yet listed, shared by all threads. The walk ends when the stack is empty and
// every thread waits for more.
class FolderStack {
 public:
  FolderStack(std::string root, int threads) : threads_(threads) { stack_.push_back(std::move(root)); }

  // The next folder to list; false once the walk is over.
  bool take(std::string* folder) {
    std::unique_lock lock(mutex_);
    if (stack_.empty()) {
      if (++idle_ == threads_) {
        finished_ = true;
        more_.notify_all();
        return false;
      }
      more_.wait(lock, [this] { return finished_ || !stack_.empty(); });
      if (finished_) return false;
      --idle_;
    }
    *folder = std::move(stack_.back());
    stack_.pop_back();
    return true;
  }

  // Shares the folders of `batch` (emptied), waking as many idle threads as there are folders.
  void share(std::vector<std::string>& batch) {
    if (batch.empty()) return;
    int wake;
    {
      std::lock_guard lock(mutex_);
      for (std::string& folder : batch) stack_.push_back(std::move(folder));
      wake = idle_ < static_cast<int>(batch.size()) ? idle_ : static_cast<int>(batch.size());
    }
    batch.clear();
    if (wake == threads_ - 1) {
      more_.notify_all();
    } else {
      for (int i = 0; i < wake; ++i) more_.notify_one();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable more_;
  std::vector<std::string> stack_;
  const int threads_;
  int idle_ = 0;
  bool finished_ = false;
};

constexpr size_t kBufferSize = 256 * 1024;

// Lists `path`, counting its entries; its subfolders' paths are appended to `subfolders`.
void listFolder(const std::string& path, char* buffer, Counts& counts, std::vector<std::string>& subfolders) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ++counts.errors;
    return;
  }
  for (;;) {
    const ssize_t length = ::getdents64(fd, buffer, kBufferSize);
    if (length <= 0) {
      if (length < 0) ++counts.errors;
      break;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      ++counts.entries;
      struct stat status;
      if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        ++counts.errors;
        continue;
      }
      if (S_ISREG(status.st_mode)) {
        ++counts.files;
        counts.bytes += static_cast<uint64_t>(status.st_size);
      } else if (S_ISDIR(status.st_mode)) {
        ++counts.folders;
        std::string child;
        child.reserve(path.size() + 1 + std::strlen(name));
        child += path;
        child += '/';
        child += name;
        subfolders.push_back(std::move(child));
      } else if (S_ISLNK(status.st_mode)) {
        ++counts.links;
      } else {
        ++counts.other;
      }
    }
  }
  ::close(fd);
}

void work(FolderStack& stack, Counts& counts) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);  // pages touched as filled
  std::vector<std::string> subfolders;
  std::string folder;
  while (stack.take(&folder)) {
    for (;;) {
      listFolder(folder, buffer.get(), counts, subfolders);
      if (subfolders.empty()) break;
      folder = std::move(subfolders.back());
      subfolders.pop_back();
      stack.share(subfolders);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  int opt;
  while ((opt = ::getopt(argc, argv, "t:")) != -1) {
    if (opt != 't') {
      std::fprintf(stderr, "usage: bare_walk [-t THREADS] DIR\n");
      return 2;
    }
    threads = std::atoi(optarg);
  }
  if (optind + 1 != argc || threads < 1) {
    std::fprintf(stderr, "usage: bare_walk [-t THREADS] DIR\n");
    return 2;
  }
  std::string root = argv[optind];
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  const auto start = std::chrono::steady_clock::now();
  struct stat status;
  if (::lstat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    std::fprintf(stderr, "bare_walk: %s is no folder\n", root.c_str());
    return 1;
  }
  std::vector<Counts> counts(static_cast<size_t>(threads));
  FolderStack stack(root, threads);
  std::vector<std::thread> workers;
  workers.reserve(counts.size());
  for (Counts& c : counts) workers.emplace_back([&stack, &c] { work(stack, c); });
  for (std::thread& worker : workers) worker.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Counts total;
  for (const Counts& c : counts) total.add(c);
  std::printf(
      "threads=%d\nentries=%llu\nfiles=%llu\nfolders=%llu\nlinks=%llu\nother=%llu\napparent_bytes=%llu\n"
      "errors=%llu\nseconds=%.4f\nentries_per_s=%.0f\n",
      threads, static_cast<unsigned long long>(total.entries), static_cast<unsigned long long>(total.files),
      static_cast<unsigned long long>(total.folders), static_cast<unsigned long long>(total.links),
      static_cast<unsigned long long>(total.other), static_cast<unsigned long long>(total.bytes),
      static_cast<unsigned long long>(total.errors), seconds,
      seconds > 0 ? static_cast<double>(total.entries) / seconds : 0.0);
  return 0;
}
