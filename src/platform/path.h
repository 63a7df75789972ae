#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace platform {

// File-system paths are byte strings; names need not be valid UTF-8.
using Path = std::filesystem::path;

// Device and inode number of a file-system object.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity a status names.
FileIdentity identityOf(const struct stat& status);

// How a removal reaches a listed item. It opens `base` by its path (links and all), then walks
// down to the item's parent one folder at a time without following a link, and acts relative to
// the parent. `folders` holds the identities of base and of each folder below it down to the
// parent as the listing saw them, `item` the item's own; each recorded one must still match. An
// empty base starts the walk at the item's parent; nothing recorded checks nothing.
struct ItemTrail {
  Path base;
  std::vector<FileIdentity> folders;
  std::optional<FileIdentity> item;
};

// The trail of an item a listing met on its way down from `base`: `folders` the identities of base
// and of each folder below it down to the item's parent, top first, `item` the item's own.
ItemTrail listedTrail(Path base, std::span<const FileIdentity> folders, std::optional<FileIdentity> item);

// An item to remove or move: its path and the trail to it.
struct ListedItem {
  ListedItem(Path itemPath) : path(std::move(itemPath)) {}  // NOLINT: a bare path walks from its parent
  ListedItem(Path itemPath, ItemTrail itemTrail) : path(std::move(itemPath)), trail(std::move(itemTrail)) {}

  Path path;
  ItemTrail trail;
};

// Text for display only (invalid UTF-8 sequences become replacement characters).
QString displayPath(const Path& path);
QString displayName(const std::string& bytes);

// A path from user-facing text (pickers, drops, settings).
Path pathFromQString(const QString& text);

// The last path component and its extension (text after the last dot, empty when none), as bytes.
std::string lastComponent(const Path& path);
std::string pathExtension(const Path& path);
// The same extension rule without allocating, as a view into `path`: the text after the last dot
// of the last component (trailing slashes ignored); empty when there is none, when the dot ends
// the name, or when the only dot leads it (".profile").
std::string_view extensionOf(std::string_view path);

// The text without trailing slashes ("/" stays).
std::string withoutTrailingSlashes(std::string s);
// True when `path` lies below `folder`, compared as text: it begins with the folder followed by a
// slash, or with the folder when that ends in one. An empty folder holds nothing.
bool liesBelow(const std::string& path, const std::string& folder);

// A path as the system resolves it, never simplified as text ("link/.." is the parent of the
// link's target): made absolute against the working folder, its folder part resolved by
// realpath, its last component kept, so a final link still names the link. nullopt when the
// folder part cannot be resolved or the last component is "." or "..".
std::optional<Path> resolvedItemPath(const Path& path);
// The path with every link followed (realpath); nullopt when it does not exist.
std::optional<Path> resolvedPath(const Path& path);
// True when the last component of the path is "." or ".." (trailing slashes ignored).
bool endsInDotSegment(const Path& path);
// A removal or move of the path is refused: it ends in "." or "..", or it resolves to "/" or to
// the home folder itself.
bool isRefusedRemovalTarget(const Path& path, const Path& home);

}  // namespace platform
