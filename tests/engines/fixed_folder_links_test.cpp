// What the cleaners list and remove in the fixed folders of the home, when a link stands in the
// way: made before the scan, or swapped in between the scan and the clean.

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "platform_substitutes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using platform::Path;
using testing_support::LogicalSizeFileManager;
using testing_support::RecordingScriptRunner;
using testing_support::ScopedHome;
using testing_support::waitUntil;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

enum class Fault {
  none,
  folderIsALink,            // before the scan
  ancestorIsALink,          // before the scan
  folderSwappedForALink,    // after the scan
  ancestorSwappedForALink,  // after the scan
  folderSwappedForAnother,  // after the scan: a real folder holding the same names
};

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::none:
      return "none";
    case Fault::folderIsALink:
      return "folder is a link";
    case Fault::ancestorIsALink:
      return "ancestor is a link";
    case Fault::folderSwappedForALink:
      return "folder swapped for a link";
    case Fault::ancestorSwappedForALink:
      return "ancestor swapped for a link";
    case Fault::folderSwappedForAnother:
      return "folder swapped for another";
  }
  return "";
}

bool beforeScan(Fault fault) { return fault == Fault::folderIsALink || fault == Fault::ancestorIsALink; }

// One fixed folder with one item in it. The item's content is `content` below `item`, itself
// below `folder` (an empty item names the folder itself); `ancestor` is a folder on the way.
struct Place {
  std::string folder;
  std::string item;
  std::string ancestor;
  std::string content = "data";

  std::string itemPath() const { return item.empty() ? folder : folder + "/" + item; }
  std::string contentPath() const { return itemPath() + "/" + content; }
};

// Lays out the places in the home, each with a twin outside its fixed folder (below "elsewhere/")
// that a link made before or after the scan points at. For the faults after the scan, swap() moves
// the real folder aside to "<name>.moved" and puts the link (or another folder) in its place.
// Places that share the folder swapped share its link.
class LinkedPlaces {
 public:
  LinkedPlaces(ScopedHome& home, std::vector<Place> places, Fault fault, int64_t size)
      : home_(home), places_(std::move(places)), fault_(fault), size_(size) {
    for (const Place& place : places_) {
      sparse("elsewhere" + below(place));
      if (!beforeScan(fault_)) sparse(place.contentPath());
    }
    if (beforeScan(fault_)) forEachSwapped([&](const std::string& swapped) { link(swapped); });
  }

  void swap() {
    if (beforeScan(fault_) || fault_ == Fault::none) return;
    forEachSwapped([&](const std::string& swapped) {
      std::filesystem::rename(home_.tree().path(swapped), home_.tree().path(swapped + ".moved"));
      if (fault_ == Fault::folderSwappedForAnother) {
        std::filesystem::copy(home_.tree().path(swapped + ".moved"), home_.tree().path(swapped),
                              std::filesystem::copy_options::recursive);
      } else {
        link(swapped);
      }
    });
  }

  // Every copy of the content still there: outside, moved aside, and (when another folder took
  // its place) in the new folder.
  void expectUntouched() const {
    for (const Place& place : places_) {
      EXPECT_TRUE(exists("elsewhere" + below(place))) << place.itemPath();
      if (fault_ == Fault::folderSwappedForALink || fault_ == Fault::ancestorSwappedForALink ||
          fault_ == Fault::folderSwappedForAnother) {
        EXPECT_TRUE(exists(swappedFolder(place) + ".moved" + below(place))) << place.itemPath();
      }
      if (fault_ == Fault::folderSwappedForAnother) {
        EXPECT_TRUE(exists(place.contentPath())) << place.itemPath();
      }
    }
  }

  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(home_.tree().path(relative)));
  }

 private:
  std::string swappedFolder(const Place& place) const {
    return fault_ == Fault::ancestorIsALink || fault_ == Fault::ancestorSwappedForALink ? place.ancestor : place.folder;
  }
  // The content's path below the folder that is swapped.
  std::string below(const Place& place) const { return place.contentPath().substr(swappedFolder(place).size()); }
  template <typename F>
  void forEachSwapped(F&& f) {
    std::set<std::string> done;
    for (const Place& place : places_) {
      if (done.insert(swappedFolder(place)).second) f(swappedFolder(place));
    }
  }
  void link(const std::string& swapped) {
    // The twin of the swapped folder: "elsewhere" holds what lies below it.
    home_.tree().symlink(home_.tree().path("elsewhere").native(), swapped);
  }
  void sparse(const std::string& relative) {
    const Path path = home_.tree().file(relative);
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size_));
  }

  ScopedHome& home_;
  std::vector<Place> places_;
  Fault fault_;
  int64_t size_;
};

constexpr Fault kFaults[] = {Fault::none,
                             Fault::folderIsALink,
                             Fault::ancestorIsALink,
                             Fault::folderSwappedForALink,
                             Fault::ancestorSwappedForALink,
                             Fault::folderSwappedForAnother};

