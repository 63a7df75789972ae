// The administrator's step: the helper program's command, its parsing, whom it acts for, and what
// it does.

#include "platform/item_actions.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// These words pass between privilegedCommand and parsePrivilegedArguments and are matched exactly,
// so the asking program and the helper must be built with the same spelling.
constexpr char kRemove[] = "remove";
constexpr char kMoveToHomeTrash[] = "move-to-home-trash";

// Decimal device, a colon, decimal inode: device 2049 and inode 131 give "2049:131", the form
// parseIdentity reads back.
std::string identityText(const FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

// Strict decimal only: a sign, a space or an empty text gives nullopt. Twenty characters are
// enough for UINT64_MAX.
std::optional<uint64_t> number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps. With value 1844674407370955161, a digit 5
    // just fits as UINT64_MAX, while a digit 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<FileIdentity> parseIdentity(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::optional<uint64_t> device = number(text.substr(0, colon));
  // Everything after the first colon must be a number, so "8:1:2" fails on its second colon.
  const std::optional<uint64_t> inode = number(text.substr(colon + 1));
  if (!device || !inode) return std::nullopt;
  return FileIdentity{*device, *inode};
}

std::optional<std::vector<FileIdentity>> parseIdentities(const std::string& text) {
  std::vector<FileIdentity> identities;
  size_t start = 0;
  // With <= an empty piece is still parsed and refused, so "" and "1:2," both give nullopt. A list
  // that is returned therefore holds at least one identity.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::optional<FileIdentity> identity = parseIdentity(text.substr(start, comma - start));
    if (!identity) return std::nullopt;
    identities.push_back(*identity);
    start = comma + 1;
  }
  return identities;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace

std::vector<std::string> privilegedCommand(const Path& helper, const PrivilegedRequest& request) {
  const ItemTrail& trail = request.item.trail;
  std::string folders;
  for (const FileIdentity& identity : trail.folders) {
    if (!folders.empty()) folders += ',';
    folders += identityText(identity);
  }
  // After the helper's path come the five words parsePrivilegedArguments reads by position. An
  // item that was not pinned yields an empty identity word, which the parser refuses.
  return {helper.native(),
          request.action == PrivilegedRequest::Action::remove ? kRemove : kMoveToHomeTrash,
          request.item.path.native(),
          trail.base.native(),
          folders,
          trail.item ? identityText(*trail.item) : std::string()};
}

std::optional<PrivilegedRequest> parsePrivilegedArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 5) return std::nullopt;
  PrivilegedRequest request;
  if (arguments[0] == kRemove) {
    request.action = PrivilegedRequest::Action::remove;
  } else if (arguments[0] == kMoveToHomeTrash) {
    request.action = PrivilegedRequest::Action::moveToHomeTrash;
  } else {
    return std::nullopt;
  }
  // Only a whole trail is acted on: an absolute item below an absolute base, every identity given.
  const std::optional<std::vector<FileIdentity>> folders = parseIdentities(arguments[3]);
  const std::optional<FileIdentity> item = parseIdentity(arguments[4]);
  if (!isAbsolute(arguments[1]) || !isAbsolute(arguments[2]) || !folders || !item) return std::nullopt;
  request.item = ListedItem(Path(arguments[1]), ItemTrail{Path(arguments[2]), *folders, *item});
  return request;
}

std::optional<UserEntry> userFromPasswordDatabase(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  int err;
  // ERANGE means the entry did not fit. The buffer doubles until it reaches 1 MiB; from 16384
  // bytes that takes six doublings.
  while ((err = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
  if (err != 0 || !found || !found->pw_dir) return std::nullopt;
  return UserEntry{found->pw_gid, Path(found->pw_dir)};
}

bool setPrivilegedUser(PrivilegedRequest& request, const char* pkexecUid, uid_t realUid, const UserLookup& lookup) {
  uid_t uid = realUid;
  if (realUid == 0 && pkexecUid) {
    // (uid_t)-1 is no user: chown reads it as "leave the owner".
    const std::optional<uint64_t> named = number(pkexecUid);
    // Compared in 64 bits before the cast. With a 32-bit uid_t, 4294968296 would otherwise be cut
    // down to 1000 and name another user.
    if (!named || *named >= static_cast<uid_t>(-1)) return false;
    uid = static_cast<uid_t>(*named);
  } else if (realUid == 0 && request.action == PrivilegedRequest::Action::moveToHomeTrash) {
    return false;  // no user to give the moved item to
  }
  const std::optional<UserEntry> user = lookup(uid);
  if (!user || user->gid == static_cast<gid_t>(-1) || !isAbsolute(user->home.native())) return false;
  // Assigned only after every check has passed, so a false return leaves the request's user as it
  // was.
  request.uid = uid;
  request.gid = user->gid;
  request.home = user->home;
  return true;
}

ActResult runPrivilegedRequest(const PrivilegedRequest& request) {
  const ListedItem& item = request.item;
  // The parser already ensures a whole trail, but a request built directly may lack one, and
  // without recorded identities there is nothing to compare the item with.
  if (!item.trail.item || item.trail.folders.empty() || item.trail.base.empty()) return ActResult::refused;
  // An empty home means setPrivilegedUser has not succeeded. Without it the user's home could not
  // be told apart as a protected target, so even a removal is refused.
  if (request.home.empty() || isRefusedRemovalTarget(item.path, request.home)) return ActResult::refused;
  if (request.action == PrivilegedRequest::Action::remove) return removeItemForGood(item);
  // The user's own .Trash, which must already be theirs and private; the moved item becomes theirs.
  const HeldFolder trash = openHomeFallbackTrash(request.home, request.uid);
  if (!trash.isOpen()) return ActResult::refused;
  return moveItemGivingItTo(item, trash, NumberedNaming(lastComponent(item.path)), request.uid, request.gid);
}

Path privilegedHelperBesideExecutable() {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
  // readlink cuts a long target without an error and adds no terminator. A result that fills the
  // buffer may be cut short, so it counts as a failure and gives an empty path.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  return Path(target).parent_path() / "quivane-act";
}

}  // namespace platform
