#include "engines/removal.h"

#include "platform/file_manager.h"
#include "platform/script_runner.h"
#include "platform/trash.h"

#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using platform::Path;

int64_t calculateSize(const Path& url, const platform::FileManager& files, const std::atomic<bool>* stop) {
  const std::optional<platform::ItemAttributes> attributes = files.attributesOfItem(url);
  if (!attributes) return 0;
  if (attributes->isDirectory) {
    platform::EnumerationOptions options;
    options.fetchesModificationDate = false;
    auto walk = files.enumerator(url, options);
    if (!walk) return 0;
    int64_t total = 0;
    while (const platform::EnumeratedEntry* entry = walk->next()) {
      if (stop && stop->load(std::memory_order_relaxed)) break;
      if (entry->isDirectory) continue;
      total += entry->allocatedSize.value_or(entry->logicalSize.value_or(0));
    }
    return total;
  }
  // A file, or a link (dangling or not): the item itself, never the link's target.
  return attributes->size;
}

namespace removal {

namespace {

using platform::ItemState;
using platform::ListedItem;

ItemState stateOf(const ListedItem& item, const Environment& env) { return env.files().itemState(item); }
bool gone(const ListedItem& item, const Environment& env) { return stateOf(item, env) == ItemState::absent; }

// Paths ending in "." or "..", "/" and the home folder itself are never removed or moved.
bool refused(const Path& path, const Environment& env) {
  return platform::isRefusedRemovalTarget(path, env.homeDirectory);
}

// Runs the command through the script runner; true when the item is gone afterwards.
bool runUntilGone(const std::string& commandLine, bool withAdministratorPrivileges, const ListedItem& item,
                  const Environment& env) {
  if (!env.scriptRunner->run(platform::makeShellScript(commandLine, withAdministratorPrivileges))) return false;
  return gone(item, env);
}

// Removal for good; when the file manager refuses an item that is still there, the privileged
// removal. One that another removal took away meanwhile counts as gone.
bool removeForGood(const ListedItem& item, const Environment& env) {
  if (env.files().removeItem(item)) return gone(item, env);
  return deleteWithAdminPrivileges(item, env);
}

// The names of the current user and group, resolved before any elevation (numbers when unnamed).
std::string ownerForCommand() {
  std::vector<char> buffer(16384);
  std::string user = std::to_string(::getuid());
  std::string group = std::to_string(::getgid());
  struct passwd pw;
  struct passwd* pwResult = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &pwResult) == 0 && pwResult) user = pw.pw_name;
  struct group gr;
  struct group* grResult = nullptr;
  if (::getgrgid_r(::getgid(), &gr, buffer.data(), buffer.size(), &grResult) == 0 && grResult) group = gr.gr_name;
  return platform::shellQuote(user) + ":" + platform::shellQuote(group);
}

