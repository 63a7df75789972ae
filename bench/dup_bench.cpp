// Runs the duplicate scanner over the folders given as arguments and prints key=value lines:
// groups, files (in all groups), wasted_bytes, candidates (files digested), seconds, peak_rss_kb.
#include "engines/duplicate_scanner.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  std::vector<platform::Path> roots;
  for (int i = 1; i < argc; ++i) roots.emplace_back(argv[i]);  // bytes as given

  DuplicateScanner scanner;
  QObject::connect(&scanner, &DuplicateScanner::isScanningChanged, &app, [&] {
    if (!scanner.isScanning()) app.quit();
  });
  const auto start = std::chrono::steady_clock::now();
  QTimer::singleShot(0, &app, [&] { scanner.scan(roots); });
  app.exec();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int64_t files = 0, wasted = 0;
  for (const auto& group : scanner.duplicateGroups()) {
    files += static_cast<int64_t>(group.files().size());
    wasted += group.wastedSize();
  }
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("groups=%zu\nfiles=%lld\nwasted_bytes=%lld\ncandidates=%lld\nseconds=%.3f\npeak_rss_kb=%ld\n",
              scanner.duplicateGroups().size(), static_cast<long long>(files), static_cast<long long>(wasted),
              static_cast<long long>(scanner.lastCandidateCount()), seconds, usage.ru_maxrss);
  return 0;
}
