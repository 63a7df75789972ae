/*
 * Finds installed applications, the files belonging to them and leftovers of applications no
 * longer present, and moves them to the Trash on request. A scan starts on the object's thread,
 * runs on a serial queue and hands its finished result back to be published, so the visible lists
 * and the scanning flag change only on the object's thread. Removals post their list changes the
 * same way. A removal during a scan is also remembered, since the scan may already have listed the
 * removed item. A shared cancel flag lets destruction stop a running scan early.
 */
#include "engines/app_scanner.h"

#include "engines/removal.h"
#include "platform/bundle.h"
#include "platform/file_icon.h"
#include "platform/formatters.h"
#include "platform/running_applications.h"

#include <QThread>

#include <algorithm>
#include <utility>

namespace {

// In bytes, and the limit itself is excluded: an entry of 102400 bytes is skipped, one of 102401
// is listed.
constexpr int64_t kOrphanSizeFloor = 100 * 1024;  // reported only above this

// Lower case for matching names: Unicode rules for valid UTF-8, ASCII rules for other bytes (which
// then stay as they are).
std::string lowercased(const std::string& bytes) {
  const QString text = QString::fromUtf8(bytes);
  // Invalid bytes turn into replacement characters when decoded, so the text no longer encodes
  // back to the same bytes. That comparison tells valid UTF-8 from other names.
  if (text.toUtf8().toStdString() == bytes) return text.toLower().toStdString();
  std::string lower = bytes;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return lower;
}

// Looks for each word inside the key, not the other way round: the key "com.apple.notes" matches
// the word "apple". An empty set matches nothing, while an empty word would match every key.
bool containsAny(const std::string& key, const std::set<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& word) { return key.find(word) != std::string::npos; });
}

// A name that stays one entry of the folder it is joined to: names from outside (a bundle's
// identifier) must not reach the folder itself, its parent or anything below another entry.
bool isSingleComponent(const std::string& name) {
  // The slash test refuses names such as "../Documents", the two dot names need tests of their
  // own, and a NUL byte would cut the path short in system calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

AppScanner::AppScanner(Environment env, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("com.morvith.appscanner"))) {}

AppScanner::~AppScanner() {
  // Must be set before the queue is joined: the scan checks the flag between entries, so it gives
  // up early instead of making the destructor wait for the whole walk.
  cancelled_->store(true);
  queue_.reset();  // joins the scan in flight while this object is still whole
}

// The words are compared with lowercased names, so they must be lower case themselves. Each
// matches anywhere in a name: "mail" also keeps a folder called "Mailbox Tool" out of the
// leftovers.
const std::set<std::string>& AppScanner::systemFolderKeywords() {
  static const std::set<std::string> words = {
      "apple",    "com.apple",        "google",   "microsoft",       "adobe",
      "icloud",   "clouddocs",        "addressbook", "calendars",    "callhistorydb",
      "coredata", "fontcollections",  "accounts", "identityservices", "messages",
      "mail",     "safari",           "quick look", "spotlight",     "cloudkit",
  };
  return words;
}

void AppScanner::scanApps() {
  // isScanning_ and the signals belong to the object's thread, so a call from elsewhere is posted
  // there and starts over. This also lets the isScanning_ test below turn away a second request
  // without a lock.
  if (QThread::currentThread() != thread()) {
    platform::postToMain(this, [this] { scanApps(); });
    return;
  }
  if (isScanning_) return;
  setIsScanning(true);
  setStatusMessage(QStringLiteral("Discovering installed applications..."));
  // The task holds its own copy of the shared flag. It is read before the work, in case the task
  // waited in the queue, and again after it, because a cancelled runScan() returns a partial
  // result that must not be published.
  queue_->async([this, cancelled = cancelled_] {
    if (cancelled->load()) return;
    ScanResult result = runScan();
    if (cancelled->load()) return;
    platform::postToMain(this, [this, result = std::move(result)]() mutable { publish(std::move(result)); });
  });
}

