#pragma once

#include "platform/path.h"

namespace platform {

// The system Trash (freedesktop Trash specification on Linux).
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item, reached along its trail, to the Trash; true only when the move succeeded and
  // the item no longer stands at its place.
  virtual bool trashItem(const ListedItem& item) = 0;
};

// The home Trash of the freedesktop specification: $XDG_DATA_HOME/Trash (when that is absolute),
// else $HOME/.local/share/Trash. Its files folder holds the items, its info folder one
// NAME.trashinfo per item. Empty when neither variable gives a folder.
Path freedesktopHomeTrash();

// Moves by the rules of platform/item_actions.h: the Trash's files and info folders are held open,
// reached without a link, the user's own and closed to group and others (the home Trash's are made
// so; a top-of-volume Trash's shared .Trash must be sticky), and an entry is never replaced. An item
// of a volume whose own Trash cannot be used goes into the home Trash, copied across volumes. An
// item that is a mount point, or has one inside it, is not moved.
class FreedesktopTrash : public Trash {
 public:
  bool trashItem(const ListedItem& item) override;
};

}  // namespace platform
