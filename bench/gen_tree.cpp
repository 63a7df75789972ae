// Generates benchmark trees.
//   gen_tree tree ROOT FILES FOLDERS TOP [SHARE [DEPTH]]
//     FILES files in FOLDERS folders below TOP top-level folders; SHARE (0..1, default even) of the
//     files and folders go to the first top-level folder. Folders form a random tree under each top-level
//     folder, at most DEPTH levels below the root (default 5); files are sparse, with logical sizes from 0 bytes to about 1 MB.
//   gen_tree dups ROOT FILES
//     FILES files of 1 to 4 MiB with real contents in a few folders; about a third are copies.
// The same arguments give the same tree.
#include "bench_random.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Random : BenchRandom {
  explicit Random(uint64_t seed) : BenchRandom(seed * 0x9E3779B97F4A7C15ull + 1) {}
};

int deepestLevel = 5;  // the root's subfolders are level 1

const char* const kExtensions[] = {".txt", ".jpg", ".mp4", ".c", ".json", ".pdf", ".zip", ".dat", ".png", ".mp3", ""};

void makeFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && ::access(path.substr(0, slash).c_str(), F_OK) != 0) {
    makeFolder(path.substr(0, slash));
  }
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

void makeSparseFile(const std::string& path, int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, size) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// One top-level folder with its random folder tree and files.
void makeTop(const std::string& top, int64_t folders, int64_t files, uint64_t seed) {
  Random random(seed);
  std::vector<std::string> paths{top};
  std::vector<size_t> open{0};  // folders that may take subfolders
  std::vector<int> levels{1};
  makeFolder(top);
  for (int64_t i = 1; i < folders; ++i) {
    // A random earlier folder above the deepest level: most folders end up in the two deepest
    // levels, so with the default depth the scanner both builds nodes and measures collapsed folders.
    const size_t parent = open[random.below(open.size())];
    char name[32];
    std::snprintf(name, sizeof name, "/d%06lld", static_cast<long long>(i));
    paths.push_back(paths[parent] + name);
    levels.push_back(levels[parent] + 1);
    if (levels.back() < deepestLevel) open.push_back(paths.size() - 1);
    makeFolder(paths.back());
  }
  for (int64_t i = 0; i < files; ++i) {
    const std::string& folder = paths[random.below(paths.size())];
    const int bits = static_cast<int>(random.below(21));
    const int64_t size = bits == 0 ? 0 : static_cast<int64_t>((1ull << (bits - 1)) + random.below(1ull << (bits - 1)));
    char name[48];
    std::snprintf(name, sizeof name, "/f%07lld%s", static_cast<long long>(i),
                  kExtensions[random.below(sizeof kExtensions / sizeof *kExtensions)]);
    makeSparseFile(folder + name, size);
  }
}

int makeTree(const std::string& root, int64_t files, int64_t folders, int tops, double share) {
  makeFolder(root);
  std::vector<std::thread> threads;
  for (int t = 0; t < tops; ++t) {
    double part = 1.0 / tops;
    if (share > 0) part = t == 0 ? share : (1.0 - share) / (tops - 1);
    const int64_t topFolders = std::max<int64_t>(1, static_cast<int64_t>(folders * part));
    const int64_t topFiles = static_cast<int64_t>(files * part);
    char name[32];
    std::snprintf(name, sizeof name, "/top%02d", t);
    threads.emplace_back(makeTop, root + name, topFolders, topFiles, static_cast<uint64_t>(t + 1));
  }
  for (std::thread& t : threads) t.join();
  return 0;
}

int makeDuplicates(const std::string& root, int files) {
  makeFolder(root);
  Random random(42);
  struct Original {
    int64_t size;
    uint64_t seed;
  };
  std::vector<Original> originals;
  std::vector<char> buffer;
  for (int i = 0; i < files; ++i) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "/set%d", i % 5);
    makeFolder(root + folder);
    Original content;
    if (!originals.empty() && random.below(3) == 0) {
      content = originals[random.below(originals.size())];
    } else {
      content = {static_cast<int64_t>((1 << 20) + random.below(3 << 20)), random.next()};
      originals.push_back(content);
    }
    buffer.resize(static_cast<size_t>(content.size));
    Random fill(content.seed);
    for (size_t k = 0; k + 8 <= buffer.size(); k += 8) {
      const uint64_t word = fill.next();
      std::copy(reinterpret_cast<const char*>(&word), reinterpret_cast<const char*>(&word) + 8, buffer.data() + k);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/file%05d.bin", i);
    const std::string path = root + folder + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()) {
      std::perror(path.c_str());
      return 1;
    }
    std::fclose(out);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tree" && argc >= 6) {
    if (argc > 7) deepestLevel = std::max(1, std::atoi(argv[7]));
    return makeTree(argv[2], std::atoll(argv[3]), std::atoll(argv[4]), std::atoi(argv[5]),
                    argc > 6 ? std::atof(argv[6]) : 0.0);
  }
  if (mode == "dups" && argc >= 4) return makeDuplicates(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: gen_tree tree ROOT FILES FOLDERS TOP [SHARE [DEPTH]] | gen_tree dups ROOT FILES\n");
  return 2;
}
