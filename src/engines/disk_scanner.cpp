/*
 * Runs one folder walk at a time away from the main thread and brings its progress and result back
 * to the published properties. scan() makes a Run and queues the walk on the coordinator, which
 * waits there while the pool's threads list folders and report to Run::record(). Results travel
 * back as closures posted to the main thread, and each one first checks that its run is still the
 * current one. The properties and run_ have no lock and belong to the main thread; what crosses
 * threads during a walk is the atomics in Run.
 */
#include "engines/disk_scanner.h"
#include "engines/published.h"

#include "engines/disk_scanner_walk.h"
#include "platform/dir_listing.h"
#include "platform/formatters.h"
#include "platform/queues.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <typeinfo>

namespace {

using Clock = std::chrono::steady_clock;
// Converted to the clock's own ticks because record() compares raw tick counts. At 80 ms apart,
// progress reaches the main thread at most about 12 times a second.
constexpr auto kProgressInterval = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(80));

QString lastComponentText(const platform::Path& path) { return platform::displayName(platform::lastComponent(path)); }

}  // namespace

// One scan run: its cancellation flag and its progress counters. A run that a later request
// superseded counts and publishes nothing.
class DiskScanner::Run : public disk_scan::ProgressSink, public std::enable_shared_from_this<DiskScanner::Run> {
 public:
  // The interval counts from construction, so a walk that ends within 80 ms posts no progress,
  // only its final summary.
  explicit Run(DiskScanner* scanner) : scanner_(scanner), lastUIUpdateTime_(Clock::now().time_since_epoch().count()) {}

  // Set alone, this ends the walk early but lets its partial tree be published; `superseded` also
  // silences the counters.
  std::atomic<bool> cancelRequested{false};
  std::atomic<bool> superseded{false};

  // Called by several pool threads at once. fetch_add returns the value before the addition, so
  // the batch is added again to get the new total: 100 counted plus a batch of 24 gives 124.
  void record(int64_t items, int64_t bytes, const platform::Path& folder, std::string_view name) override {
    if (superseded.load(std::memory_order_relaxed)) return;
    const int64_t count = count_.fetch_add(items, std::memory_order_relaxed) + items;
    const int64_t total = bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    // One thread at a time posts, once per interval.
    const int64_t now = Clock::now().time_since_epoch().count();
    int64_t last = lastUIUpdateTime_.load(std::memory_order_relaxed);
    // Two threads may both find the interval over and hold the same `last`; the exchange succeeds
    // for one, and the other returns. Nothing is lost, as its items are already in the counters
    // for the next post.
    if (now - last < kProgressInterval.count() ||
        !lastUIUpdateTime_.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
      return;
    }
    // Built after the throttle, so a batch that posts nothing doesn't pay for the text.
    QString path = platform::displayPath(folder / name);
    DiskScanner* scanner = scanner_;
    // Holding the run keeps its address from being reused by a newer one, which isCurrent() relies
    // on when it compares pointers.
    std::shared_ptr<Run> self = shared_from_this();
    platform::postToMain(scanner, [scanner, self, count, total, path = std::move(path)] {
      if (!scanner->isCurrent(self)) return;
      scanner->setScannedCount(count);
      scanner->setScannedBytes(total);
      scanner->setCurrentPath(path);
      scanner->setProgressText(QStringLiteral("Scanning: ") +
                               platform::countedNoun(count, QStringLiteral("item"), QStringLiteral("items")) +
                               QStringLiteral(" (") + platform::formatFileBytes(total) + QLatin1Char(')'));
    });
  }

  // Once the walk has ended.
  void totals(int64_t* count, int64_t* bytes) const {
    *count = count_.load(std::memory_order_relaxed);
    *bytes = bytes_.load(std::memory_order_relaxed);
  }

 private:
  DiskScanner* scanner_;
  std::atomic<int64_t> count_{0};
  std::atomic<int64_t> bytes_{0};
  std::atomic<int64_t> lastUIUpdateTime_;  // Clock ticks
};

DiskScanner::DiskScanner(Environment env)
    : env_(std::move(env)),
      concurrentQueue_(std::make_unique<platform::WorkQueue>(QStringLiteral("com.quivane.scanner.concurrent"),
                                                               platform::walkThreadCount())),
      queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("com.quivane.scanner.coordinator"))) {}

DiskScanner::~DiskScanner() {
  // Must come before the queue is torn down, otherwise the destructor would wait for the whole
  // walk.
  if (run_) run_->cancelRequested = true;
  queue_.reset();            // the coordinator returns once the workers have stopped
  concurrentQueue_.reset();
}

bool DiskScanner::isPathAccessibleAndReadable(const platform::Path& path) {
  static const platform::PosixFileManager files;
  return disk_scan::isAccessibleAndReadable(path, files);
}

bool DiskScanner::isPathAccessibleAndReadable(const platform::Path& path, const platform::FileManager& files) {
  return disk_scan::isAccessibleAndReadable(path, files);
}

// The flags stop the walk and its counting, but posts already queued are dropped only because run_
// no longer matches. The closures hold their own references, so the Run outlives this reset until
// they are done.
void DiskScanner::retireRun() {
  if (!run_) return;
  run_->cancelRequested = true;
  run_->superseded = true;
  run_.reset();
}

