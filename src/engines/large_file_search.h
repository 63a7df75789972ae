#pragma once

// The large-file search: a walk of one or more root folders that keeps every regular file of at
// least 20 MiB, leaving out hidden entries, package contents and folders of sixteen fixed names.
//
// A root is listed through the shared POSIX walk (byte paths, entry types from the listing, links
// never followed, kernel pseudo file systems not entered); a large root is split into subtrees
// that other threads of the pool take up, and the finds are joined in walk order afterwards.
// Nothing here blocks a pool thread: the root tests run as one pool item that hands each root to
// the pool and returns, and the merge runs on whichever thread finishes the last subtree.

#include "model/search_result_item.h"
#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform/queues.h"
#include "platform/user_places.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace large_file_search {

// A file is a hit when its size is at least this (20 x 1,048,576 bytes).
inline constexpr int64_t kLargeFileThreshold = 20'971'520;

// Folders whose name is one of these (exact case) are not entered.
const std::array<std::string_view, 16>& skippedFolderNames();
bool isSkippedFolderName(std::string_view name);
// A folder the walk does not enter as a package: the file manager's package test on its name.
bool isPackageFolderName(std::string_view name);

// The path as file-URL standardization gives it: "." segments dropped, ".." removing the segment
// before it as text (links are not resolved), repeated and trailing slashes dropped ("/" stays).
std::string standardizedPath(std::string_view path);

// The folders a search walks: without a target the standard Downloads, Documents, Desktop, Movies,
// Music and Pictures folders of `places`; for the home folder or "/" (compared after
// standardization) those, then the cloud folders; for any other folder, that folder as given.
std::vector<platform::Path> searchRoots(const std::optional<platform::Path>& target, const platform::Path& home,
                                        const platform::UserPlaces& places);

// One search in progress.
class Run {
 public:
  virtual ~Run() = default;
  // Ends the search early: every worker stops at its next entry and nothing is delivered. Any thread;
  // once it returns, no delivery of this run can start.
  void stop();
  bool isStopped() const { return stopped_.load(std::memory_order_relaxed); }

 protected:
  std::atomic<bool> stopped_{false};
  std::mutex deliveryMutex_;  // held while a delivery is posted; stop() takes it too
};

// Receives the merged finds once, on a pool thread; `stopped` when the run was stopped first (the
// finds are then partial).
using Completion = std::function<void(std::vector<SearchResultItem> results, bool stopped)>;
// Receives the finds on the main thread.
using Publish = std::function<void(QObject* receiver, std::vector<SearchResultItem> results)>;

// Searches the roots in order, each one that exists and passes the readability test of `files`.
// The finds are one per standardized path and per device and inode (the first met is kept), largest
// first; equal sizes keep the roots' order and, within a root, the order of a depth-first walk in
// listing order. Returns at once.
std::shared_ptr<Run> start(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                           std::shared_ptr<const platform::FileManager> files, Completion completion);

// start() and wait for the finds. Never call it on a thread of `pool`.
std::vector<SearchResultItem> search(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                                     std::shared_ptr<const platform::FileManager> files);

// start() whose finds go to `publish` on the main thread, while the receiver lives and the run was
// not stopped. The workers hold no pointer to the receiver that they could use: a guarded pointer
// travels with the finds and is read on the main thread. Main thread.
std::shared_ptr<Run> startDelivering(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                                     std::shared_ptr<const platform::FileManager> files, QObject* receiver,
                                     Publish publish);

// startDelivering to a member function of the receiver.
template <class Receiver>
std::shared_ptr<Run> startDelivering(platform::WorkQueue& pool, std::vector<platform::Path> roots,
                                     std::shared_ptr<const platform::FileManager> files, Receiver* receiver,
                                     void (Receiver::*publish)(std::vector<SearchResultItem>)) {
  return startDelivering(pool, std::move(roots), std::move(files), static_cast<QObject*>(receiver),
                         Publish([publish](QObject* target, std::vector<SearchResultItem> results) {
                           (static_cast<Receiver*>(target)->*publish)(std::move(results));
                         }));
}

// The pool the pages search on: one thread per processor, for the life of the process.
platform::WorkQueue& sharedPool();
// Searches started and not yet finished (their delivery posted or dropped).
int runningCount();
// Stops every search. Runs when the application is about to quit and before the shared pool goes.
void stopAll();

}  // namespace large_file_search