// Runs on the queue and fills only its local result; nothing visible changes until publish(). The
// known names and identifiers collected on the way decide afterwards what counts as a leftover.
AppScanner::ScanResult AppScanner::runScan() const {
  ScanResult result;
  std::set<std::string> knownNames;
  std::set<std::string> knownBundleIDs;
  const platform::FileManager& files = env_.files();

  for (const platform::Path& root : env_.applicationFolders) {
    const auto entries = files.contentsOfDirectory(root, /*skipsHiddenFiles=*/true);
    // An applications folder that cannot be listed is passed over and the others are still
    // scanned.
    if (!entries) continue;
    for (const platform::DirectoryEntry& entry : *entries) {
      if (cancelled_->load()) return result;
      // The extension is compared without regard to case, so "Notes.APP" counts as well. The stem
      // below drops only the last extension: "Tool 2.1.app" gives "Tool 2.1".
      if (lowercased(platform::pathExtension(entry.path)) != "app") continue;
      const std::string name = platform::Path(entry.name).stem().native();
      knownNames.insert(lowercased(name));  // also when the bundle cannot be opened

      const auto bundle = platform::Bundle::open(entry.path, files);
      if (!bundle) continue;
      // A bundle without an identifier gets one made from its name: "Notes" becomes
      // "unknown.notes".
      const std::string bundleId =
          bundle->identifier() ? bundle->identifier()->toStdString() : "unknown." + lowercased(name);
      knownBundleIDs.insert(lowercased(bundleId));
      const QString version = bundle->string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0"));

      // The uninstall walks from the applications folder, as found now, to this very bundle.
      std::optional<platform::ItemTrail> trail = files.trailTo(root, entry.path);
      result.apps.push_back(AppInfo::make(name, bundleId, version, entry.path, calculateSize(entry.path),
                                          findAssociatedFiles(name, bundleId), platform::iconForFile(entry.path)));
      // An application whose trail could not be established is still listed, just without one.
      if (trail) result.apps.back()->setBundleTrail(std::move(*trail));
    }
  }
  // Largest total first; the stable sort keeps equal sizes in the order they were found.
  std::stable_sort(result.apps.begin(), result.apps.end(),
                   [](const AppInfoPtr& a, const AppInfoPtr& b) { return a->totalSize() > b->totalSize(); });
  // Must come after all the applications folders: with incomplete sets, files of an application
  // not yet seen would be reported as leftovers.
  result.orphans = scanForOrphanedResidue(knownBundleIDs, knownNames);
  return result;
}

// Builds the places under the home Library where an application of this name or identifier may
// keep files, then keeps those that exist and have a size. Nothing is searched for, so files under
// other names are not found.
std::vector<AssociatedItem> AppScanner::findAssociatedFiles(const std::string& name,
                                                            const std::string& bundleId) const {
  struct Candidate {
    platform::Path path;
    AssociatedFileType type;
  };
  const platform::Path library = env_.homeDirectory / "Library";
  std::vector<Candidate> candidates;
  auto add = [&](const char* folder, const std::string& component, const char* suffix, AssociatedFileType type) {
    // The check is on the bare component, before the suffix is added. With the identifier
    // "org.example.notes" the Preferences line gives Library/Preferences/org.example.notes.plist.
    if (isSingleComponent(component)) candidates.push_back({library / folder / (component + suffix), type});
  };
  add("Application Support", name, "", AssociatedFileType::appSupport);
  add("Application Support", bundleId, "", AssociatedFileType::appSupport);
  add("Caches", bundleId, "", AssociatedFileType::caches);
  add("Caches", name, "", AssociatedFileType::caches);
  add("Containers", bundleId, "", AssociatedFileType::container);
  add("Preferences", bundleId, ".plist", AssociatedFileType::preferences);
  add("Saved Application State", bundleId, ".savedState", AssociatedFileType::savedState);
  add("WebKit", bundleId, "", AssociatedFileType::webkit);
  add("Logs", name, "", AssociatedFileType::logs);
  add("Logs", bundleId, "", AssociatedFileType::logs);

  std::vector<AssociatedItem> items;
  std::set<std::string> seen;
  for (const Candidate& candidate : candidates) {
    if (cancelled_->load()) break;
    // When the name and the identifier are the same text, the pairs above produce the same path
    // twice; the second is dropped so its size is not counted again.
    if (!seen.insert(candidate.path.native()).second) continue;
    // Absent, or behind a link: nothing there is this application's.
    std::optional<platform::ItemTrail> trail = env_.files().trailTo(env_.homeDirectory, candidate.path);
    if (!trail) continue;
    const int64_t size = calculateSize(candidate.path);
    // A candidate with nothing in it is left out.
    if (size <= 0) continue;
    items.emplace_back(candidate.path, candidate.type, size, true);
    items.back().setTrail(std::move(*trail));
  }
  return items;
}

