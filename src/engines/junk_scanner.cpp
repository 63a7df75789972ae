/*
 * Finds folders and files that can be cleared away, sizes them and removes the ones selected. A
 * scan collects its groups on the serial queue and hands them to the main thread, where finishScan
 * publishes them, so junkGroups_ and the state flags change on that thread. A clean works on a
 * copy of the groups, removes on the calling thread and then asks for a new scan. On the main
 * thread a clean claims isCleaning_ for itself; elsewhere it neither takes nor releases the claim.
 * stopped_ is the one signal that crosses threads to end a pass early.
 */
#include "engines/junk_scanner.h"
#include "engines/published.h"

#include "engines/disk_scanner.h"
#include "engines/removal.h"
#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "platform/queues.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

// The scans keep only sizes above these limits: an Xcode folder of exactly 1,048,576 bytes is left
// out, one byte more is listed.
constexpr int64_t kOneMiB = 1024 * 1024;
constexpr int64_t kTenMiB = 10 * kOneMiB;
constexpr size_t kUserCacheCap = 20;

// The type selects the scan method in scan(), and the two texts go to the group unchanged.
// JunkType::orphaned has no row, so a scan never produces such a group.
struct GroupRow {
  JunkType type;
  const char* title;
  const char* description;
};

// The groups in the order a scan lists them.
constexpr GroupRow kGroupRows[] = {
    {JunkType::xcode, "Xcode & Developer Caches",
     "DerivedData, iOS device support logs, and build artifacts that can be safely rebuilt."},
    {JunkType::nodeModules, "Node Modules Packages",
     "Duplicate or unused node_modules directories found across your workspace."},
    {JunkType::userCaches, "User Application Caches", "Temporary internet and app caches stored in ~/.cache."},
    {JunkType::logs, "App & Crash Logs", "Diagnostic reports, crash dumps, and historical application logs."},
    {JunkType::trash, "Trash", "Items currently sitting in your Trash waiting to be permanently removed."},
};

// Where node_modules folders are looked for: the standard Desktop and Documents folders, then the
// home's developer folders; each folder once.
std::vector<platform::Path> projectRoots(const Environment& env) {
  std::vector<platform::Path> roots =
      env.places.folderList({platform::StandardFolder::desktop, platform::StandardFolder::documents});
  // A standard folder may be set to one of these: with Documents at home/Projects, that path is
  // already in the list and is not walked a second time, which would list its packages twice.
  for (const char* name : {"Developer", "Projects", "Workspace"}) {
    const platform::Path root = env.homeDirectory / name;
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  }
  return roots;
}

// Without an application object there is no main thread to compare with, so any caller counts as
// being on it and takes the direct path.
bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Stable: equal sizes keep their listing order.
void sortLargestFirst(std::vector<JunkItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const JunkItem& a, const JunkItem& b) { return a.size > b.size; });
}

// The trail travels with the path from listing to removal, so that the removal can address the
// very entry the scan saw and not just whatever has that name.
struct ListedChild {
  std::string name;
  platform::Path path;
  platform::ItemTrail trail;
};

// The entries of a fixed folder of the home, reached without following a link: a folder that is
// one, or lies behind one, lists nothing.
std::vector<ListedChild> listChildren(const Environment& env, const platform::Path& folder, bool skipsHiddenFiles) {
  platform::ItemTrail folderTrail;
  const auto entries = env.files().contentsOfFixedFolder(removal::trailBase(folder, env.homeDirectory), folder,
                                                         skipsHiddenFiles, &folderTrail);
  std::vector<ListedChild> children;
  // A folder that cannot be listed gives the same empty result as an empty one, so the scans need
  // no error case for an absent folder.
  if (!entries) return children;
  for (const platform::DirectoryEntry& entry : *entries) {
    children.push_back(
        {entry.name, entry.path, platform::listedTrail(folderTrail.base, folderTrail.folders, entry.identity)});
  }
  return children;
}

std::set<JunkType> everyType() {
  const auto& cases = junk_type::allCases();
  return {cases.begin(), cases.end()};
}

}  // namespace

// Paths are relative to the home folder. The list is built on the first call and lives until the
// program ends, so the reference stays valid; its order is the order of the items in the Xcode
// group.
const std::vector<JunkScanner::DeveloperCacheLocation>& JunkScanner::developerCacheLocations() {
  static const std::vector<DeveloperCacheLocation> rows = {
      {"Xcode DerivedData", "Library/Developer/Xcode/DerivedData", "Intermediate build files and index caches"},
      {"Xcode Archives", "Library/Developer/Xcode/Archives", "Old build archives and dSYMs"},
      {"iOS DeviceSupport", "Library/Developer/Xcode/iOS DeviceSupport", "Symbols from previously connected devices"},
      {"Simulator Caches", "Library/Developer/CoreSimulator/Caches", "Temporary cache files from simulator runs"},
      {"CocoaPods Cache", "Library/Caches/CocoaPods", "Downloaded pod repo caches"},
      {"Gradle Caches", ".gradle/caches", "Android and Kotlin Gradle dependency caches"},
  };
  return rows;
}

