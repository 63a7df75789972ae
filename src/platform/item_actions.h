#pragma once

// Acting on the user's items: removal for good, moves (across volumes too), the Trash folders and
// the administrator's step. Every step keeps these rules; each is marked "[rule N]" at the check
// in item_actions.cpp that keeps it:
//  1. One reach: a step reaches the item along its recorded trail (ItemTrail) with
//     ReachedParent::reach, the base by its path, each folder below it without following a link,
//     each recorded identity compared. A mismatch refuses the step with nothing touched. The step
//     then acts on what the reach handed back (the parent's descriptor, the entry's status) and
//     checks the entry's identity again right after it acted (rule 8).
//  2. One bounded walker: every tree step (removal, copy, the pre-check, the comparison, the change
//     of owner) walks with walkFolderTree, which opens each folder relative to its parent without
//     following a link, checks its identity after opening it, and keeps a bounded number of
//     descriptors open at any depth. A copy's destination is held the same way.
//  3. A destination is reached as strictly: a folder held open, reached without a link; a Trash
//     folder belongs to the user and is closed to group and others (the user's own are made so).
//  4. One placing loop: nothing is replaced. Renames are RENAME_NOREPLACE, new files O_EXCL, new
//     folders mkdirat; a taken name moves on to the next free one of the destination's naming,
//     shortened to fit a file name. Where a file system refuses RENAME_NOREPLACE, a file is linked
//     and unlinked, a folder renamed only onto a name found free (so at most an empty folder is
//     replaced), and either is checked after the rename.
//  5. No link is followed: a link is removed, moved or copied as the link.
//  6. Nothing leaves the item's mount: a removal or move refuses an item that is a mount point or
//     has one inside it (bind mounts of the same file system included), told by the mount ids of
//     the entries when the item's path is unknown or long; nothing behind a mount is touched.
//  7. A move across volumes removes only what it copied. It first checks that this process can
//     remove the whole source; it copies under a name that cannot clash, keeping modes, times,
//     extended attributes (ACLs included) and the hard links within the item; it makes the copy
//     durable (syncfs) and compares the source with what was copied before putting the copy in
//     place; then it removes the source entry by entry, each only while it is still the entry
//     that was copied. A failed copy is taken away; an entry changed at the last moment stays,
//     and the move reports failed.
//  8. Done means the listed item no longer stands at its place. A rename is checked after it is
//     made: what stands at the new name must be the item, else it is renamed back. A removal for
//     good first renames the entry aside to a fresh name and checks it there.
//  9. The administrator's step is the helper program `quivane-act`, run through pkexec; it acts
//     by these same rules for the user pkexec names. Every file it makes or hands over belongs to
//     that user before it gets its mode (a set-ID bit stays only on a file that user owned); it
//     changes owners on descriptors of what it placed, inside a folder of its own that the user
//     cannot enter, and refuses an item holding a file with names outside the item.

#include "platform/path.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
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

// An entry's status with what statx tells of its mount.
struct EntryStatus {
  struct stat st {};
  std::optional<uint64_t> mountId;
  bool mountRoot = false;  // statx says it is the root of a mount

  FileIdentity identity() const { return identityOf(st); }
  bool isFolder() const { return S_ISDIR(st.st_mode); }
};

// The parent folder of a listed item, opened along the item's trail, with the item's status.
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
  // The statuses of the parent and of the item, as the reach found them (present only).
  const EntryStatus& folderStatus() const { return folderStatus_; }
  const EntryStatus& itemStatus() const { return itemStatus_; }
  // The item is a mount point, or a folder with one anywhere inside it.
  bool holdsMount() const;
  // The parent's path as the system names it, with no link in it; nullopt when unknown.
  std::optional<Path> folderPath() const;

 private:
  int fd_ = -1;
  std::string name_;
  std::string folder_;  // the parent as the item's path names it
  EntryStatus folderStatus_;
  EntryStatus itemStatus_;
  ItemState state_ = ItemState::unreachable;
  mutable std::optional<bool> holdsMount_;  // told once per reach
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
  failed,   // anything else (a full file system, an I/O error, a source changed during a copy)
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
// to group and others (with `makePrivate`, a folder of that user open to others is closed first).
// Closed when any of this fails.
HeldFolder openFolderIn(int parentFd, const Path& parentPath, const std::string& name, bool create,
                        std::optional<uid_t> owner, bool makePrivate = false);
