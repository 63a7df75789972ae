#include "platform/trash.h"

#include "platform/item_actions.h"
#include "platform/logging.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

// The freedesktop.org Trash: files/NAME holds the item, info/NAME.trashinfo its original path and
// deletion date. Items on the home Trash's device go to the home Trash; others to the Trash at the
// top of their own mount ($topdir/.Trash/$uid, else $topdir/.Trash-$uid).

namespace platform {

namespace {

// The device of the nearest existing ancestor of path (the path itself included).
std::optional<dev_t> deviceOf(Path path) {
  struct stat st;
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) return st.st_dev;
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return std::nullopt;
}

// The top folder of the mount that holds item (resolved): the last ancestor on the same device.
Path mountTop(const Path& item, dev_t device) {
  Path top = item.parent_path();
  for (;;) {
    Path up = top.parent_path();
    struct stat st;
    if (up == top || ::stat(up.c_str(), &st) != 0 || st.st_dev != device) return top;
    top = up;
  }
}

// A Trash folder held open: its files and info folders.
struct TrashFolders {
  HeldFolder files;
  HeldFolder info;
  bool isOpen() const { return files.isOpen() && info.isOpen(); }
};

// The files and info folders of an open Trash folder, made when missing; each the user's own and
// closed to group and others (with `makePrivate`, the user's own are closed first).
TrashFolders trashFoldersIn(const HeldFolder& trash, uid_t uid, bool makePrivate) {
  if (!trash.isOpen()) return {};
  return {openFolderIn(trash.fd(), trash.path(), "files", true, uid, makePrivate),
          openFolderIn(trash.fd(), trash.path(), "info", true, uid, makePrivate)};
}

// The home Trash, reached from the home folder when it lies there (else from its own parent) with
// no link on the way, each missing folder made 0700; the Trash and its folders are the user's and
// are made private when they are open to others.
TrashFolders homeTrashFolders(const Path& trash, const Path& home, uid_t uid) {
  const Path base = !home.empty() && liesBelow(trash.native(), withoutTrailingSlashes(home.native()))
                        ? Path(withoutTrailingSlashes(home.native()))
                        : trash.parent_path();
  return trashFoldersIn(openFolderFrom(base, trash, true, uid, true), uid, true);
}

// The Trash of a mount top, as the freedesktop rules allow: $topdir/.Trash/$uid when $topdir/.Trash
// is a real folder (no link) with the sticky bit, else $topdir/.Trash-$uid; each the user's own,
// closed to group and others. Closed when neither can be used.
TrashFolders topTrashFolders(const Path& top, uid_t uid) {
  const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (topFd < 0) return {};
  const HeldFolder topFolder(topFd, top);
  const std::string id = std::to_string(uid);
  const int sharedFd = ::openat(topFd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sharedFd >= 0) {
    const HeldFolder shared(sharedFd, top / ".Trash");
    struct stat st;
    if (::fstat(sharedFd, &st) == 0 && (st.st_mode & S_ISVTX)) {
      TrashFolders own = trashFoldersIn(openFolderIn(sharedFd, shared.path(), id, true, uid), uid, false);
      if (own.isOpen()) return own;
    }
  }
  return trashFoldersIn(openFolderIn(topFd, top, ".Trash-" + id, true, uid), uid, false);
}

std::string percentEncoded(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string trashInfo(const std::string& originalPath) {
  const QByteArray date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
  return "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + date.toStdString() + "\n";
}

// Longest name whose info file NAME.trashinfo still fits a file name.
constexpr size_t kMaxEntryName = 255 - sizeof(".trashinfo") + 1;

bool isIdentifierLabel(std::string_view label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Reverse-domain names of applications (com.example.app) and their files (com.example.app.plist).
bool startsLikeBundleIdentifier(const std::string& name, size_t* labels) {
  static const char* const kTopLevel[] = {"com", "org", "net", "io", "de", "uk", "fr", "jp", "co", "me", "dev", "app"};
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  for (;;) {
    const size_t dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  *labels = parts.size();
  if (parts.size() < 3 || !std::all_of(parts.begin(), parts.end(), isIdentifierLabel)) return false;
  return std::any_of(std::begin(kTopLevel), std::end(kTopLevel), [&](const char* tld) { return parts[0] == tld; });
}

// The length of the name's real extension with its dot, 0 when it has none: the text after the
// last dot when that is short and plain, except that a bundle identifier keeps its labels (only a
// fourth or later label is an extension).
size_t extensionLength(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return 0;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.size() > 16 || !isIdentifierLabel(extension)) return 0;
  size_t labels = 0;
  if (startsLikeBundleIdentifier(name, &labels) && labels < 4) return 0;
  return name.size() - dot;
}

// The n-th candidate name of an entry: name, then "name.2", "name.3", ... before a real extension
// ("report.2.pdf", "com.example.app.2"). A name too long for its info file is shortened, with a
// digest of the whole name so that different long names stay apart; the info file keeps the
// original path.
std::string candidateName(const std::string& name, uint64_t n) {
  const size_t extensionSize = extensionLength(name);
  std::string stem = name.substr(0, name.size() - extensionSize);
  std::string extension = name.substr(name.size() - extensionSize);
  const std::string counter = n == 1 ? std::string() : "." + std::to_string(n);
  if (name.size() + counter.size() <= kMaxEntryName) return stem + counter + extension;
  char digest[24];
  std::snprintf(digest, sizeof digest, "~%016llx",
                static_cast<unsigned long long>(std::hash<std::string>()(name)));
  const size_t room = kMaxEntryName - extension.size() - counter.size() - std::strlen(digest);
  return utf8Prefix(stem, room) + digest + counter + extension;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// The entry names of one Trash: a name is taken when files/ or info/ holds it; a name is reserved
// by making its info file exclusively, holding the original path and the deletion date.
class TrashNaming : public Naming {
 public:
  TrashNaming(const TrashFolders& trash, std::string name, std::string info)
      : trash_(trash), name_(std::move(name)), info_(std::move(info)) {}

  std::string candidate(uint64_t n) const override { return candidateName(name_, n); }

  bool taken(int filesFd, uint64_t n) const override {
    struct stat st;
    const std::string name = candidate(n);
    return ::fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
           ::fstatat(trash_.info.fd(), (name + ".trashinfo").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  int reserve(int filesFd, uint64_t n) const override {
    const std::string name = candidate(n);
    const std::string info = name + ".trashinfo";
    const int fd = ::openat(trash_.info.fd(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    struct stat st;
    int err = 0;
    if (::fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      err = EEXIST;  // an entry left without its info file
    } else if (!writeAll(fd, info_)) {
      err = EIO;
    }
    if (::close(fd) != 0 && err == 0) err = EIO;
    if (err != 0) ::unlinkat(trash_.info.fd(), info.c_str(), 0);
    return err;
  }

  void release(int, uint64_t n) const override {
    ::unlinkat(trash_.info.fd(), (candidate(n) + ".trashinfo").c_str(), 0);
  }

 private:
  const TrashFolders& trash_;
  std::string name_;
  std::string info_;
};

}  // namespace

Path freedesktopHomeTrash() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return Path(dataHome) / "Trash";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return Path(home) / ".local/share/Trash";
}

bool FreedesktopTrash::trashItem(const ListedItem& listed) {
  const char* homeVariable = std::getenv("HOME");
  const Path home = homeVariable ? Path(homeVariable) : Path();
  if (isRefusedRemovalTarget(listed.path, home)) {
    qCInfo(lcTrash, "refused to move %s to the Trash", listed.path.c_str());
    return false;
  }
  // The item reached along its trail; its folder as the system names it, so the Trash chosen is
  // that of the volume which really holds it and the restore path names it.
  const ReachedParent parent = ReachedParent::reach(listed);
  if (parent.state() != ItemState::present || parent.holdsMount()) return false;
  const std::optional<Path> folder = parent.folderPath();
  if (!folder) return false;
  const Path item = *folder / parent.name();
  const uid_t uid = ::geteuid();
  const dev_t device = parent.itemStatus().st.st_dev;

  const Path homeTrash = freedesktopHomeTrash();
  const std::optional<dev_t> homeDevice = homeTrash.empty() ? std::nullopt : deviceOf(homeTrash);
  TrashFolders trash;
  std::string recorded = item.native();
  if (!homeDevice || *homeDevice != device) {
    const Path top = mountTop(item, device);
    trash = topTrashFolders(top, uid);
    const std::string relative = item.lexically_relative(top).native();
    if (trash.isOpen() && !relative.empty()) recorded = relative;
  }
  // An item on its own volume's Trash; else, like any on the home's volume, in the home Trash
  // (copied there across volumes).
  if (!trash.isOpen() && homeDevice) trash = homeTrashFolders(homeTrash, home, uid);
  const ActResult moved =
      trash.isOpen() ? moveItemInto(parent, trash.files, TrashNaming(trash, parent.name(), trashInfo(recorded)))
                     : ActResult::refused;
  if (moved != ActResult::done) qCInfo(lcTrash, "could not move %s to the Trash", item.c_str());
  return moved == ActResult::done;
}

}  // namespace platform