std::optional<dev_t> deviceOf(const Path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

enum class LastResort { privilegedMoveGivingOwnershipBack, moveWithUserRights };

// The last resort's command line for an item at `source` (no link in it) and a free destination.
// On one volume `mv` renames; across volumes it would copy and, failing part-way, leave a partial
// copy, so there the privileged step copies under a hidden name that it takes away on failure and
// removes the source only after a whole copy, and the step with the user's own rights, which the
// file manager's copy has tried already, is not run.
std::optional<std::string> lastResortCommand(const Path& source, const Path& destination, const Path& trashFolder,
                                             LastResort lastResort, const platform::FileManager& files) {
  std::error_code ec;
  const std::string from = platform::shellQuote(source.native());
  // Absolute, so that no path of the command line can begin with "-".
  const std::string to = platform::shellQuote(std::filesystem::absolute(destination, ec).native());
  const std::optional<dev_t> sourceDevice = deviceOf(source);
  const std::optional<dev_t> trashDevice = deviceOf(trashFolder);
  const bool oneVolume = sourceDevice && trashDevice && *sourceDevice == *trashDevice;
  if (lastResort == LastResort::moveWithUserRights) {
    if (!oneVolume) return std::nullopt;
    return "mv -f " + from + " " + to;
  }
  const std::string chown = "chown -R " + ownerForCommand() + " " + to;
  if (oneVolume) return "mv -f " + from + " " + to + " && " + chown;
  const std::string stage = platform::shellQuote(
      freeDestination(trashFolder, Path("." + platform::lastComponent(destination) + ".partial"), files).native());
  return "if cp -a -T " + from + " " + stage + " && mv -f -T " + stage + " " + to + "; then " + chown + "; rm -rf " +
         from + "; else rm -rf " + stage + "; false; fi";
}

// The move scheme of the uninstaller and the duplicate finder; only the last resort differs.
bool moveToTrashScheme(const ListedItem& item, const Environment& env, LastResort lastResort) {
  const platform::FileManager& files = env.files();
  if (refused(item.path, env)) return false;
  const ItemState state = stateOf(item, env);
  if (state != ItemState::present) return state == ItemState::absent;
  files.clearFileFlags(item);
  if (env.trash->trashItem(item) && gone(item, env)) return true;

  const Path trashFolder = env.homeDirectory / ".Trash";
  if (!files.fileExists(trashFolder)) files.createDirectory(trashFolder, true);
  const Path destination = freeDestination(trashFolder, item.path, files);
  if (files.moveItem(item, destination) && gone(item, env)) return true;
  if (files.posixRename(item, destination) && gone(item, env)) return true;

  // The last resort only for an item still there, named by a path without links.
  const std::optional<Path> source = files.linkFreePath(item);
  if (!source) return gone(item, env);
  const std::optional<std::string> command = lastResortCommand(*source, destination, trashFolder, lastResort, files);
  if (!command) return false;
  return runUntilGone(*command, lastResort == LastResort::privilegedMoveGivingOwnershipBack, item, env);
}

}  // namespace

Path trailBase(const Path& folder, const Path& home) {
  return platform::liesBelow(folder.native(), home.native()) ? home : folder.parent_path();
}

bool deleteWithAdminPrivileges(const ListedItem& item, const Environment& env) {
  if (refused(item.path, env)) return false;
  const std::optional<Path> path = env.files().linkFreePath(item);
  if (!path) return gone(item, env);
  // Like the plain removal, it does not reach into a file system mounted below the item.
  return runUntilGone("rm -rf --one-file-system " + platform::shellQuote(path->native()), true, item, env);
}

bool deleteItemSafely(const ListedItem& item, bool isTrashGroup, const Environment& env, bool* removedForGood) {
  if (removedForGood) *removedForGood = false;
  if (refused(item.path, env)) return false;
  const ItemState state = stateOf(item, env);
  if (state != ItemState::present) return state == ItemState::absent;
  if (!isTrashGroup && env.trash->trashItem(item) && gone(item, env)) return true;
  const bool removed = removeForGood(item, env);
  if (removedForGood) *removedForGood = removed;
  return removed;
}

bool uninstallerMoveToTrash(const ListedItem& item, const Environment& env) {
  return moveToTrashScheme(item, env, LastResort::privilegedMoveGivingOwnershipBack);
}

bool duplicateMoveToTrash(const ListedItem& item, const Environment& env) {
  return moveToTrashScheme(item, env, LastResort::moveWithUserRights);
}

Path freeDestination(const Path& folder, const Path& item, const platform::FileManager& files) {
  const std::string name = platform::lastComponent(item);
  const std::string extension = platform::pathExtension(item);
  const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  // A dangling link also takes a name: the move must not replace it.
  auto taken = [&](const Path& p) { return files.fileExists(p) || files.attributesOfItem(p).has_value(); };
  Path candidate = folder / name;
  for (int n = 1; taken(candidate); ++n) {
    candidate = folder / (base + " (" + std::to_string(n) + ")" + (extension.empty() ? "" : "." + extension));
  }
  return candidate;
}

}  // namespace removal
