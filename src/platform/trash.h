#pragma once

#include "platform/path.h"

namespace platform {

// The system Trash (freedesktop Trash specification on Linux).
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item to the Trash; true only when the move succeeded and nothing remains at the path.
  virtual bool trashItem(const Path& path) = 0;
};

class FreedesktopTrash : public Trash {
 public:
  bool trashItem(const Path& path) override;
};

}  // namespace platform
