#pragma once

#include "platform/path.h"

namespace platform {

// The system Trash (freedesktop Trash specification on Linux).
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item, reached along its trail, to the Trash; true only when the move succeeded and
  // nothing remains at its place.
  virtual bool trashItem(const ListedItem& item) = 0;
};

// The home Trash of the freedesktop specification: $XDG_DATA_HOME/Trash (when that is absolute),
// else $HOME/.local/share/Trash. Its files folder holds the items, its info folder one
// NAME.trashinfo per item. Empty when neither variable gives a folder.
Path freedesktopHomeTrash();

class FreedesktopTrash : public Trash {
 public:
  bool trashItem(const ListedItem& item) override;
};

}  // namespace platform