// Lists entries of three Library folders that match no system word and no known application.
// Matching is by substring, so it leans towards keeping: "org.example.notes.helper" is not
// reported while "org.example.notes" is installed.
std::vector<AssociatedItem> AppScanner::scanForOrphanedResidue(const std::set<std::string>& knownBundleIDs,
                                                               const std::set<std::string>& knownAppNames) const {
  const std::pair<const char*, AssociatedFileType> folders[] = {
      {"Library/Application Support", AssociatedFileType::appSupport},
      {"Library/Caches", AssociatedFileType::caches},
      {"Library/Saved Application State", AssociatedFileType::savedState},
  };
  std::vector<AssociatedItem> orphans;
  for (const auto& [relative, type] : folders) {
    // A residue folder that is a link, or lies behind one, lists nothing.
    platform::ItemTrail folderTrail;
    const auto entries = env_.files().contentsOfFixedFolder(env_.homeDirectory, env_.homeDirectory / relative,
                                                            /*skipsHiddenFiles=*/true, &folderTrail);
    if (!entries) continue;
    for (const platform::DirectoryEntry& entry : *entries) {
      if (cancelled_->load()) return orphans;
      const std::string key = lowercased(entry.name);
      if (containsAny(key, systemFolderKeywords()) || containsAny(key, knownAppNames) ||
          containsAny(key, knownBundleIDs)) {
        continue;
      }
      // Sizes are worked out only after the name tests, since measuring a folder walks its
      // contents.
      const int64_t size = calculateSize(entry.path);
      if (size <= kOrphanSizeFloor) continue;
      orphans.emplace_back(entry.path, type, size, true);
      // The trail joins the folders passed on the way with the identity the entry had when listed,
      // so a later move can refer to the entry that was seen here and not just to its path.
      orphans.back().setTrail(platform::listedTrail(folderTrail.base, folderTrail.folders, entry.identity));
    }
  }
  std::stable_sort(orphans.begin(), orphans.end(),
                   [](const AssociatedItem& a, const AssociatedItem& b) { return a.size() > b.size(); });
  return orphans;
}

void AppScanner::publish(ScanResult result) {
  // What went to the Trash while this scan ran may have been listed before it went.
  for (const platform::Path& path : std::exchange(removedDuringScan_, {})) {
    // A path that is occupied again, for example by an application put back meanwhile, stays in
    // the result. Only what is confirmed absent is dropped.
    if (env_.files().itemState(platform::ListedItem(path)) != platform::ItemState::absent) continue;
    std::erase_if(result.apps, [&](const AppInfoPtr& app) { return app->bundleURL() == path; });
    std::erase_if(result.orphans, [&](const AssociatedItem& item) { return item.url() == path; });
  }
  // Both lists are in place before the scanning flag drops, so a listener that reacts to the end
  // of the scan reads the new results. The status message comes last, as it counts them.
  installedApps_ = std::move(result.apps);
  emit installedAppsChanged();
  orphanedLeftovers_ = std::move(result.orphans);
  emit orphanedLeftoversChanged();
  setIsScanning(false);
  setStatusMessage(QStringLiteral("Found ") +
                   platform::countedNoun(static_cast<int64_t>(installedApps_.size()), QStringLiteral("application"),
                                         QStringLiteral("applications")) +
                   QStringLiteral(", ") +
                   platform::countedNoun(static_cast<int64_t>(orphanedLeftovers_.size()),
                                         QStringLiteral("leftover item"), QStringLiteral("leftover items")));
}

