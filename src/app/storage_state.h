#pragma once

#include "app/cloud_storage.h"
#include "app/navigation.h"
#include "engines/environment.h"
#include "model/file_item.h"
#include "model/item_selection.h"

#include <QObject>

class DiskScanner;

// What the storage section and the toolbar share: the scan target, the folder being viewed, the
// visualiser mode and the selection, with the scan, rescan and trash operations. Follows the disk
// scanner: a new root becomes the viewed folder, and the selection moves to the node at its path
// in the new tree or is cleared, so it only ever holds a node of the current tree.
class StorageState : public QObject {
  Q_OBJECT
 public:
  // The scanner and the environment's services must outlive the state.
  StorageState(DiskScanner* diskScanner, Environment environment, QObject* parent = nullptr);

  DiskScanner* diskScanner() const { return diskScanner_; }
  const Environment& environment() const { return environment_; }

  const platform::Path& targetFolder() const { return targetFolder_; }
  const FileItemPtr& viewedItem() const { return viewedItem_; }
  // A node outside the current tree is refused.
  void setViewedItem(FileItemPtr item);
  StorageVisualizerMode visualizerMode() const { return visualizerMode_; }
  void setVisualizerMode(StorageVisualizerMode mode);
  ItemSelection* selection() const { return selection_; }

  // The folder becomes the target, then the disk scanner scans it with depth 4.
  void scan(const platform::Path& folder);
  // The current target, unchanged.
  void rescan();
  // Moves the node to the system Trash and, on success, takes it out of the tree, moves the view to
  // its parent when the viewed folder was the node or lay inside it, and clears a selection that was
  // the node or lay inside it. A node outside the current tree is refused, and so is one that is no
  // longer what the scan listed: the scanned folder, each folder on the way and the node itself must
  // keep the identities the scan recorded, and no folder below the scanned one may have become a
  // link. Returns whether the Trash took it.
  bool trash(const FileItemPtr& item);
  // The cloud folders of the folder menu, read from the file system on each call.
  std::vector<CloudItem> cloudStorageItems() const;

 signals:
  void targetFolderChanged();
  void viewedItemChanged();
  void visualizerModeChanged();
  // The viewed folder's children changed in place (a trashed child left them).
  void treeEdited();

 private:
  void rootItemChanged();

  DiskScanner* diskScanner_;
  Environment environment_;
  platform::Path targetFolder_;
  FileItemPtr viewedItem_;
  StorageVisualizerMode visualizerMode_ = StorageVisualizerMode::colorRings;
  ItemSelection* selection_;
  FileItemPtr lastRoot_;
  std::vector<platform::Path> trashedDuringScan_;  // taken out of the tree the scan in flight publishes
};
