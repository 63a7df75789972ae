#include "engines/removal.h"

#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "platform/script_runner.h"
#include "platform/trash.h"

#include <optional>
#include <unistd.h>

using platform::Path;

int64_t calculateSize(const Path& url, const platform::FileManager& files, const std::atomic<bool>* stop) {
  const std::optional<platform::ItemAttributes> attributes = files.attributesOfItem(url);
  if (!attributes) return 0;
  if (attributes->isDirectory) {
    platform::EnumerationOptions options;
    options.fetchesModificationDate = false;
    options.staysOnMount = true;  // what a mount inside shows is not the item's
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

using platform::ActResult;
using platform::ItemState;
using platform::ListedItem;

// Paths ending in "." or "..", "/" and the home folder itself are never removed or moved.
bool refused(const Path& path, const Environment& env) {
  return platform::isRefusedRemovalTarget(path, env.homeDirectory);
}

// The administrator's step for the pinned item; true when the helper program reports it done (exit
// status 0). The helper walks the pinned trail itself, so nothing changed while the password
// prompt shows can redirect it; whom it acts for it learns from pkexec.
bool runPrivileged(const platform::PrivilegedRequest& request, const Environment& env) {
  if (env.privilegedHelper.empty()) return platform::isGone(request.item);
  return env.scriptRunner->runAsAdministrator(platform::privilegedCommand(env.privilegedHelper, request)) == 0;
}

bool removePinnedWithAdminPrivileges(const ListedItem& pinned, const Environment& env) {
  platform::PrivilegedRequest request;
  request.action = platform::PrivilegedRequest::Action::remove;
  request.item = pinned;
  return runPrivileged(request, env);
}

// Removal for good; when the file manager is denied, the privileged removal. The step's own outcome
// decides: one that another removal took away meanwhile is done.
bool removeForGood(const ListedItem& pinned, const Environment& env) {
  const ActResult result = env.files().removeItem(pinned);
  if (result == ActResult::done) return true;
  if (result != ActResult::denied) return false;
  return removePinnedWithAdminPrivileges(pinned, env);
}

enum class LastResort { privilegedMoveGivingOwnershipBack, none };

// The move scheme of the uninstaller and the duplicate finder; only the last resort differs.
bool moveToTrashScheme(const ListedItem& item, const Environment& env, LastResort lastResort, bool* toHiddenTrash) {
  if (toHiddenTrash) *toHiddenTrash = false;
  const platform::FileManager& files = env.files();
  if (refused(item.path, env)) return false;
  const std::optional<ListedItem> pinned = platform::pinnedItem(item);
  if (!pinned) return files.itemState(item) == ItemState::absent;
  files.clearFileFlags(*pinned);
  if (env.trash->trashItem(*pinned)) return true;

  const platform::HeldFolder fallback = platform::openHomeFallbackTrash(env.homeDirectory, ::geteuid());
  if (!fallback.isOpen()) return platform::isGone(*pinned);
  const ActResult moved = files.moveItem(*pinned, fallback);
  bool done = moved == ActResult::done;
  if (!done && moved == ActResult::denied && lastResort != LastResort::none) {
    platform::PrivilegedRequest request;
    request.action = platform::PrivilegedRequest::Action::moveToHomeTrash;
    request.item = *pinned;
    done = runPrivileged(request, env);
  }
  if (toHiddenTrash) *toHiddenTrash = done;
  return done;
}

}  // namespace

Path trailBase(const Path& folder, const Path& home) {
  return platform::liesBelow(folder.native(), home.native()) ? home : folder.parent_path();
}

bool deleteWithAdminPrivileges(const ListedItem& item, const Environment& env) {
  if (refused(item.path, env)) return false;
  const std::optional<ListedItem> pinned = platform::pinnedItem(item);
  if (!pinned) return env.files().itemState(item) == ItemState::absent;
  return removePinnedWithAdminPrivileges(*pinned, env);
}

bool deleteItemSafely(const ListedItem& item, bool isTrashGroup, const Environment& env, bool* removedForGood) {
  if (removedForGood) *removedForGood = false;
  if (refused(item.path, env)) return false;
  const std::optional<ListedItem> pinned = platform::pinnedItem(item);
  if (!pinned) return env.files().itemState(item) == ItemState::absent;
  if (!isTrashGroup && env.trash->trashItem(*pinned)) return true;
  const bool removed = removeForGood(*pinned, env);
  if (removedForGood) *removedForGood = removed;
  return removed;
}

bool uninstallerMoveToTrash(const ListedItem& item, const Environment& env) {
  return moveToTrashScheme(item, env, LastResort::privilegedMoveGivingOwnershipBack, nullptr);
}

bool duplicateMoveToTrash(const ListedItem& item, const Environment& env) {
  return moveToTrashScheme(item, env, LastResort::none, nullptr);
}

bool uninstallerMoveToTrashTellingWhere(const ListedItem& item, const Environment& env, bool* toHiddenTrash) {
  return moveToTrashScheme(item, env, LastResort::privilegedMoveGivingOwnershipBack, toHiddenTrash);
}

bool duplicateMoveToTrashTellingWhere(const ListedItem& item, const Environment& env, bool* toHiddenTrash) {
  return moveToTrashScheme(item, env, LastResort::none, toHiddenTrash);
}

QString hiddenTrashText(int count, const QString& singular, const QString& plural) {
  if (count <= 0) return {};
  return platform::countedNoun(count, singular, plural) +
         (count == 1 ? QStringLiteral(" went to the hidden folder ~/.Trash, as the Trash could not take it.")
                     : QStringLiteral(" went to the hidden folder ~/.Trash, as the Trash could not take them."));
}

}  // namespace removal
