#pragma once

// Acting on the user's items: removal for good, moves (across volumes too), the Trash folders and
// the administrator's step. Every step keeps these rules:
//  1. It reaches the item along its recorded trail (ItemTrail): the base by its path, each folder
//     below it without following a link, each recorded identity compared. A mismatch refuses the
//     step with nothing touched.
//  2. It acts relative to the reached parent's descriptor, on the item's name, after checking the
//     item's identity; a folder's contents are entered the same way, each folder's identity checked
//     after opening it, with a bounded number of descriptors open at any depth.
//  3. A destination is reached as strictly: a folder held open, reached without a link; a Trash
//     folder must belong to the user and be closed to group and others.
//  4. Nothing is replaced: renames are RENAME_NOREPLACE, new files O_EXCL, new folders mkdirat; a
//     taken name moves on to the next free one.
//  5. No link is followed: a link is removed or moved as the link.
//  6. Nothing leaves the item's mount: a removal or move refuses an item that is a mount point or
//     has one inside it (bind mounts of the same file system included); nothing behind a mount is
//     touched.
//  7. A move across volumes first checks that this process can remove the whole source; it copies
//     under a name that cannot clash, puts the copy in place without replacing, takes a failed copy
//     away, and removes the source only after a whole copy.
//  8. Done means the listed item no longer stands at its place.
//  9. The administrator's step is the helper program `quivane-act`, run through the script runner
//     with administrator rights; it takes the item's trail and acts by these same rules.

#include "platform/path.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// What stands at the end of a listed item's trail.
enum class ItemState {
  absent,       // nothing: the item, or a folder on the way, is gone
  present,      // the item, reached along its trail
  replaced,     // the folders on the way are the listed ones, but another item has the name
  unreachable,  // a folder on the way is a link, is no longer the folder listed, or cannot be opened
};

// The parent folder of a listed item, opened along the item's trail.
class ReachedParent {
 public:
  // Walks the trail; `record`, when given, receives the identities met on the way.
  static ReachedParent reach(const ListedItem& item, ItemTrail* record = nullptr);

  ReachedParent() = default;
  ReachedParent(ReachedParent&& other) noexcept { *this = std::move(other); }
  ReachedParent& operator=(ReachedParent&& other) noexcept;
  ReachedParent(const ReachedParent&) = delete;
  ReachedParent& operator=(const ReachedParent&) = delete;
  ~ReachedParent();

  ItemState state() const { return state_; }
  // The parent's descriptor (-1 when it was not reached) and the item's name in it.
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // The parent's path as the system names it, with no link in it; nullopt when unknown.
  std::optional<Path> folderPath() const;

 private:
  int fd_ = -1;
  std::string name_;
  std::string folder_;  // the parent as the item's path names it
  ItemState state_ = ItemState::unreachable;
};

// Opens `folder` (at or below `base`) along the trail's rule; `expected`, when not empty, holds
// the identities of base and of each folder below it. -1 on failure, with *state telling why.
int openFolderAlongTrail(const Path& base, const Path& folder, const std::vector<FileIdentity>& expected,
                         std::vector<FileIdentity>* record, ItemState* state);

// The item with every identity on its trail recorded as it stands now; nullopt when it is not
// present. A step pins its item first, so that "done" can be told by identity.
std::optional<ListedItem> pinnedItem(const ListedItem& item);
// The pinned item no longer stands at its place (absent, or another item has its name).
bool isGone(const ListedItem& pinned);

// How a step ended.
enum class ActResult {
  done,     // the listed item no longer stands at its place
  refused,  // not the listed item, a link or a mount point in the way, or a protected target:
            // no step may do it, the administrator's included
  denied,   // permission denied: the administrator's step may do it
  failed,   // anything else (a full file system, an I/O error)
};

// Removes the item for good: a folder with all it holds.
ActResult removeItemForGood(const ListedItem& item);

// A folder held open as a destination.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(int fd, Path path) : fd_(fd), path_(std::move(path)) {}
  HeldFolder(HeldFolder&& other) noexcept { *this = std::move(other); }
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const Path& path() const { return path_; }  // as it was named when opened

 private:
  int fd_ = -1;
  Path path_;
};

// The folder `name` inside an open folder, reached without following a link. With `create`, a
// missing folder is made with mode 0700. With `owner`, it must belong to that user and be closed
// to group and others. Closed when any of this fails.
HeldFolder openFolderIn(int parentFd, const Path& parentPath, const std::string& name, bool create,
                        std::optional<uid_t> owner);
