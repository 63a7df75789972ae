#pragma once

#include "model/file_item.h"

#include <memory>

// A folder's children as the storage views share them: made once per folder, so a folder of many
// children is not copied by every view that shows it. Never edited once shared.
using SharedItems = std::shared_ptr<const FileItemList>;

inline SharedItems shareItems(FileItemList items) { return std::make_shared<const FileItemList>(std::move(items)); }
// The folder's children list, or an empty list when it has none.
inline SharedItems shareChildren(const FileItem* folder) {
  return shareItems(folder && folder->children() ? *folder->children() : FileItemList{});
}
