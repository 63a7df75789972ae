/*
 * Keeps the scanned tree in step with the disk without a new scan. detachFromTree cuts a node out
 * and carries the loss up the parent links, reordering as it goes; the lookups by path and
 * ancestry change nothing. StorageState::trash detaches first and then asks
 * viewedFolderAfterTrash, which works because the detached node keeps its parent link.
 */
#include "app/tree_edit.h"

#include <algorithm>

namespace tree_edit {

namespace {

// Moves `node`, which has just become smaller, rightwards among its parent's children to the first
// place whose next sibling is no larger, so a largest-first list stays so.
void moveAfterLargerSiblings(const FileItemPtr& node) {
  const FileItemPtr parent = node->parent();
  if (!parent || !parent->children()) return;
  FileItemList& siblings = *parent->mutableChildren();
  const auto at = std::find(siblings.begin(), siblings.end(), node);
  if (at == siblings.end()) return;
  // With sizes 50, 40, 30 and the first shrunk to 35, the search stops at 30 and the rotation
  // gives 40, 35, 30. A null sibling stops it too; with no stop the node goes last.
  const auto end = std::find_if(std::next(at), siblings.end(), [&](const FileItemPtr& sibling) {
    return !sibling || sibling->size() <= node->size();
  });
  std::rotate(at, std::next(at), end);
}

}  // namespace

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
    // For a node of size 30, a parent of 100 becomes 70, and the same 30 comes off each ancestor
    // up to the root.
    ancestor->setSize(std::max<int64_t>(0, ancestor->size() - node->size()));
    ancestor->setFileCount(std::max<int64_t>(0, ancestor->fileCount() - node->fileCount()));
    moveAfterLargerSiblings(ancestor);
  }
  return true;
}

FileItemPtr viewedFolderAfterTrash(const FileItemPtr& viewed, const FileItemPtr& trashed, const FileItemPtr& root) {
  if (!viewed || !isSameOrDescendant(viewed, trashed)) return viewed;
  if (FileItemPtr parent = trashed->parent()) return parent;
  return root;
}

FileItemPtr nodeAtPath(const FileItemPtr& root, const platform::Path& path) {
  if (!root || path.empty()) return nullptr;
  // Purely textual, without touching the disk. For root /a, path /a/b/c gives b/c, path /b gives
  // ../b and is refused, and /a itself gives ".", which the loop skips.
  const platform::Path relative = path.lexically_relative(root->url());
  if (relative.empty() || *relative.begin() == "..") return nullptr;  // not below the root
  FileItemPtr node = root;
  for (const platform::Path& step : relative) {
    if (step.empty() || step == ".") continue;
    FileItemPtr next;
    if (node->children())
      for (const FileItemPtr& child : *node->children())
        if (child && child->name() == step.native()) {
          next = child;
          break;
        }
    if (!next) return nullptr;
    node = std::move(next);
  }
  return node;
}

bool isInTree(const FileItemPtr& node, const FileItemPtr& root) {
  if (!node || !root) return false;
  // Only parent links are followed; lists of children are not consulted.
  FileItemPtr top = node;
  while (FileItemPtr up = top->parent()) top = std::move(up);
  return top == root;
}

}  // namespace tree_edit
