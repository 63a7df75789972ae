#pragma once

#include "engines/environment.h"
#include "platform/path.h"

#include <QString>

#include <atomic>
#include <string>

// Size measurement and the three removal schemes. Every routine is synchronous and keeps no state.
// The steps are those of platform/item_actions.h, which states their rules; a scheme pins the item
// first and returns true when the step that acted last reports it done, the listed item no longer
// standing at its place (also when nothing stood there at the start).
// A symbolic link is never followed into its target; a dangling link is an item like any other.

// Allocated size of every non-folder entry below a folder (hidden entries and package contents
// included, nothing behind a mount inside it), the logical size of a file or link, 0 for a missing
// or unreadable item. The walk ends early, with what it has counted, once `stop` is set (checked
// per entry).
int64_t calculateSize(const platform::Path& url, const platform::FileManager& files,
                      const std::atomic<bool>* stop = nullptr);

namespace removal {

// The folder from which removals walk to what lies in `folder`: the home folder when folder lies
// inside it, so that no link below the home is followed, else folder's parent.
platform::Path trailBase(const platform::Path& folder, const platform::Path& home);

// Junk scheme: Trash-group items are removed for good; others go to the system Trash, else are
// removed for good; last, when permission was denied, the removal with administrator rights.
// *removedForGood, when given, tells whether the item went by removal for good (a Trash-group item,
// or one the Trash did not take) rather than into the Trash.
bool deleteItemSafely(const platform::ListedItem& item, bool isTrashGroup, const Environment& env,
                      bool* removedForGood = nullptr);
// The removal with administrator rights: the helper program removes the item along its trail; its
// exit status tells whether it did.
bool deleteWithAdminPrivileges(const platform::ListedItem& item, const Environment& env);

// Uninstaller scheme: clear flags, system Trash, move into the home folder's private .Trash under a
// free name ("name", then "base (1).ext", ...), last, when permission was denied, the same move with
// administrator rights, the moved item given back to the user.
bool uninstallerMoveToTrash(const platform::ListedItem& item, const Environment& env);

// Duplicate scheme: as the uninstaller's, without the step with administrator rights.
bool duplicateMoveToTrash(const platform::ListedItem& item, const Environment& env);

// The same schemes; *toHiddenTrash tells whether the item went into the home folder's hidden
// .Trash rather than the system Trash.
bool uninstallerMoveToTrashTellingWhere(const platform::ListedItem& item, const Environment& env, bool* toHiddenTrash);
bool duplicateMoveToTrashTellingWhere(const platform::ListedItem& item, const Environment& env, bool* toHiddenTrash);

// What a result adds when items went into the home folder's hidden .Trash: "1 file went to the
// hidden folder ~/.Trash, as the Trash could not take it." Empty for none.
QString hiddenTrashText(int count, const QString& singular, const QString& plural);

}  // namespace removal