// `folder`, reached from `base` (opened by its path) without following a link below it, each
// missing folder on the way made 0700 when `create`; `owner` and `makePrivate` as above for the
// last one.
HeldFolder openFolderFrom(const Path& base, const Path& folder, bool create, std::optional<uid_t> owner,
                          bool makePrivate = false);
// The home folder's private `.Trash`, the last fallback of the moves: made 0700 when missing, used
// only when it is a real folder of the user closed to group and others.
HeldFolder openHomeFallbackTrash(const Path& home, uid_t owner);

// How a destination names what is placed in it. The placing loop tries n = 1, 2, ...: it reserves
// the name (reserve: 0, EEXIST when taken, or another errno), renames without replacing, and
// releases the reservation when the rename did not take.
class Naming {
 public:
  virtual ~Naming() = default;
  virtual std::string candidate(uint64_t n) const = 0;
  // Some entry of the destination takes candidate n (used to skip ahead past a run of taken names).
  virtual bool taken(int intoFd, uint64_t n) const;
  virtual int reserve(int intoFd, uint64_t n) const;
  virtual void release(int intoFd, uint64_t n) const;
};

// "name", then "base (1).ext", "base (2).ext", ..., the base shortened (never inside a UTF-8
// sequence) where the numbered name would not fit a file name.
std::string numberedName(const std::string& name, uint64_t n);
class NumberedNaming : public Naming {
 public:
  explicit NumberedNaming(std::string name) : name_(std::move(name)) {}
  std::string candidate(uint64_t n) const override { return numberedName(name_, n); }

 private:
  std::string name_;
};
// The lowest n above `taken` (itself taken) for which `isTaken` is false: doubling steps up to a
// free one, then halving back, so a long run of taken numbers costs a logarithmic number of tests.
uint64_t freeNumberAbove(uint64_t taken, const std::function<bool(uint64_t)>& isTaken);
// The first `limit` bytes of text or fewer, not cutting a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, size_t limit);

// Moves the item into the held folder under the first free name of `naming`; *placed receives the
// name it got. Across volumes, rule 7.
ActResult moveItemInto(const ListedItem& item, const HeldFolder& into, const Naming& naming,
                       std::string* placed = nullptr);
// The same for an item reached already.
ActResult moveItemInto(const ReachedParent& item, const HeldFolder& into, const Naming& naming,
                       std::string* placed = nullptr);
// The administrator's move (rule 9): as moveItemInto, the moved item given to uid:gid.
ActResult moveItemGivingItTo(const ListedItem& item, const HeldFolder& into, const Naming& naming, uid_t uid, gid_t gid,
                             std::string* placed = nullptr);

// Clears the item's own immutable and append-only flags where permitted; the outcome is not read.
void clearItemFlags(const ListedItem& item);

// True when the named entry of the open folder starts another mount than the folder's.
bool startsMountIn(int folderFd, const char* name);

// Stands in for renameat2 in tests (to refuse RENAME_NOREPLACE as NFS and many FUSE mounts do);
// nullptr restores the system call.
using RenameCall = int (*)(int fromFd, const char* from, int toFd, const char* to, unsigned int flags);
void setRenameCallForTesting(RenameCall call);
// Called in tests after a copy across volumes made each entry (with the entry's name), so that a
// test can change the source while the copy runs; nullptr for none.
using CopyObserver = void (*)(const char* name);
void setCopyObserverForTesting(CopyObserver observer);

// The administrator's step: what the helper program does and how it is asked.
struct PrivilegedRequest {
  enum class Action { remove, moveToHomeTrash };
  Action action = Action::remove;
  ListedItem item{Path()};
  // The user the step acts for, told by how the helper was started and never by its arguments
  // (setPrivilegedUser): a moved item goes into this home's .Trash and is given to uid and gid; the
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
