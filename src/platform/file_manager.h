#pragma once

#include "platform/item_actions.h"
#include "platform/path.h"

#include <QDateTime>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One entry of a one-level listing.
struct DirectoryEntry {
  std::string name;  // bytes, as listed
  Path path;         // folder path + "/" + name
  bool isDirectory = false;  // the entry itself (a link to a folder is not a folder)
  bool isSymbolicLink = false;
  std::optional<FileIdentity> identity;  // filled by contentsOfFixedFolder
};

struct EnumerationOptions {
  bool skipsHiddenFiles = false;       // names beginning with "."
  bool skipsPackageDescendants = false;  // do not enter bundles (.app and the like)
  bool fetchesModificationDate = true;   // off for walks that only measure (saves a clock lookup)
  bool staysOnMount = false;             // do not enter a folder that starts another mount (bind mounts included)
};

// One entry met by a deep enumeration, with its resource values fetched in advance.
struct EnumeratedEntry {
  Path path;
  std::string name;
  int level = 1;  // 1 for the folder's own entries
  bool isDirectory = false;  // folder flag; a symbolic link is never a folder here
  bool isSymbolicLink = false;
  bool isRegularFile = false;
  bool isPackage = false;
  std::optional<int64_t> logicalSize;
  std::optional<int64_t> allocatedSize;
  std::optional<QDateTime> modificationDate;
};

// Deep walk below a folder (which may itself be named through a link). Unreadable entries are
// passed over; the walk never follows links below the folder and never descends into kernel pseudo
// file systems (proc, sysfs and the like).
class DirectoryEnumerator {
 public:
  virtual ~DirectoryEnumerator() = default;
  // The next entry, or nullptr at the end. The pointer stays valid until the next call.
  virtual const EnumeratedEntry* next() = 0;
  // Do not descend into the entry last returned by next().
  virtual void skipDescendants() = 0;
};

struct ItemAttributes {
  int64_t size = 0;  // logical size
  QDateTime modificationDate;
  bool isDirectory = false;
  bool isSymbolicLink = false;
  bool isRegularFile = false;
};

// The file operations the engines use. Every path is bytes. The real implementation works through
// POSIX calls; tests derive from it to make single operations refuse.
class FileManager {
 public:
  virtual ~FileManager() = default;

  virtual Path homeDirectoryForCurrentUser() const = 0;

  // True when something exists at the path; a final symbolic link is followed, so a dangling link
  // reports false. Removals test with itemState, which never follows a link.
  virtual bool fileExists(const Path& path) const = 0;
  virtual bool fileExists(const Path& path, bool* isDirectory) const = 0;

  // One level. nullopt when the folder cannot be listed.
  virtual std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const Path& dir,
                                                                         bool skipsHiddenFiles) const = 0;
  // Deep walk; nullptr when the folder cannot be opened.
  virtual std::unique_ptr<DirectoryEnumerator> enumerator(const Path& dir,
                                                          EnumerationOptions options = {}) const = 0;

  // Attributes of the item itself (a final link is not followed). nullopt when it cannot be read.
  virtual std::optional<ItemAttributes> attributesOfItem(const Path& path) const = 0;

  // The listed item's state along its trail; a dangling link is present.
  virtual ItemState itemState(const ListedItem& item) const = 0;
  // One level of `folder`, reached from `base` (opened by its path) without following a link; the
  // folder itself must not be one. Each entry carries its identity; `folderTrail` receives the trail
  // for the folder's entries. nullopt when the folder cannot be reached or listed.
  virtual std::optional<std::vector<DirectoryEntry>> contentsOfFixedFolder(const Path& base, const Path& folder,
                                                                           bool skipsHiddenFiles,
                                                                           ItemTrail* folderTrail) const = 0;
  // The trail from base to an existing item, every identity on the way recorded; nullopt when the
  // item is absent or cannot be reached without following a link.
  virtual std::optional<ItemTrail> trailTo(const Path& base, const Path& item) const = 0;

  virtual bool isReadable(const Path& path) const = 0;
  virtual bool isWritable(const Path& path) const = 0;
  // True when the folder can be opened for listing.
  virtual bool isDirectoryListable(const Path& path) const = 0;

  // The item operations are those of platform/item_actions.h, which states their rules.
  // Moves the item into the held folder under its name, else "base (1).ext", "base (2).ext", ...
  virtual ActResult moveItem(const ListedItem& from, const HeldFolder& into, std::string* placed = nullptr) const = 0;
  // Removes the item for good, a folder with all it holds.
  virtual ActResult removeItem(const ListedItem& item) const = 0;
  virtual bool createDirectory(const Path& path, bool withIntermediateDirectories) const = 0;
  // Clears the item's own immutable and append-only flags where permitted; outcome not read.
  virtual void clearFileFlags(const ListedItem& item) const = 0;
};

// The POSIX implementation.
class PosixFileManager : public FileManager {
 public:
  Path homeDirectoryForCurrentUser() const override;
  bool fileExists(const Path& path) const override;
  bool fileExists(const Path& path, bool* isDirectory) const override;
  std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const Path& dir,
                                                                 bool skipsHiddenFiles) const override;
  std::unique_ptr<DirectoryEnumerator> enumerator(const Path& dir, EnumerationOptions options = {}) const override;
  std::optional<ItemAttributes> attributesOfItem(const Path& path) const override;
  ItemState itemState(const ListedItem& item) const override;
  std::optional<std::vector<DirectoryEntry>> contentsOfFixedFolder(const Path& base, const Path& folder,
                                                                   bool skipsHiddenFiles,
                                                                   ItemTrail* folderTrail) const override;
  std::optional<ItemTrail> trailTo(const Path& base, const Path& item) const override;
  bool isReadable(const Path& path) const override;
  bool isWritable(const Path& path) const override;
  bool isDirectoryListable(const Path& path) const override;
  ActResult moveItem(const ListedItem& from, const HeldFolder& into, std::string* placed = nullptr) const override;
  ActResult removeItem(const ListedItem& item) const override;
  bool createDirectory(const Path& path, bool withIntermediateDirectories) const override;
  void clearFileFlags(const ListedItem& item) const override;
};

// Name rules shared by the walkers.
bool isHiddenName(const std::string& name);
// A folder whose extension marks a bundle (app, bundle, framework, plugin, kext, xpc, appex, ...),
// compared case-insensitively.
bool isPackageExtension(const std::string& extension);
// True for kernel pseudo file systems (proc, sysfs, devtmpfs, devpts, cgroup, debugfs, tracefs, ...)
// given the f_type of statfs.
bool isPseudoFileSystemType(long fsType);

// True when both listed items, each opened along its trail without following a final link (and
// without blocking on a FIFO or device put in its place), are regular files, still the ones their
// trails record, of the same length and bytes. False when either cannot be reached or read.
bool haveSameContents(const ListedItem& a, const ListedItem& b);

}  // namespace platform
