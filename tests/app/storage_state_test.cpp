#include "app/storage_state.h"

#include "engines/disk_scanner.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using platform::Path;
using testing_support::childNamed;
using testing_support::ScopedHome;
using testing_support::waitUntil;

namespace {

std::string readFile(const Path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file and link below the folder, links not followed, with its bytes or target.
std::map<std::string, std::string> snapshot(const Path& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      seen[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      seen[relative] = readFile(entry.path());
  }
  return seen;
}

// Names in the home Trash's files folder.
std::vector<std::string> trashed(const Path& home) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(home / ".local/share/Trash/files", error))
    names.push_back(entry.path().filename().string());
  return names;
}

// The storage state on the real Trash of a fixture home, with Work (docs/a.bin, b.bin) scanned, and
// Precious, a folder of the same names and other bytes.
struct ScannedWork {
  ScannedWork() {
    home.tree().file("Work/docs/a.bin", "listed a");
    home.tree().file("Work/b.bin", "listed b");
    home.tree().file("Precious/docs/a.bin", "precious a");
    home.tree().file("Precious/b.bin", "precious b");
    state.scan(home.tree().path("Work"));
  }
  bool waitForTree() {
    return waitUntil([&] { return scanner.rootItem() && !scanner.isScanning(); });
  }
  // The node at a path relative to the scanned folder ("" for the folder itself).
  FileItemPtr node(const std::string& relative) const {
    FileItemPtr at = scanner.rootItem();
    std::stringstream steps(relative);
    for (std::string step; at && std::getline(steps, step, '/');) at = childNamed(at, step);
    return at;
  }

  ScopedHome home;
  Environment env = Environment::withHome(home.home());
  DiskScanner scanner{env};
  StorageState state{&scanner, env};
};

}  // namespace

TEST(StorageTrash, AListedItemGoesToTheTrash) {
  for (const char* relative : {"docs/a.bin", "b.bin", "docs"}) {
    ScannedWork w;
    ASSERT_TRUE(w.waitForTree());
    const FileItemPtr node = w.node(relative);
    ASSERT_TRUE(node) << relative;
    EXPECT_TRUE(w.state.trash(node)) << relative;
    EXPECT_FALSE(std::filesystem::exists(w.home.tree().path("Work") / relative)) << relative;
    EXPECT_EQ(trashed(w.home.home()).size(), 1u) << relative;
  }
  ScannedWork w;
  ASSERT_TRUE(w.waitForTree());
  EXPECT_TRUE(w.state.trash(w.scanner.rootItem()));  // the scanned folder itself
  EXPECT_FALSE(std::filesystem::exists(w.home.tree().path("Work")));
}

// After the scan, the scanned folder, a folder below it or the item is swapped for a link to
// Precious's counterpart or for that counterpart itself. The trash moves nothing, and what stands
// there keeps its bytes.
TEST(StorageTrash, NothingMovesAfterASwapOnTheWay) {
  const struct {
    const char* swapped;  // below the home
    const char* victim;   // Precious's counterpart
    bool asLink;
    const char* trashedNode;  // relative to the scanned folder
  } cases[] = {
      {"Work", "Precious", true, "b.bin"},
      {"Work", "Precious", true, "docs/a.bin"},
      {"Work", "Precious", false, "b.bin"},
      {"Work", "Precious", false, "docs/a.bin"},
      {"Work", "Precious", false, ""},
      {"Work/docs", "Precious/docs", true, "docs/a.bin"},
      {"Work/docs", "Precious/docs", false, "docs/a.bin"},
      {"Work/docs", "Precious/docs", false, "docs"},
      {"Work/b.bin", "Precious/b.bin", false, "b.bin"},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.swapped) + (c.asLink ? " as a link, " : " as a folder, ") + c.trashedNode;
    ScannedWork w;
    ASSERT_TRUE(w.waitForTree()) << label;
    const FileItemPtr node = w.node(c.trashedNode);
    ASSERT_TRUE(node) << label;
    const Path swapped = w.home.tree().path(c.swapped);
    const Path victim = w.home.tree().path(c.victim);
    std::filesystem::rename(swapped, Path(swapped.native() + "-old"));
    if (c.asLink)
      std::filesystem::create_symlink(victim, swapped);
    else
      std::filesystem::rename(victim, swapped);
    const auto before = snapshot(w.home.home());

    EXPECT_FALSE(w.state.trash(node)) << label;
    EXPECT_TRUE(trashed(w.home.home()).empty()) << label;
    EXPECT_EQ(snapshot(w.home.home()), before) << label;
    EXPECT_TRUE((node->parent() ? childNamed(node->parent(), node->name()) : w.scanner.rootItem()) == node) << label;
  }
}
