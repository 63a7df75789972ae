#include "platform/trash.h"

#include "platform/logging.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org Trash: files/NAME holds the item, info/NAME.trashinfo its original path and
// deletion date. Items on the home Trash's device go to the home Trash; others to the Trash at the
// top of their own mount ($topdir/.Trash/$uid, else $topdir/.Trash-$uid).

namespace platform {

namespace {

bool lstatOf(const Path& path, struct stat* st) { return ::lstat(path.c_str(), st) == 0; }


bool makeFolder(const Path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  return errno == EEXIST && lstatOf(path, &st) && S_ISDIR(st.st_mode);
}

bool makeFolders(const Path& path, mode_t mode) {
  std::error_code ec;
  if (!std::filesystem::exists(path.parent_path(), ec)) std::filesystem::create_directories(path.parent_path(), ec);
  return makeFolder(path, mode);
}

// A Trash folder usable by this user: files/ and info/ inside it exist or were made.
bool prepareTrash(const Path& trash) {
  return makeFolder(trash / "files", 0700) && makeFolder(trash / "info", 0700);
}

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

// The Trash folder of a mount top: $topdir/.Trash/$uid when $topdir/.Trash is a real folder with
// the sticky bit, else $topdir/.Trash-$uid; empty when neither can be used.
Path topTrashFolder(const Path& top) {
  const std::string uid = std::to_string(::getuid());
  struct stat st;
  const Path shared = top / ".Trash";
  if (lstatOf(shared, &st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const Path own = shared / uid;
    if (makeFolder(own, 0700) && lstatOf(own, &st) && st.st_uid == ::getuid() && prepareTrash(own)) return own;
  }
  const Path own = top / (".Trash-" + uid);
  if (makeFolder(own, 0700) && lstatOf(own, &st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
      prepareTrash(own)) {
    return own;
  }
  return {};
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

// The first `limit` bytes of text or fewer, not cutting a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The n-th candidate name of an entry: name, then "name.2", "name.3", ... keeping a file's
// extension last. A name too long for its info file is shortened, with a digest of the whole name
// so that different long names stay apart; the info file keeps the original path.
std::string candidateName(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  const std::string counter = n == 1 ? std::string() : "." + std::to_string(n);
  if (name.size() + counter.size() <= kMaxEntryName) return stem + counter + extension;
  if (extension.size() > 32) {
    stem = name;
    extension.clear();
  }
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

bool moveIntoTrash(const Path& item, const Path& trash, const std::string& recordedPath) {
  const std::string name = lastComponent(item);
  const std::string info = trashInfo(recordedPath);
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = candidateName(name, n);
    const Path infoPath = trash / "info" / (candidate + ".trashinfo");
    const Path target = trash / "files" / candidate;
    // The info file, made exclusively, reserves the name.
    int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat st;
    if (lstatOf(target, &st)) {
      ::close(fd);
      ::unlink(infoPath.c_str());
      continue;
    }
    const bool written = writeAll(fd, info);
    if (::close(fd) != 0 || !written || ::rename(item.c_str(), target.c_str()) != 0) {
      ::unlink(infoPath.c_str());
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

Path freedesktopHomeTrash() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return Path(dataHome) / "Trash";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return Path(home) / ".local/share/Trash";
}

bool FreedesktopTrash::trashItem(const Path& path) {
  const char* homeVariable = std::getenv("HOME");
  if (isRefusedRemovalTarget(path, homeVariable ? Path(homeVariable) : Path())) {
    qCInfo(lcTrash, "refused to move %s to the Trash", path.c_str());
    return false;
  }
  // The item as the system finds it: its folder resolved through every link, so the Trash chosen is
  // that of the volume which really holds it and the restore path names it.
  const std::optional<Path> resolved = resolvedItemPath(path);
  struct stat st;
  if (!resolved || !lstatOf(*resolved, &st)) return false;
  const Path& item = *resolved;

  const Path home = freedesktopHomeTrash();
  const std::optional<dev_t> homeDevice = home.empty() ? std::nullopt : deviceOf(home);
  bool moved = false;
  if (homeDevice && *homeDevice == st.st_dev) {
    moved = makeFolders(home, 0700) && prepareTrash(home) && moveIntoTrash(item, home, item.native());
  } else {
    const Path top = mountTop(item, st.st_dev);
    const Path trash = topTrashFolder(top);
    if (!trash.empty()) {
      const std::string relative = item.lexically_relative(top).native();
      moved = moveIntoTrash(item, trash, relative.empty() ? item.native() : relative);
    }
  }
  const bool gone = moved && !lstatOf(item, &st);
  if (!gone) qCInfo(lcTrash, "could not move %s to the Trash", item.c_str());
  return gone;
}

}  // namespace platform