JunkScanner::JunkScanner(Environment env)
    : env_(std::move(env)), queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("com.quivane.junkscanner"))) {}

JunkScanner::~JunkScanner() {
  // Set before the queue is joined: the loops test it between items and leave early, whereas
  // joining first would wait for the whole scan.
  stopped_ = true;
  queue_.reset();  // joins the pass in flight while this object is still whole
}

void JunkScanner::setJunkGroups(std::vector<JunkGroup> groups) {
  junkGroups_ = std::move(groups);
  emit junkGroupsChanged();
}

void JunkScanner::setIsScanning(bool value) { publish(this, isScanning_, value, &JunkScanner::isScanningChanged); }

void JunkScanner::setStatusMessage(const QString& value) {
  publish(this, statusMessage_, value, &JunkScanner::statusMessageChanged);
}

void JunkScanner::setIsCleaning(bool value) { publish(this, isCleaning_, value, &JunkScanner::isCleaningChanged); }

void JunkScanner::scan() {
  // Off the main thread the call only posts itself there. isScanning_ is thus tested and set on
  // one thread, and two quick requests need no lock: the second finds the flag set and is dropped.
  if (!onMainThread()) {
    platform::postToMain(this, [this] { scan(); });
    return;
  }
  if (isScanning_) return;
  setIsScanning(true);
  setStatusMessage(QStringLiteral("Scanning for developer caches, logs & junk..."));

  queue_->async([this] {
    std::vector<JunkGroup> groups;
    for (const GroupRow& row : kGroupRows) {
      // The destructor sets the flag, so the groups gathered so far are dropped and nothing is
      // published.
      if (stopped_) return;
      std::vector<JunkItem> items;
      switch (row.type) {
        case JunkType::xcode: items = scanXcodeJunk(); break;
        case JunkType::nodeModules: items = scanNodeModules(); break;
        case JunkType::userCaches: items = scanUserCaches(); break;
        case JunkType::logs: items = scanLogs(); break;
        case JunkType::trash: items = scanTrash(); break;
        case JunkType::orphaned: break;
      }
      if (!items.empty()) {
        groups.emplace_back(row.type, QString::fromUtf8(row.title), QString::fromUtf8(row.description),
                            std::move(items));
      }
    }
    if (stopped_) return;
    platform::postToMain(this, [this, groups = std::move(groups)]() mutable { finishScan(std::move(groups)); });
  });
}

void JunkScanner::finishScan(std::vector<JunkGroup> groups) {
  // The groups are replaced before the flag is cleared, so whoever reacts to the end of scanning
  // already reads the new list. The total is then summed from junkGroups_ because the argument has
  // been moved from.
  setJunkGroups(std::move(groups));
  setIsScanning(false);
  int64_t total = 0;
  for (const JunkGroup& group : junkGroups_) total += group.totalSize();
  setStatusMessage(QStringLiteral("Found ") + platform::formatFileBytes(total) + QStringLiteral(" of cleanable space"));
}

std::vector<JunkItem> JunkScanner::scanXcodeJunk() const {
  std::vector<JunkItem> items;
  for (const DeveloperCacheLocation& row : developerCacheLocations()) {
    if (stopped_) break;
    const platform::Path path = env_.homeDirectory / row.relativePath;
    // Asked before the size is measured, so an absent folder costs no walk.
    std::optional<platform::ItemTrail> trail = env_.files().trailTo(env_.homeDirectory, path);
    if (!trail) continue;  // absent, or behind a link
    const int64_t size = calculateSize(path);
    if (size <= kOneMiB) continue;
    items.emplace_back(row.title, path, size, row.detail);
    items.back().trail = std::move(*trail);
  }
  return items;
}

