#pragma once

#include "engines/environment.h"
#include "platform/path.h"

#include <atomic>
#include <string>

// Size measurement and the three removal schemes. Every routine is synchronous, keeps no state and
// returns true when nothing exists at the item's path any more (also when nothing existed at the
// start). A symbolic link is never followed into its target; a dangling link counts as absent.

// Allocated size of every non-folder entry below a folder (hidden entries and package contents
// included), the logical size of a file, 0 for a missing or unreadable item. The walk ends early,
// with what it has counted, once `stop` is set (checked per entry).
int64_t calculateSize(const platform::Path& url, const platform::FileManager& files,
                      const std::atomic<bool>* stop = nullptr);

namespace removal {

// Junk scheme: Trash-group items are removed for good; others go to the system Trash, else are
// removed for good; last a forced removal with administrator rights.
bool deleteItemSafely(const platform::Path& path, bool isTrashGroup, const Environment& env);
bool deleteWithAdminPrivileges(const platform::Path& path, const Environment& env);

// Uninstaller scheme: clear flags, system Trash, move into home/.Trash under a free name (file
// manager move, then rename), last the move with administrator rights and a change of ownership
// back to the user.
bool uninstallerMoveToTrash(const platform::Path& url, const Environment& env);

// Duplicate scheme: as the uninstaller's, but the last step runs the move with the user's own
// rights and changes no ownership.
bool duplicateMoveToTrash(const platform::Path& url, const Environment& env);

// The first free name for item inside folder: name, then "base (n).ext" for n = 1, 2, ...
platform::Path freeDestination(const platform::Path& folder, const platform::Path& item,
                               const platform::FileManager& files);

}  // namespace removal
