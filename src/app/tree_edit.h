#pragma once

#include "model/file_item.h"

// Edits of the scanned tree after an item has left the disk.
namespace tree_edit {

// Removes the node from its parent's children and, when it was found there, subtracts its size and
// file count from every ancestor (never below 0) and moves each ancestor, now smaller, back to its
// place among its siblings, so every list of children stays largest first. Returns whether it was
// found. A node without a parent, or one missing from its parent's children, changes nothing.
bool detachFromTree(const FileItemPtr& node);

// The folder to view after `trashed` went to the Trash: its parent when the viewed folder is
// `trashed` or lies below it (the root when it has no parent), else the viewed folder unchanged.
FileItemPtr viewedFolderAfterTrash(const FileItemPtr& viewed, const FileItemPtr& trashed, const FileItemPtr& root);

// The node of the tree under `root` whose path is `path` (compared byte for byte), or null.
FileItemPtr nodeAtPath(const FileItemPtr& root, const platform::Path& path);

// True when `node` belongs to the tree under `root`: its topmost ancestor is `root`.
bool isInTree(const FileItemPtr& node, const FileItemPtr& root);

}  // namespace tree_edit
