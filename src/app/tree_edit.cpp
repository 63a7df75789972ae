#include "app/tree_edit.h"

#include <algorithm>

namespace tree_edit {

bool detachFromTree(const FileItemPtr& node) {
  if (!node) return false;
  const FileItemPtr parent = node->parent();
  if (!parent || !parent->children()) return false;
  FileItemList& siblings = *parent->mutableChildren();
  const auto removed = std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const FileItemPtr& child) { return child && child->id() == node->id(); });
  if (removed == siblings.end()) return false;
  siblings.erase(removed, siblings.end());
  for (FileItemPtr ancestor = parent; ancestor; ancestor = ancestor->parent()) {
    ancestor->setSize(std::max<int64_t>(0, ancestor->size() - node->size()));
    ancestor->setFileCount(std::max<int64_t>(0, ancestor->fileCount() - node->fileCount()));
  }
  return true;
}

bool isSameOrDescendant(const FileItemPtr& node, const FileItemPtr& ancestor) {
  if (!ancestor) return false;
  for (FileItemPtr step = node; step; step = step->parent())
    if (step->id() == ancestor->id()) return true;
  return false;
}

FileItemPtr viewedFolderAfterTrash(const FileItemPtr& viewed, const FileItemPtr& trashed, const FileItemPtr& root) {
  if (!viewed || !isSameOrDescendant(viewed, trashed)) return viewed;
  if (FileItemPtr parent = trashed->parent()) return parent;
  return root;
}

}  // namespace tree_edit