// Asks running copies to quit, moves the bundle, and then, if wanted, the selected associated
// files. The bundle goes first: if it cannot be moved, the method returns at once and the
// associated files stay where they are.
AppScanner::UninstallResult AppScanner::uninstall(const AppInfoPtr& app, bool deleteAssociated) {
  for (const platform::RunningApplication& running : platform::runningApplications(app->bundleIdentifier())) {
    running.terminate();
  }
  bool hidden = false;
  if (!safeMoveToTrash(app->listedBundle(), env_, &hidden)) {
    return {false,
            QStringLiteral("Could not move %1.app to Trash. Please verify permissions or administrator credentials.")
                .arg(app->displayName()),
            0};
  }
  UninstallResult result{true, std::nullopt, 0, hidden ? 1 : 0};
  if (deleteAssociated) {
    for (const AssociatedItem& item : app->associatedItems()) {
      if (!item.isSelected()) continue;
      if (!safeMoveToTrash(item.listedItem(), env_, &hidden)) {
        // A leftover that stays behind does not undo the success: with three selected and one
        // refused, the result still reports success with an unmoved count of 1.
        ++result.unmovedLeftoverCount;
      } else if (hidden) {
        ++result.hiddenTrashCount;
      }
    }
  }
  // A record of a later scan for the same bundle goes too: its bundle is in the Trash now.
  platform::postToMain(this, [this, id = app->id(), bundle = app->bundleURL()] {
    if (isScanning_) removedDuringScan_.push_back(bundle);
    std::erase_if(installedApps_,
                  [&](const AppInfoPtr& entry) { return entry->id() == id || entry->bundleURL() == bundle; });
    emit installedAppsChanged();
  });
  return result;
}

bool AppScanner::trashOrphan(const AssociatedItem& item) {
  if (!safeMoveToTrash(item.listedItem(), env_)) return false;
  platform::postToMain(this, [this, id = item.id(), url = item.url()] {
    if (isScanning_) removedDuringScan_.push_back(url);
    // The id finds the entry in the list now shown; the path noted above serves publish(), which
    // compares the results of the running scan by path. On a failed move neither list is touched.
    std::erase_if(orphanedLeftovers_, [&](const AssociatedItem& entry) { return entry.id() == id; });
    emit orphanedLeftoversChanged();
  });
  return true;
}

int64_t AppScanner::calculateSize(const platform::Path& url) const {
  // The leading :: is needed, since the plain name would find this method and not the free
  // function. The cancel flag goes along because a single large folder can take long to measure.
  return ::calculateSize(url, env_.files(), cancelled_.get());
}

bool AppScanner::safeMoveToTrash(const platform::ListedItem& item, const Environment& env, bool* toHiddenTrash) {
  return removal::uninstallerMoveToTrashTellingWhere(item, env, toHiddenTrash);
}

void AppScanner::setIsScanning(bool value) {
  // The value is stored before the signal, so a slot that reads it back gets the new one. The
  // signal is sent even when the value is unchanged.
  isScanning_ = value;
  emit isScanningChanged();
}

void AppScanner::setStatusMessage(const QString& value) {
  statusMessage_ = value;
  emit statusMessageChanged();
}