std::vector<JunkItem> JunkScanner::scanNodeModules() const {
  std::vector<JunkItem> items;
  platform::EnumerationOptions options;
  options.skipsHiddenFiles = true;
  for (const platform::Path& rootPath : projectRoots(env_)) {
    if (!env_.files().fileExists(rootPath) || !DiskScanner::isPathAccessibleAndReadable(rootPath, env_.files())) {
      continue;
    }
    auto walker = env_.files().enumerator(rootPath, options);
    if (!walker) continue;
    while (const platform::EnumeratedEntry* entry = walker->next()) {
      if (stopped_) return items;
      if (entry->name != "node_modules") continue;
      walker->skipDescendants();  // nested node_modules are part of this one
      const platform::Path path = entry->path;
      const int64_t size = calculateSize(path);
      // The walker has already been told not to enter this folder, so one that is too small also
      // hides the packages nested in it.
      if (size <= kTenMiB) continue;
      // The trail starts at the walked root and not at the home, since a standard folder may be
      // set to a place outside the home.
      std::optional<platform::ItemTrail> trail = env_.files().trailTo(rootPath, path);
      if (!trail) continue;
      // The project is named after the parent folder: Projects/shop/node_modules is listed as
      // "shop/node_modules".
      const QString project = platform::displayName(platform::lastComponent(path.parent_path()));
      items.emplace_back(project + QStringLiteral("/node_modules"), path, size, QStringLiteral("Project dependencies"),
                         false);
      items.back().trail = std::move(*trail);
    }
  }
  return items;
}

std::vector<JunkItem> JunkScanner::scanUserCaches() const {
  std::vector<JunkItem> items;
  for (const auto& child : listChildren(env_, env_.places.cacheHome, true)) {
    if (stopped_) break;
    const int64_t size = calculateSize(child.path);
    if (size <= kTenMiB) continue;
    // A cache the user cannot write to is still listed, with a text and a flag that tell it apart.
    const bool writable = env_.files().isWritable(child.path);
    items.emplace_back(platform::displayName(child.name), child.path, size,
                       writable ? QStringLiteral("Application cache data")
                                : QStringLiteral("Root-owned cache (requires admin permissions)"),
                       true, !writable);
    items.back().trail = child.trail;
  }
  // Sorting has to come before the cap: of 27 caches above the limit the 7 smallest are dropped,
  // while capping first would drop whichever happened to be listed last.
  sortLargestFirst(items);
  if (items.size() > kUserCacheCap) items.erase(items.begin() + kUserCacheCap, items.end());
  return items;
}

std::vector<JunkItem> JunkScanner::scanLogs() const {
  std::vector<JunkItem> items;
  for (const auto& child : listChildren(env_, env_.homeDirectory / "Library/Logs", true)) {
    if (stopped_) break;
    const int64_t size = calculateSize(child.path);
    if (size > kOneMiB) {
      items.emplace_back(platform::displayName(child.name), child.path, size,
                         QStringLiteral("Log files and crash traces"));
      items.back().trail = child.trail;
    }
  }
  sortLargestFirst(items);
  return items;
}

std::vector<JunkItem> JunkScanner::scanTrash() const {
  std::vector<JunkItem> items;
  // The Trash the system's moves fill: the freedesktop home Trash, every entry of its files folder.
  for (const auto& child : listChildren(env_, env_.homeTrash / "files", false)) {
    if (stopped_) break;
    items.emplace_back(platform::displayName(child.name), child.path, calculateSize(child.path),
                       QStringLiteral("Deleted item in Trash"));
    items.back().trail = child.trail;
  }
  sortLargestFirst(items);
  return items;
}

int64_t JunkScanner::calculateSize(const platform::Path& url) const {
  // The leading :: is needed because the member of the same name hides the free function. Passing
  // stopped_ lets the destructor's request reach a measurement already under way.
  return ::calculateSize(url, env_.files(), &stopped_);
}

void JunkScanner::toggleItemSelection(const QUuid& groupId, const QUuid& itemId) {
  auto group = std::find_if(junkGroups_.begin(), junkGroups_.end(), [&](const JunkGroup& g) { return g.id == groupId; });
  // An id that is not in the current list, such as one from a list since replaced, changes nothing
  // and sends no notice.
  if (group == junkGroups_.end()) return;
  auto item = std::find_if(group->items.begin(), group->items.end(), [&](const JunkItem& i) { return i.id == itemId; });
  if (item == group->items.end()) return;
  item->isSelected = !item->isSelected;
  emit junkGroupsChanged();
}

void JunkScanner::toggleGroupSelection(const QUuid& groupId) {
  auto group = std::find_if(junkGroups_.begin(), junkGroups_.end(), [&](const JunkGroup& g) { return g.id == groupId; });
  if (group == junkGroups_.end()) return;
  // Decided once, before the loop changes the answer. A partly selected group becomes fully
  // selected: 2 of 3 items turn into 3, and the next call clears all 3.
  const bool newValue = !group->allSelected();
  for (JunkItem& item : group->items) item.isSelected = newValue;
  emit junkGroupsChanged();
}

// The test and the set are two plain steps, so this belongs on the main thread. A caller that gets
// true must call endClean, or every later claim is refused.
bool JunkScanner::beginClean() {
  if (isCleaning_) return false;
  setIsCleaning(true);
  return true;
}

