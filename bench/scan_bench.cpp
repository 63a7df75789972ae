// Scans PATH with the disk scanner (depth limit 4) and prints its figures, one key=value a line:
// root_bytes, file_count (the root's), nodes (in the tree), entries (met in the scan's listings,
// hidden ones aside), seconds (scan request to published root), entries_per_s (entries met per
// second), peak_rss_kb. The tree and the scanner's threads are left to the system at exit: taking
// them down is no part of a scan.
#include "engines/disk_scanner.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

int64_t countNodes(const FileItem& item) {
  int64_t n = 1;
  if (const auto& children = item.children()) {
    for (const FileItemPtr& child : *children) n += countNodes(*child);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_bench PATH [DEPTH]\n");
    return 2;
  }
  const platform::Path target(argv[1]);
  const int depth = argc > 2 ? std::atoi(argv[2]) : 4;

  DiskScanner scanner;
  std::chrono::steady_clock::time_point start;
  double seconds = 0;
  QObject::connect(&scanner, &DiskScanner::isScanningChanged, &app, [&] {
    if (scanner.isScanning()) return;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    app.quit();
  });
  start = std::chrono::steady_clock::now();
  scanner.scan(target, depth);
  if (!scanner.isScanning()) {
    std::fprintf(stderr, "%s\n", scanner.progressText().toUtf8().constData());
    return 1;
  }
  app.exec();

  const FileItemPtr root = scanner.rootItem();
  if (!root) return 1;
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("root_bytes=%lld\n", static_cast<long long>(root->size()));
  std::printf("file_count=%lld\n", static_cast<long long>(root->fileCount()));
  std::printf("nodes=%lld\n", static_cast<long long>(countNodes(*root)));
  std::printf("seconds=%.3f\n", seconds);
  const auto entries = static_cast<double>(scanner.listedCount());
  std::printf("entries=%lld\n", static_cast<long long>(scanner.listedCount()));
  std::printf("entries_per_s=%.0f\n", seconds > 0 ? entries / seconds : 0.0);
  std::printf("peak_rss_kb=%ld\n", usage.ru_maxrss);
  std::fflush(stdout);
  std::_Exit(0);
}
