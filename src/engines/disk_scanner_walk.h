#pragma once

// The tree walk behind DiskScanner: POSIX listing relative to open folders, a shared pool of
// workers, and a join that keeps every folder's children in listing order whichever thread
// built them.

#include "model/file_item.h"
#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform/queues.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace disk_scan {

// Receives the progress records of a walk, from any worker thread: `items` records (files,
// application bundles, collapsed folders) of `bytes` in all, the last of them at folder / name.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void record(int64_t items, int64_t bytes, const platform::Path& folder, std::string_view name) = 0;
};

struct WalkOptions {
  int maxDepth = 4;
  // When set, every folder is put to DiskScanner's readability test through this file manager
  // before it is opened; when null, being able to open the folder is the test.
  const platform::FileManager* fileManager = nullptr;
  // Hand every listed subfolder to the pool instead of only while threads would idle (tests).
  bool handOffEverySubfolder = false;
};

struct Totals {
  int64_t bytes = 0;
  int64_t files = 0;
};

// The readability test: the path exists (links followed) and, being a folder, can be opened for
// listing, or else, being anything else, can be read.
bool isAccessibleAndReadable(const platform::Path& path, const platform::FileManager& files);

// Builds the tree of `root` (a folder that passed the readability test). Folders are listed on
// the pool; the calling thread lists the root itself and then waits, so it must not be a pool
// thread. Stops early once `cancelled` is set and returns what was built. *listedEntries, when
// given, receives the number of entries met in all the folders listed (hidden ones are skipped).
// The walk sets the pool's concurrency: one item per core while the tree is in the page cache,
// all the pool's threads once its listings are seen to wait for the disk.
// A file met at several names (hard links) weighs its size once, at the name that comes first in
// listing order (each folder's entries as listed, a subfolder's before the entries after it); its
// other names weigh nothing and still count as files. The sink hears every name's bytes;
// *repeatedBytes, when given, receives those of the names that weigh nothing.
FileItemPtr walkTree(const platform::Path& root, const WalkOptions& options, platform::WorkQueue& pool,
                     const std::atomic<bool>& cancelled, ProgressSink& sink, int64_t* listedEntries = nullptr,
                     int64_t* repeatedBytes = nullptr);

// Sum of the logical sizes and number of the regular, non-hidden files below a folder, links not
// followed, unreadable folders passed over, each file met at several names weighing once; an
// iterative walk on the calling thread.
Totals measureCollapsedFolder(const platform::Path& folder, const WalkOptions& options,
                              const std::atomic<bool>& cancelled);

}  // namespace disk_scan