void JunkScanner::endClean() { setIsCleaning(false); }

// Works on the group as passed, so the selection in that copy counts and not the one in
// junkGroups_. Returns 0 without removing anything when another clean holds the claim.
int64_t JunkScanner::clean(const JunkGroup& group) {
  const bool ownClaim = onMainThread();
  if (ownClaim && !beginClean()) return 0;
  const int64_t freed = sized_path::distinctBytes(removeSelectedItems({group}, {group.type}, nullptr));
  if (ownClaim) endClean();
  scan();  // submitted to the main queue when off the main thread
  return freed;
}

int64_t JunkScanner::cleanAllSelected(int* removedForGood) {
  return cleanSelected(everyType(), nullptr, removedForGood);
}

int64_t JunkScanner::cleanSelected(const std::set<JunkType>& types, std::vector<SizedPath>* removed,
                                   int* removedForGood) {
  // Reset before the claim is tried, so the caller reads 0 and not an old count when the clean is
  // refused.
  if (removedForGood) *removedForGood = 0;
  std::vector<JunkGroup> groups;
  const bool ownClaim = onMainThread();
  if (ownClaim) {
    if (!beginClean()) return 0;
    groups = junkGroups_;
  } else {
    // Waits until the main thread has made the copy, which is why capturing a local by reference
    // works. The main thread must not be waiting for this thread meanwhile, or neither would go
    // on.
    QMetaObject::invokeMethod(this, [this, &groups] { groups = junkGroups_; }, Qt::BlockingQueuedConnection);
  }
  std::vector<SizedPath> gone = removeSelectedItems(groups, types, removedForGood);
  if (ownClaim) endClean();
  scan();  // submitted to the main queue when off the main thread
  const int64_t freed = sized_path::distinctBytes(gone);
  // Appends, so one vector can collect the removals of several calls.
  if (removed) removed->insert(removed->end(), gone.begin(), gone.end());
  return freed;
}

std::vector<SizedPath> JunkScanner::removeSelectedItems(const std::vector<JunkGroup>& groups,
                                                        const std::set<JunkType>& types, int* removedForGood) const {
  std::vector<SizedPath> removed;
  for (const JunkGroup& group : groups) {
    if (!types.contains(group.type)) continue;
    const bool isTrashGroup = group.type == JunkType::trash;
    for (const JunkItem& item : group.items) {
      if (!item.isSelected) continue;
      // Only a removal that takes something away frees bytes: a path listed twice, or lying below
      // one removed earlier, is gone by its turn, and so is one that vanished before the clean.
      const platform::ListedItem listed(item.path, item.trail);
      if (env_.files().itemState(listed) != platform::ItemState::present) continue;
      bool forGood = false;
      if (!deleteItemSafely(listed, isTrashGroup, env_, &forGood)) continue;
      // Records the size measured by the scan; nothing is measured again at removal.
      removed.push_back({item.path, item.size});
      // Items of the Trash group are meant to go for good and are not counted. The count covers
      // those that were expected to end up in the Trash.
      if (forGood && !isTrashGroup && removedForGood) ++*removedForGood;
      if (isTrashGroup) removeTrashInfo(item.path);
    }
  }
  return removed;
}

void JunkScanner::removeTrashInfo(const platform::Path& item) const {
  // An item gone from the Trash's files folder takes its info entry along, so none is left orphaned.
  const platform::Path files = env_.homeTrash / "files";
  // Only a direct child of the files folder has an info entry under its own name: files/report.pdf
  // belongs to info/report.pdf.trashinfo.
  if (item.parent_path() != files) return;
  const platform::Path info = env_.homeTrash / "info" / (platform::lastComponent(item) + ".trashinfo");
  // The scan did not list the info entry, so there is no identity to pass along; the trail gives
  // only the Trash folder as its base.
  const platform::ListedItem listed(info, platform::ItemTrail{env_.homeTrash, {}, std::nullopt});
  if (env_.files().itemState(listed) == platform::ItemState::present) env_.files().removeItem(listed);
}

bool JunkScanner::deleteItemSafely(const platform::ListedItem& item, bool isTrashGroup, const Environment& env,
                                   bool* removedForGood) {
  return removal::deleteItemSafely(item, isTrashGroup, env, removedForGood);
}

// Zero or less gives an empty text, so a caller can pass the count from cleanSelected without
// testing it first.
QString JunkScanner::removedForGoodText(int count) {
  if (count <= 0) return {};
  if (count == 1) return QStringLiteral("1 item could not be moved to the Trash and was removed for good.");
  return QString::number(count) + QStringLiteral(" items could not be moved to the Trash and were removed for good.");
}
