#pragma once

#include "engines/environment.h"
#include "platform/path.h"

#include <atomic>
#include <string>

// Size measurement and the three removal schemes. Every routine is synchronous and keeps no state.
// A removal acts on the listed item, reached along its trail (platform::ItemTrail): a folder on the
// way that is a link or no longer the one listed makes it fail, with nothing touched. It returns
// true when nothing exists at the item's place any more (also when nothing existed at the start).
// A symbolic link is never followed into its target; a dangling link is an item like any other.

// Allocated size of every non-folder entry below a folder (hidden entries and package contents
// included), the logical size of a file or link, 0 for a missing or unreadable item. The walk ends
// early, with what it has counted, once `stop` is set (checked per entry).
int64_t calculateSize(const platform::Path& url, const platform::FileManager& files,
                      const std::atomic<bool>* stop = nullptr);

namespace removal {

// The folder from which removals walk to what lies in `folder`: the home folder when folder lies
// inside it, so that no link below the home is followed, else folder's parent.
platform::Path trailBase(const platform::Path& folder, const platform::Path& home);

// Junk scheme: Trash-group items are removed for good; others go to the system Trash, else are
// removed for good; last a forced removal with administrator rights. *removedForGood, when given,
// tells whether the item went by removal for good (a Trash-group item, or one the Trash did not
// take) rather than into the Trash.
bool deleteItemSafely(const platform::ListedItem& item, bool isTrashGroup, const Environment& env,
                      bool* removedForGood = nullptr);
// The forced removal, asked only for an item that exists just before at a path without links.
bool deleteWithAdminPrivileges(const platform::ListedItem& item, const Environment& env);

// Uninstaller scheme: clear flags, system Trash, move into home/.Trash under a free name (file
// manager move, then rename), last the move with administrator rights and a change of ownership
// back to the user.
bool uninstallerMoveToTrash(const platform::ListedItem& item, const Environment& env);

// Duplicate scheme: as the uninstaller's, but the last step runs the move with the user's own
// rights and changes no ownership.
bool duplicateMoveToTrash(const platform::ListedItem& item, const Environment& env);

// The first free name for item inside folder: name, then "base (n).ext" for n = 1, 2, ...
platform::Path freeDestination(const platform::Path& folder, const platform::Path& item,
                               const platform::FileManager& files);

}  // namespace removal
