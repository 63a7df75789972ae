#pragma once

// A fixture home with junk in every category and the engines of the Smart Care and junk pages
// over it.
#include "engines/app_scanner.h"
#include "engines/environment.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "test_support.h"
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace care_testing {

constexpr int64_t kMiB = 1024 * 1024;

// Reports chosen paths as not writable, and denies every removal and move of others, as for a
// root-owned item whose administrator step is declined (root writes everywhere, so the refusals
// are simulated).
class LockingFileManager : public platform::PosixFileManager {
 public:
  std::set<platform::Path> locked;
  std::set<platform::Path> fixed;
  bool isWritable(const platform::Path& path) const override {
    return !locked.contains(path) && PosixFileManager::isWritable(path);
  }
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed = nullptr) const override {
    if (fixed.contains(from.path)) return platform::ActResult::denied;
    return PosixFileManager::moveItem(from, into, placed);
  }
  platform::ActResult removeItem(const platform::ListedItem& item) const override {
    if (fixed.contains(item.path)) return platform::ActResult::denied;
    return PosixFileManager::removeItem(item);
  }
};

// Writes a freedesktop Trash entry: the file under files/ and its info entry.
inline platform::Path trashEntry(testing_support::FixtureTree& tree, const std::string& trashRelative,
                                 const std::string& name, int64_t size) {
  const platform::Path file = tree.fileOfSize(trashRelative + "/files/" + name, size);
  tree.file(trashRelative + "/info/" + name + ".trashinfo", QByteArray("[Trash Info]\nPath=/tmp/") +
                                                                QByteArray::fromStdString(name) +
                                                                "\nDeletionDate=2026-12-01T10:00:00\n");
  return file;
}

// Junk in every category: developer caches, node_modules in a project, user caches, logs, the home
// Trash and the residue of a removed application.
// The cache home is home/.cache unless another folder of the tree is named.
struct CareHome {
  explicit CareHome(const std::string& cacheHome = "home/.cache") {
    tree.fileOfSize("home/Library/Developer/Xcode/DerivedData/App-abc/Build/blob.o", 2 * kMiB);
    tree.fileOfSize("home/Projects/site/node_modules/pkg/blob.js", 11 * kMiB);
    tree.fileOfSize("home/.cache/bigcache/data", 11 * kMiB);  // the cache home: no orphan
    tree.fileOfSize("home/Library/Logs/app.log", 2 * kMiB);
    tree.fileOfSize("home/Library/Logs/other.log", 3 * kMiB);
    trashEntry(tree, "home/.local/share/Trash", "old.bin", 4000);
    tree.fileOfSize("home/Library/Application Support/DeadApp/data", 200'000);
    tree.folder("home/Applications");
    tree.folder("bin");

    env = Environment::withHome(tree.path("home"));
    env.places.cacheHome = tree.path(cacheHome);
    env.fileManager = files;
    env.applicationFolders = {tree.path("home/Applications")};
    env.trash = trash;
    junk = std::make_unique<JunkScanner>(env);
    apps = std::make_unique<AppScanner>(env);
    monitor = std::make_unique<SystemMonitor>(env);
    engine = std::make_unique<SmartCleanEngine>(junk.get(), apps.get(), monitor.get(), env);
    engine->setTimings(20, 10);
  }
  ~CareHome() {
    engine.reset();
    monitor.reset();
    apps.reset();
    junk.reset();
  }

  bool exists(const std::string& relative) const { return std::filesystem::exists(tree.path("home/" + relative)); }
  platform::Path path(const std::string& relative) const { return tree.path("home/" + relative); }

  void smartScanAndWait() {
    engine->runSmartScan();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !engine->isScanning(); }));
  }
  void junkScanAndWait() {
    junk->scan();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !junk->isScanning(); }));
  }
  const JunkGroup* group(JunkType type) const {
    for (const JunkGroup& g : junk->junkGroups())
      if (g.type == type) return &g;
    return nullptr;
  }

  testing_support::FixtureTree tree;
  std::shared_ptr<LockingFileManager> files = std::make_shared<LockingFileManager>();
  std::shared_ptr<testing_support::FolderTrash> trash =
      std::make_shared<testing_support::FolderTrash>(tree.path("bin"));
  Environment env;
  ThemeManager theme;
  std::unique_ptr<JunkScanner> junk;
  std::unique_ptr<AppScanner> apps;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<SmartCleanEngine> engine;
};

inline void click(QWidget* widget, QPoint at = {}) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

}  // namespace care_testing
