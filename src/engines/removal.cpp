#include "engines/removal.h"

#include "platform/file_manager.h"
#include "platform/script_runner.h"
#include "platform/trash.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using platform::Path;

int64_t calculateSize(const Path& url, const platform::FileManager& files, const std::atomic<bool>* stop) {
  bool isDirectory = false;
  if (!files.fileExists(url, &isDirectory)) return 0;
  const std::optional<platform::ItemAttributes> attributes = files.attributesOfItem(url);
  if (isDirectory && !(attributes && attributes->isSymbolicLink)) {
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
  // A file, or a link to anything: the item itself, never the link's target.
  return attributes ? attributes->size : 0;
}

namespace removal {

namespace {

bool exists(const Path& path, const Environment& env) { return env.files().fileExists(path); }

// Paths ending in "." or "..", "/" and the home folder itself are never removed or moved.
bool refused(const Path& path, const Environment& env) {
  return platform::isRefusedRemovalTarget(path, env.homeDirectory);
}

// A path for a command line; relative paths are made absolute so none can begin with "-".
std::string commandPath(const Path& path) {
  if (!path.native().empty() && path.native().front() == '/') return path.native();
  std::error_code ec;
  return std::filesystem::absolute(path, ec).native();
}

// Runs the command through the script runner; true when the path is gone afterwards.
bool runUntilGone(const std::string& commandLine, bool withAdministratorPrivileges, const Path& path,
                  const Environment& env) {
  if (!env.scriptRunner->run(platform::makeShellScript(commandLine, withAdministratorPrivileges))) return false;
  return !exists(path, env);
}

// Removal for good; when the file manager refuses, the privileged removal.
bool removeForGood(const Path& path, const Environment& env) {
  if (env.files().removeItem(path)) return !exists(path, env);
  return deleteWithAdminPrivileges(path, env);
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

enum class LastResort { privilegedMoveGivingOwnershipBack, moveWithUserRights };

// The move scheme of the uninstaller and the duplicate finder; only the last resort differs.
bool moveToTrashScheme(const Path& url, const Environment& env, LastResort lastResort) {
  const platform::FileManager& files = env.files();
  if (refused(url, env)) return false;
  if (!exists(url, env)) return true;
  files.clearFileFlags(url);
  if (env.trash->trashItem(url) && !exists(url, env)) return true;

  const Path trashFolder = env.homeDirectory / ".Trash";
  if (!files.fileExists(trashFolder)) files.createDirectory(trashFolder, true);
  const Path destination = freeDestination(trashFolder, url, files);
  if (files.moveItem(url, destination) && !exists(url, env)) return true;
  if (files.posixRename(url, destination) && !exists(url, env)) return true;

  const std::string move =
      "mv -f " + platform::shellQuote(commandPath(url)) + " " + platform::shellQuote(commandPath(destination));
  if (lastResort == LastResort::moveWithUserRights) return runUntilGone(move, false, url, env);
  const std::string command =
      move + " && chown -R " + ownerForCommand() + " " + platform::shellQuote(commandPath(destination));
  return runUntilGone(command, true, url, env);
}

}  // namespace

bool deleteWithAdminPrivileges(const Path& path, const Environment& env) {
  if (refused(path, env)) return false;
  return runUntilGone("rm -rf " + platform::shellQuote(commandPath(path)), true, path, env);
}

bool deleteItemSafely(const Path& path, bool isTrashGroup, const Environment& env) {
  if (refused(path, env)) return false;
  if (!exists(path, env)) return true;
  if (!isTrashGroup && env.trash->trashItem(path) && !exists(path, env)) return true;
  return removeForGood(path, env);
}

bool uninstallerMoveToTrash(const Path& url, const Environment& env) {
  return moveToTrashScheme(url, env, LastResort::privilegedMoveGivingOwnershipBack);
}

bool duplicateMoveToTrash(const Path& url, const Environment& env) {
  return moveToTrashScheme(url, env, LastResort::moveWithUserRights);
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
