#include "app/storage_state.h"

#include "app/tree_edit.h"
#include "engines/disk_scanner.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The node as the scan listed it: walked to from the scanned folder without following a link, the
// scanned folder and every folder on the way, and the node itself, each the one the scan met.
// nullopt when the scan recorded no identity for one of them.
std::optional<platform::ListedItem> listedItem(const FileItemPtr& item, const FileItemPtr& root) {
  const std::optional<platform::FileIdentity> identity = item->identity();
  if (!identity) return std::nullopt;
  if (item == root) return platform::ListedItem(item->url(), platform::listedTrail({}, {}, identity));
  std::vector<platform::FileIdentity> folders;
  for (FileItemPtr folder = item->parent(); folder; folder = folder->parent()) {
    const std::optional<platform::FileIdentity> folderIdentity = folder->identity();
    if (!folderIdentity) return std::nullopt;
    folders.push_back(*folderIdentity);
  }
  std::reverse(folders.begin(), folders.end());
  return platform::ListedItem(item->url(), platform::listedTrail(root->url(), folders, identity));
}

}  // namespace

StorageState::StorageState(DiskScanner* diskScanner, Environment environment, QObject* parent)
    : QObject(parent),
      diskScanner_(diskScanner),
      environment_(std::move(environment)),
      targetFolder_(environment_.homeDirectory),
      selection_(new ItemSelection(this)) {
  connect(diskScanner_, &DiskScanner::rootItemChanged, this, &StorageState::rootItemChanged);
}

void StorageState::rootItemChanged() {
  const FileItemPtr root = diskScanner_->rootItem();
  if (root == lastRoot_) return;
  lastRoot_ = root;
  // What went to the Trash while this tree was walked may have been listed before it went.
  for (const platform::Path& path : std::exchange(trashedDuringScan_, {})) {
    const FileItemPtr node = tree_edit::nodeAtPath(root, path);
    // Nothing at the path, not even a dangling link.
    if (node && node != root && !environment_.files().attributesOfItem(path)) tree_edit::detachFromTree(node);
  }
  // The selection moves to the node at its path in the new tree, or goes.
  if (const FileItemPtr selected = selection_->selected())
    selection_->setSelected(tree_edit::nodeAtPath(root, selected->url()));
  setViewedItem(root);
}

void StorageState::setViewedItem(FileItemPtr item) {
  if (item && !tree_edit::isInTree(item, diskScanner_->rootItem())) return;  // a node of a tree gone
  viewedItem_ = std::move(item);
  emit viewedItemChanged();
}

void StorageState::setVisualizerMode(StorageVisualizerMode mode) {
  if (mode == visualizerMode_) return;
  visualizerMode_ = mode;
  emit visualizerModeChanged();
}

void StorageState::scan(const platform::Path& folder) {
  targetFolder_ = folder;
  emit targetFolderChanged();
  diskScanner_->scan(folder, 4);
}

void StorageState::rescan() { diskScanner_->scan(targetFolder_, 4); }

bool StorageState::trash(const FileItemPtr& item) {
  // A node of a tree no longer shown (a menu opened before a rescan) is not the file it was.
  if (!item || !tree_edit::isInTree(item, diskScanner_->rootItem())) return false;
  const std::optional<platform::ListedItem> listed = listedItem(item, diskScanner_->rootItem());
  if (!listed || !environment_.trash->trashItem(*listed)) return false;
  const platform::Path& url = listed->path;
  if (diskScanner_->isScanning()) trashedDuringScan_.push_back(url);
  tree_edit::detachFromTree(item);
  if (isSameOrDescendant(selection_->selected(), item)) selection_->clear();
  const FileItemPtr viewed = tree_edit::viewedFolderAfterTrash(viewedItem_, item, diskScanner_->rootItem());
  if (viewed != viewedItem_)
    setViewedItem(viewed);
  else
    emit treeEdited();
  return true;
}

std::vector<CloudItem> StorageState::cloudStorageItems() const {
  return ::cloudStorageItems(environment_.homeDirectory, environment_.files());
}
