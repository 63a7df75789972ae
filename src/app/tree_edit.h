#pragma once

#include "model/file_item.h"

// Edits of the scanned tree after an item has left the disk.
namespace tree_edit {

// Removes the node from its parent's children and, when it was found there, subtracts its size and
// file count from every ancestor (never below 0). Returns whether it was found. A node without a
// parent, or one missing from its parent's children, changes nothing.
bool detachFromTree(const FileItemPtr& node);

// The folder to view after `trashed` went to the Trash: its parent when the viewed folder is
// `trashed` or lies below it (the root when it has no parent), else the viewed folder unchanged.
FileItemPtr viewedFolderAfterTrash(const FileItemPtr& viewed, const FileItemPtr& trashed, const FileItemPtr& root);

// True when `node` is `ancestor` or lies below it.
bool isSameOrDescendant(const FileItemPtr& node, const FileItemPtr& ancestor);

}  // namespace tree_edit