const JunkGroup* groupOf(const JunkScanner& scanner, JunkType type) {
  for (const JunkGroup& group : scanner.junkGroups()) {
    if (group.type == type) return &group;
  }
  return nullptr;
}

void scanAndWait(JunkScanner& scanner) {
  scanner.scan();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
}

}  // namespace

TEST(FixedFolderLinks, JunkIsNeitherListedNorRemovedThroughALink) {
  struct Kind {
    const char* name;
    JunkType type;
    Place place;
  } kinds[] = {
      {"user caches", JunkType::userCaches, {"Library/Caches", "com.example.big", "Library"}},
      {"logs", JunkType::logs, {"Library/Logs", "crashes", "Library"}},
      {"developer folder", JunkType::xcode, {"Library/Developer/Xcode/DerivedData", "", "Library/Developer"}},
      {"trash files", JunkType::trash, {".local/share/Trash/files", "old", ".local/share/Trash"}},
  };
  for (const Kind& kind : kinds) {
    for (Fault fault : kFaults) {
      SCOPED_TRACE(std::string(kind.name) + ", " + faultName(fault));
      ScopedHome home;
      Environment env = Environment::withHome(home.home());
      env.places.cacheHome = home.home() / "Library/Caches";  // a cache home below a folder that can be a link
      env.fileManager = std::make_shared<LogicalSizeFileManager>();
      auto scripts = std::make_shared<RecordingScriptRunner>();
      env.scriptRunner = scripts;
      LinkedPlaces place(home, {kind.place}, fault, 11 * kMiB);

      JunkScanner scanner(env);
      scanAndWait(scanner);
      const JunkGroup* group = groupOf(scanner, kind.type);
      if (beforeScan(fault)) {
        EXPECT_EQ(group, nullptr);  // nothing behind the link is listed or sized
        EXPECT_EQ(scanner.cleanAllSelected(), 0);
        place.expectUntouched();
        continue;
      }
      ASSERT_NE(group, nullptr);
      ASSERT_EQ(group->items.size(), 1u);
      EXPECT_EQ(group->items[0].path, home.tree().path(kind.place.itemPath()));
      place.swap();
      const int64_t freed = scanner.cleanAllSelected();
      ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
      EXPECT_TRUE(scripts->scripts.empty());  // no privileged removal of a path through a link
      if (fault == Fault::none) {
        EXPECT_EQ(freed, 11 * kMiB);
        EXPECT_FALSE(place.exists(kind.place.itemPath()));
      } else {
        EXPECT_EQ(freed, 0);  // the removal failed
        place.expectUntouched();
      }
    }
  }
}

TEST(FixedFolderLinks, LeftoversAndResidueAreNeitherListedNorMovedThroughALink) {
  for (Fault fault : kFaults) {
    SCOPED_TRACE(faultName(fault));
    ScopedHome home;
    Environment env = Environment::withHome(home.home());
    env.applicationFolders = {home.home() / "Applications"};
    env.fileManager = std::make_shared<LogicalSizeFileManager>();
    auto scripts = std::make_shared<RecordingScriptRunner>();
    env.scriptRunner = scripts;
    home.tree().file("Applications/Tool.app/Contents/Info.plist",
                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                     "<string>com.example.tool</string></dict></plist>");
    LinkedPlaces places(home,
                        {{"Library/Application Support", "Tool", "Library"},
                         {"Library/Saved Application State", "gone.savedState", "Library"}},
                        fault, 512 * 1024);

    AppScanner scanner(env);
    scanner.scanApps();
    ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
    ASSERT_EQ(scanner.installedApps().size(), 1u);
    const AppInfoPtr app = scanner.installedApps()[0];
    if (beforeScan(fault)) {
      EXPECT_TRUE(app->associatedItems().empty());
      EXPECT_TRUE(scanner.orphanedLeftovers().empty());
      continue;
    }
    ASSERT_EQ(app->associatedItems().size(), 1u);
    ASSERT_EQ(scanner.orphanedLeftovers().size(), 1u);
    const AssociatedItem orphan = scanner.orphanedLeftovers()[0];
    places.swap();
    const AppScanner::UninstallResult result = scanner.uninstall(app);
    EXPECT_TRUE(result.success);
    const bool orphanMoved = scanner.trashOrphan(orphan);
    EXPECT_TRUE(scripts->scripts.empty());
    if (fault == Fault::none) {
      EXPECT_EQ(result.unmovedLeftoverCount, 0);
      EXPECT_TRUE(orphanMoved);
      EXPECT_FALSE(places.exists("Library/Application Support/Tool"));
      EXPECT_FALSE(places.exists("Library/Saved Application State/gone.savedState"));
    } else {
      EXPECT_EQ(result.unmovedLeftoverCount, 1);
      EXPECT_FALSE(orphanMoved);
      places.expectUntouched();
    }
  }
}