void DiskScanner::scan(const platform::Path& requested, int maxDepth) {
  if (isScanning_) return;
  // Resolved once, as the system resolves it, so the nodes, the Trash and the removals all name
  // the same files ("link/.." is the parent of the link's target). A target that cannot be
  // resolved does not exist and fails the readability test under its own name.
  const platform::Path directory = platform::resolvedPath(requested).value_or(requested);
  // A run can still be held here: cancel() clears isScanning_ while the walk may be winding down,
  // and a finished run stays in run_.
  retireRun();
  if (!isPathAccessibleAndReadable(directory, env_.files())) {
    setIsScanning(false);
    setRootItem(nullptr);
    setScannedCount(0);
    setScannedBytes(0);
    setCurrentPath(QString());
    const QString name = lastComponentText(directory);
    setProgressText(env_.files().fileExists(directory)
                        ? QStringLiteral("Access not allowed for '%1'. Permission was denied.").arg(name)
                        : QStringLiteral("'%1' does not exist.").arg(name));
    return;
  }

  setIsScanning(true);
  // record() calls shared_from_this(), so the Run has to be owned by a shared_ptr from the start.
  auto run = std::make_shared<Run>(this);
  run_ = run;
  setScannedCount(0);
  setScannedBytes(0);
  setProgressText(QStringLiteral("Fast scanning %1...").arg(lastComponentText(directory)));
  setCurrentPath(platform::displayPath(directory));

  disk_scan::WalkOptions options;
  options.maxDepth = maxDepth;
  // The POSIX file manager's readability test is the open that the walk does anyway; any other
  // file manager is asked before each folder.
  const platform::FileManager& files = env_.files();
  // typeid looks at the dynamic type, so even a class derived from PosixFileManager is asked
  // before each folder.
  if (typeid(files) != typeid(platform::PosixFileManager)) options.fileManager = env_.fileManager.get();
  // options carries a bare pointer; this copy, captured below, keeps the file manager alive for
  // the walk.
  std::shared_ptr<platform::FileManager> keepFiles = env_.fileManager;

  platform::WorkQueue* pool = concurrentQueue_.get();
  queue_->async([this, run, directory, options, keepFiles, pool] {
    // Timed inside the closure, so waiting behind an earlier cancelled walk doesn't lower the
    // rate.
    const Clock::time_point start = Clock::now();
    int64_t listed = 0;
    int64_t repeated = 0;
    FileItemPtr root = disk_scan::walkTree(directory, options, *pool, run->cancelRequested, *run, &listed, &repeated);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    int64_t count = 0;
    int64_t bytes = 0;
    run->totals(&count, &bytes);
    // A 10 MB file with two names added 20 MB to the counter; `repeated` is then 10 MB and 10 MB
    // is published. The live figure can therefore be higher than the final one.
    bytes -= repeated;  // each file's bytes once
    const double rate = elapsed > 0 ? static_cast<double>(count) / elapsed : 0.0;
    platform::postToMain(this, [this, run, root = std::move(root), count, bytes, listed, elapsed, rate]() mutable {
      // A cancelled run passes this test, since cancel() leaves run_ in place; that is how its
      // partial tree arrives.
      if (!isCurrent(run)) return;
      // Has no change signal of its own, so it is set before the root for listeners that read
      // both.
      listedCount_ = listed;
      setRootItem(std::move(root));
      setScannedCount(count);
      setScannedBytes(bytes);
      setIsScanning(false);
      setProgressText(QStringLiteral("Scanned %1 (%2) in %3s (%4 items/s)")
                          .arg(platform::countedNoun(count, QStringLiteral("item"), QStringLiteral("items")))
                          .arg(platform::formatFileBytes(bytes))
                          .arg(QString::number(elapsed, 'f', 2))
                          .arg(QString::number(rate, 'f', 0)));
      setCurrentPath(QString());
    });
  });
}

void DiskScanner::cancel() {
  if (run_) run_->cancelRequested = true;
  std::shared_ptr<Run> run = run_;
  // A request made after this cancel supersedes it.
  platform::postToMain(this, [this, run] {
    if (!isCurrent(run)) return;
    setIsScanning(false);
    setProgressText(QStringLiteral("Scan cancelled"));
  });
}

// This and the setters below pair a field with its change signal; call them on the main thread.
void DiskScanner::setIsScanning(bool value) { publish(this, isScanning_, value, &DiskScanner::isScanningChanged); }

void DiskScanner::setProgressText(const QString& value) {
  publish(this, progressText_, value, &DiskScanner::progressTextChanged);
}

void DiskScanner::setCurrentPath(const QString& value) {
  publish(this, currentPath_, value, &DiskScanner::currentPathChanged);
}

void DiskScanner::setScannedCount(int64_t value) {
  publish(this, scannedCount_, value, &DiskScanner::scannedCountChanged);
}

void DiskScanner::setScannedBytes(int64_t value) {
  publish(this, scannedBytes_, value, &DiskScanner::scannedBytesChanged);
}

void DiskScanner::setRootItem(FileItemPtr value) {
  publish(this, rootItem_, std::move(value), &DiskScanner::rootItemChanged);
}