// `folder`, reached from `base` (opened by its path) without following a link below it, each
// missing folder on the way made 0700 when `create`; `owner` as above for the last one.
HeldFolder openFolderFrom(const Path& base, const Path& folder, bool create, std::optional<uid_t> owner);
// The home folder's private `.Trash`, the last fallback of the moves: made 0700 when missing, used
// only when it is a real folder of the user closed to group and others.
HeldFolder openHomeFallbackTrash(const Path& home, uid_t owner);

// The n-th name to try for a moved item (n = 1, 2, ...).
using NameSequence = std::function<std::string(uint64_t n)>;
// "name", then "base (1).ext", "base (2).ext", ...
std::string numberedName(const std::string& name, uint64_t n);
// The lowest n above `taken` (itself taken) for which `isTaken` is false: doubling steps up to a
// free one, then halving back, so a long run of taken numbers costs a logarithmic number of tests.
uint64_t freeNumberAbove(uint64_t taken, const std::function<bool(uint64_t)>& isTaken);

// One rename of the named entry of the open folder `fromFd` to `candidate` in `intoFd`, never
// replacing (where the file system cannot rename so, a file is linked there and then unlinked; a
// folder is not moved). 0 when done, else the errno: EEXIST when the name is taken, EXDEV across
// volumes.
int renameWithoutReplacing(int fromFd, const std::string& name, bool isFolder, int intoFd,
                           const std::string& candidate);

// Moves the item into the held folder under the first free name of `names`; *placed receives the
// name it got. Across volumes, the copy rule above.
ActResult moveItemInto(const ListedItem& item, const HeldFolder& into, const NameSequence& names,
                       std::string* placed = nullptr);
// Changes the owner of the named entry and of all it holds, links themselves and never their
// targets, without crossing a mount; true when all of it changed.
bool changeOwnerWithin(int parentFd, const std::string& name, uid_t uid, gid_t gid);

// Clears the item's own immutable and append-only flags where permitted; the outcome is not read.
void clearItemFlags(const ListedItem& item);

// True when the named entry of the open folder starts another mount than the folder's.
bool startsMountIn(int folderFd, const char* name);
// True when the named entry of the open folder is a mount point, or when a mount point lies
// anywhere below it (bind mounts of the same file system included).
bool hasMountPointAtOrBelow(int parentFd, const std::string& name);

// The administrator's step: what the helper program does and how it is asked.
struct PrivilegedRequest {
  enum class Action { remove, moveToHomeTrash };
  Action action = Action::remove;
  ListedItem item{Path()};
  // The user the step acts for, told by how the helper was started and never by its arguments
  // (privilegedUser): a moved item goes into this home's .Trash and is given to uid and gid; the
  // home itself is never removed or moved.
  Path home;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The helper program at `helper` with its arguments for the request: the action and the item's
// trail, one word each, for running without a shell.
std::vector<std::string> privilegedCommand(const Path& helper, const PrivilegedRequest& request);
// Parses the helper's arguments (argv[1...]); nullopt when they are not a request.
std::optional<PrivilegedRequest> parsePrivilegedArguments(const std::vector<std::string>& arguments);

// A user's primary group and home folder as the password database gives them.
struct UserEntry {
  gid_t gid = 0;
  Path home;
};
using UserLookup = std::function<std::optional<UserEntry>(uid_t)>;
std::optional<UserEntry> userFromPasswordDatabase(uid_t uid);
// Sets the request's user (uid, gid, home) from how the helper was started: run by root with
// PKEXEC_UID (`pkexecUid`, as pkexec sets it), the user it names; run by root without it, root,
// for a removal only; run by any other user, that user, who gains no rights by it. The group and
// the home come from `lookup`. False, with the request's user unset, when PKEXEC_UID is not a
// user id (a number outside uid_t included), when the user is not in the database, or when root
// without PKEXEC_UID asks for a move.
bool setPrivilegedUser(PrivilegedRequest& request, const char* pkexecUid, uid_t realUid,
                       const UserLookup& lookup = userFromPasswordDatabase);

// Carries the request out by the rules above; the item must be pinned (every identity recorded).
// The protected targets (platform::isRefusedRemovalTarget with the user's home) are refused.
ActResult runPrivilegedRequest(const PrivilegedRequest& request);
// The helper program beside this process's executable.
Path privilegedHelperBesideExecutable();

}  // namespace platform
