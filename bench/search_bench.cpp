// Runs the large-file search over PATH as the search page does (the home folder or "/" give the
// home roots, any other folder is walked whole) and prints its figures, one key=value a line:
// results, seconds (request to delivery on the main thread), peak_rss_kb.
//   search_bench PATH [--list FILE]   FILE receives the path of every find, one a line.
#include "engines/large_file_search.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

class Receiver : public QObject {
 public:
  void publish(std::vector<SearchResultItem> found) {
    results = std::move(found);
    QCoreApplication::quit();
  }
  std::vector<SearchResultItem> results;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_bench PATH [--list FILE]\n");
    return 2;
  }
  const platform::Path target(argv[1]);
  const char* listFile = argc > 3 && std::strcmp(argv[2], "--list") == 0 ? argv[3] : nullptr;

  auto files = std::make_shared<platform::PosixFileManager>();
  platform::WorkQueue& pool = large_file_search::sharedPool();  // lives as long as the process, as in the app
  Receiver receiver;
  const auto start = std::chrono::steady_clock::now();
  large_file_search::startDelivering(
      pool,
      large_file_search::searchRoots(target, files->homeDirectoryForCurrentUser(), platform::UserPlaces::current()),
      files, &receiver, &Receiver::publish);
  app.exec();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("results=%zu\n", receiver.results.size());
  std::printf("seconds=%.3f\n", seconds);
  std::printf("peak_rss_kb=%ld\n", usage.ru_maxrss);
  if (listFile) {
    FILE* out = std::fopen(listFile, "w");
    if (!out) {
      std::perror(listFile);
      return 1;
    }
    for (const SearchResultItem& item : receiver.results) std::fprintf(out, "%s\n", item.url().c_str());
    std::fclose(out);
  }
  return 0;
}
