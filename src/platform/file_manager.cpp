/*
 * Answers questions about paths, lists and walks folders, and forwards moves and removals, on top
 * of POSIX calls. Queries that take a plain path go straight to the system; those that take a
 * listed item or a base folder go through a trail of folder identities, so that a folder swapped
 * for another is noticed. The recursive walk keeps a stack of frames in step with a folder trail,
 * one frame for each folder being read. It hands out a folder before its contents and enters that
 * folder on the following call, which leaves the caller a moment to skip it.
 */
#include "platform/file_manager.h"

#include "platform/dir_listing.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Short-circuiting keeps the reads inside the string: name[2] is looked at once name[1] is known
// to be a dot. A name such as "..a" is an ordinary entry.
bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QDateTime modificationDateOf(const struct stat& st) {
  // Nanoseconds are cut to whole milliseconds: 5 s and 250999999 ns give 5250. The cast comes
  // before the multiplication so that the product is computed in 64 bits.
  const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  // UTC: no time-zone lookup per entry, and no shared libc time-zone state across walker threads.
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Depth first, each folder opened relative to its parent (never by a full path, so depth is
// bounded neither by PATH_MAX nor by the descriptor limit: a FolderTrail keeps only the deepest
// folders open). A folder whose descriptor the trail closes is read to its end first.
class PosixDirectoryEnumerator : public DirectoryEnumerator {
 public:
  PosixDirectoryEnumerator(OpenFolder root, Path rootPath, EnumerationOptions options)
      : options_(options), trail_(std::move(root)) {
    // A trail level is also an index into frames_, with the root at 0. The hook runs while the
    // descriptor is still open, so the frame can read its remaining names ahead.
    trail_.setBeforeClose([this](size_t level, int) { frames_[level]->drain(); });
    pushFrame(std::move(rootPath), 1);
  }
  // An enumerator that yields nothing (a folder on a pseudo file system).
  PosixDirectoryEnumerator() = default;

  // Returns a pointer to current_, which the next call overwrites; a caller that keeps an entry
  // must copy it. Once the frames run out, further calls keep returning null.
  const EnumeratedEntry* next() override {
    // The descent put off by the previous call happens first, while current_ still describes that
    // folder and the trail still ends at its parent.
    if (pendingDescent_) {
      pendingDescent_ = false;
      descendIntoCurrent();
    }
    while (!frames_.empty()) {
      Frame& frame = *frames_.back();
      std::string_view name;
      unsigned char type = DT_UNKNOWN;
      if (!frame.next(&name, &type)) {
        popFrame();
        continue;
      }
      // Skipping here leaves pendingDescent_ false, so a hidden folder's contents are left out
      // along with it.
      if (options_.skipsHiddenFiles && name[0] == '.') continue;
      const int fd = trail_.lastFd();
      if (fd < 0) {  // the folder can no longer be reached as the one listed
        popFrame();
        continue;
      }
      fill(frame, fd, name, type);
      pendingDescent_ = current_.isDirectory;
      return &current_;
    }
    return nullptr;
  }

  // Has an effect between the next() that returned a folder and the following one, as that is
  // where the descent takes place.
  void skipDescendants() override { pendingDescent_ = false; }

 private:
  // One folder being listed: read from its descriptor while that is open, else from what was read
  // ahead when the trail closed it.
  struct Frame {
    Path path;
    // Depth of the entries in this folder, not of the folder itself: items directly under the root
    // have level 1.
    int level = 1;
    std::vector<char> buffer;
    // Reads into buffer, so buffer must not be released or resized while this is set.
    std::optional<FolderListing> listing;
    // Names and types read ahead by drain(); restNext is the first one not yet handed out.
    std::vector<std::pair<std::string, unsigned char>> rest;
    size_t restNext = 0;
    // Owns the name last taken from rest, as the view given out by next() needs storage that lasts
    // until the following call.
    std::string current;

    bool next(std::string_view* name, unsigned char* type) {
      if (listing) {
        ListedEntry entry;
        if (!listing->next(&entry)) return false;
        *name = entry.name;
        *type = entry.type;
        return true;
      }
      if (restNext == rest.size()) return false;
      current = std::move(rest[restNext].first);
      *type = rest[restNext].second;
      ++restNext;
      *name = current;
      return true;
    }
    // Picks up where next() stopped, so entries already handed out are not repeated. Does nothing
    // on a frame that was drained before.
    void drain() {
      if (!listing) return;
      ListedEntry entry;
      while (listing->next(&entry)) rest.emplace_back(entry.name, entry.type);
      // The listing goes before the buffer it reads into. Freeing the buffer means a deep chain of
      // drained folders holds just their remaining names.
      listing.reset();
      buffer = {};
    }
  };

  // The trail must already end at the folder to be listed, because the listing is built on
  // lastFd().
  void pushFrame(Path path, int level) {
    auto frame = std::make_unique<Frame>();
    frame->path = std::move(path);
    frame->level = level;
    frame->buffer.resize(16 * 1024);
    frame->listing.emplace(trail_.lastFd(), frame->buffer.data(), frame->buffer.size(), false);
    frames_.push_back(std::move(frame));
  }

  void popFrame() {
    frames_.pop_back();
    // Keeps the trail as deep as the frame stack. The root is not left: popping its frame ends the
    // walk.
    if (!frames_.empty()) trail_.leave();
  }

  void fill(const Frame& frame, int fd, std::string_view name, unsigned char type) {
    // Starts from a blank entry so that sizes or a date from the previous one cannot show through
    // when the status is unreadable.
    current_ = EnumeratedEntry{};
    current_.name = name;
    current_.path = frame.path / current_.name;
    current_.level = frame.level;
    struct stat st;
    // A symbolic link is described as itself, so a link to a folder is not a directory here and
    // the walk does not follow it into a loop.
    if (::fstatat(fd, current_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      current_.isDirectory = S_ISDIR(st.st_mode);
      current_.isSymbolicLink = S_ISLNK(st.st_mode);
      current_.isRegularFile = S_ISREG(st.st_mode);
      current_.logicalSize = static_cast<int64_t>(st.st_size);
      // st_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
      // bytes. A sparse file can therefore have less allocated than its logical size.
      current_.allocatedSize = static_cast<int64_t>(st.st_blocks) * 512;
      if (options_.fetchesModificationDate) current_.modificationDate = modificationDateOf(st);
    } else {
      // Status unreadable: the listed type where the file system reports it, no sizes.
      current_.isDirectory = type == DT_DIR;
      current_.isSymbolicLink = type == DT_LNK;
      current_.isRegularFile = type == DT_REG;
    }
    current_.isPackage = current_.isDirectory && isPackageExtension(pathExtension(current_.name));
  }

  void descendIntoCurrent() {
    if (frames_.empty()) return;
    if (options_.skipsPackageDescendants && current_.isPackage) return;
    // Must be asked before enter(), while lastFd() is still the parent in which the name is looked
    // up.
    if (options_.staysOnMount && startsMountIn(trail_.lastFd(), current_.name.c_str())) return;
    // A mount point may start a pseudo file system; the trail refuses those.
    if (!trail_.enter(current_.name.c_str())) return;
    // Comes after enter(), which makes the new folder the last one. When any check above returns,
    // the folder itself has been reported and the walk goes on with its siblings.
    pushFrame(current_.path, current_.level + 1);
  }

  EnumerationOptions options_;
  FolderTrail trail_;
  std::vector<std::unique_ptr<Frame>> frames_;
  EnumeratedEntry current_;
  bool pendingDescent_ = false;
};

}  // namespace

Path PosixFileManager::homeDirectoryForCurrentUser() const {
  if (const char* home = std::getenv("HOME"); home && *home) return Path(home);
  if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return Path(pw->pw_dir);
  return Path("/");
}

// Follows symbolic links, so a dangling link counts as absent, as does a path whose parent may not
// be searched.
bool PosixFileManager::fileExists(const Path& path) const {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool PosixFileManager::fileExists(const Path& path, bool* isDirectory) const {
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // st is filled in only when the call succeeded, hence the test of exists first; a missing item
  // sets the flag to false.
  if (isDirectory) *isDirectory = exists && S_ISDIR(st.st_mode);
  return exists;
}

std::optional<std::vector<DirectoryEntry>> PosixFileManager::contentsOfDirectory(const Path& dir,
                                                                                 bool skipsHiddenFiles) const {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (struct dirent* e = ::readdir(d)) {
    if (isDotOrDotDot(e->d_name)) continue;
    if (skipsHiddenFiles && e->d_name[0] == '.') continue;
    DirectoryEntry entry;
    entry.name = e->d_name;
    entry.path = dir / entry.name;
    unsigned char type = e->d_type;
    // Some file systems leave the type out of the listing. Anything that is neither folder nor
    // link becomes DT_REG, which suffices for the two flags below; if the status fails too, both
    // flags stay false and the entry is still listed.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
    }
    entry.isDirectory = type == DT_DIR;
    entry.isSymbolicLink = type == DT_LNK;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::unique_ptr<DirectoryEnumerator> PosixFileManager::enumerator(const Path& dir,
                                                                  EnumerationOptions options) const {
  bool pseudo = false;
  OpenFolder root = openRootFolder(dir, &pseudo);
  // Tested before isOpen(), so a pseudo file system gives an empty walk, while a folder that
  // cannot be opened gives null.
  if (pseudo) return std::make_unique<PosixDirectoryEnumerator>();
  if (!root.isOpen()) return nullptr;
  return std::make_unique<PosixDirectoryEnumerator>(std::move(root), dir, options);
}

std::optional<ItemAttributes> PosixFileManager::attributesOfItem(const Path& path) const {
  struct stat st;
  // Describes a link itself, not its target, unlike fileExists().
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  ItemAttributes a;
  a.size = static_cast<int64_t>(st.st_size);
  a.modificationDate = modificationDateOf(st);
  a.isDirectory = S_ISDIR(st.st_mode);
  a.isSymbolicLink = S_ISLNK(st.st_mode);
  a.isRegularFile = S_ISREG(st.st_mode);
  return a;
}

ItemState PosixFileManager::itemState(const ListedItem& item) const { return ReachedParent::reach(item).state(); }

std::optional<std::vector<DirectoryEntry>> PosixFileManager::contentsOfFixedFolder(const Path& base, const Path& folder,
                                                                                   bool skipsHiddenFiles,
                                                                                   ItemTrail* folderTrail) const {
  ItemTrail trail;
  int fd = -1;
  // The base has no parent within the trail, so it is opened directly; trailing slashes must not
  // make it look like a different folder.
  if (withoutTrailingSlashes(folder.native()) == withoutTrailingSlashes(base.native())) {
    ItemState state = ItemState::unreachable;
    trail.base = base;
    fd = openFolderAlongTrail(base, base, {}, &trail.folders, &state);
  } else {
    ReachedParent parent = ReachedParent::reach(ListedItem(folder, ItemTrail{base, {}, std::nullopt}), &trail);
    if (parent.state() != ItemState::present) return std::nullopt;
    fd = ::openat(parent.fd(), parent.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The folder was the trail's item while being reached. It now becomes the last of the folders
    // and the item is cleared, so the trail leads to the folder as the parent of the entries
    // listed.
    if (fd >= 0) trail.folders.push_back(*trail.item);
    trail.item.reset();
  }
  if (fd < 0) return std::nullopt;
  // On success the stream owns fd and closedir() closes it; on failure fd must be closed here.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  while (struct dirent* e = ::readdir(d)) {
    if (isDotOrDotDot(e->d_name)) continue;
    if (skipsHiddenFiles && e->d_name[0] == '.') continue;
    struct stat st;
    // Every entry returned carries an identity, so one whose status cannot be read is left out,
    // whereas contentsOfDirectory() keeps it.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    DirectoryEntry entry;
    entry.name = e->d_name;
    entry.path = folder / entry.name;
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.isSymbolicLink = S_ISLNK(st.st_mode);
    entry.identity = identityOf(st);
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  // Written only on success; after a failure the caller's trail is as it was.
  if (folderTrail) *folderTrail = std::move(trail);
  return entries;
}

std::optional<ItemTrail> PosixFileManager::trailTo(const Path& base, const Path& item) const {
  ItemTrail trail;
  // Starts from a trail that knows just the base; reaching the item fills in the rest.
  if (ReachedParent::reach(ListedItem(item, ItemTrail{base, {}, std::nullopt}), &trail).state() != ItemState::present) {
    return std::nullopt;
  }
  return trail;
}

bool PosixFileManager::isReadable(const Path& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool PosixFileManager::isWritable(const Path& path) const { return ::access(path.c_str(), W_OK) == 0; }

// Tries the open itself, so the answer is also false for anything that is not a folder.
bool PosixFileManager::isDirectoryListable(const Path& path) const {
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

ActResult PosixFileManager::moveItem(const ListedItem& from, const HeldFolder& into, std::string* placed) const {
  // The refusal comes before anything is touched; removeItem() applies the same test.
  if (isRefusedRemovalTarget(from.path, homeDirectoryForCurrentUser())) return ActResult::refused;
  return moveItemInto(from, into, NumberedNaming(lastComponent(from.path)), placed);
}

ActResult PosixFileManager::removeItem(const ListedItem& item) const {
  if (isRefusedRemovalTarget(item.path, homeDirectoryForCurrentUser())) return ActResult::refused;
  return removeItemForGood(item);
}

bool PosixFileManager::createDirectory(const Path& path, bool withIntermediateDirectories) const {
  // Without intermediates an existing folder counts as failure, while the loop below accepts one.
  // The umask narrows the mode in both cases.
  if (!withIntermediateDirectories) return ::mkdir(path.c_str(), 0777) == 0;
  std::string prefix;
  const std::string& s = path.native();
  size_t pos = 0;
  // Makes each prefix in turn, parents first. "/a//b" gives "", "/a", "/a/" and "/a//b"; the empty
  // one and the one ending in a slash are passed over, so doubled and trailing slashes do no harm.
  while (pos <= s.size()) {
    size_t slash = s.find('/', pos);
    if (slash == std::string::npos) slash = s.size();
    prefix = s.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix.back() == '/') continue;
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a file has the name, so the final path is checked to be a folder.
  bool isDir = false;
  return fileExists(path, &isDir) && isDir;
}

void PosixFileManager::clearFileFlags(const ListedItem& item) const { clearItemFlags(item); }

bool isHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool isPackageExtension(const std::string& extension) {
  static const char* const kPackages[] = {"app",    "appex",     "bundle",      "framework",
                                          "kext",   "plugin",    "xpc",         "prefpane",
                                          "saver",  "component", "qlgenerator", "mdimporter",
                                          "systemextension"};
  for (const char* p : kPackages) {
    // Equal lengths are required, so "application" does not match "app". Case is ignored, and the
    // extension is expected without its dot.
    if (extension.size() == std::strlen(p) && ::strncasecmp(extension.c_str(), p, extension.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool isPseudoFileSystemType(long fsType) {
  // Magic numbers of the kernel's virtual file systems (linux/magic.h). devtmpfs reports the
  // tmpfs number and so cannot be told from a real tmpfs here.
  static const unsigned long kPseudo[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x6165676c,  // pstore
      0xcafe4a11,  // bpf
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x19800202,  // mqueue
      0x958458f6,  // hugetlbfs
      0x0187,      // autofs
      0x42494e4d,  // binfmt_misc
      0xf97cff8c,  // selinuxfs
      0x43415d53,  // smackfs
      0xde5e81e4,  // efivarfs
      0x6e736673,  // nsfs
      0x07655821,  // resctrl
      0x67596969,  // rpc_pipefs
      0x6e667364,  // nfsd
      0x9fa2,      // usbdevfs
  };
  // Where the type field is a signed 32-bit value, a number such as 0xf97cff8c arrives negative
  // and widens with its upper bits set; the mask brings it back to the form in the table.
  const unsigned long type = static_cast<unsigned long>(fsType) & 0xffffffffUL;
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

}  // namespace platform
