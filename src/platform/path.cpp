#include "platform/path.h"

#include <climits>
#include <sys/stat.h>
#include <cstdlib>

namespace platform {

ItemTrail listedTrail(Path base, std::span<const FileIdentity> folders, std::optional<FileIdentity> item) {
  return ItemTrail{std::move(base), std::vector<FileIdentity>(folders.begin(), folders.end()), item};
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

QString displayPath(const Path& path) { return displayName(path.native()); }

QString displayName(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Path pathFromQString(const QString& text) { return Path(text.toUtf8().toStdString()); }

// Trailing slashes are skipped before the cut: in "/usr/lib/" end is 7 and slash is 4, so three
// bytes from index 5 give "lib".
std::string lastComponent(const Path& path) {
  const std::string& s = path.native();
  size_t end = s.find_last_not_of('/');
  // No byte other than a slash: an empty path gives an empty name, "//" gives "/".
  if (end == std::string::npos) return s.empty() ? std::string() : std::string("/");
  size_t slash = s.rfind('/', end);
  size_t begin = slash == std::string::npos ? 0 : slash + 1;
  return s.substr(begin, end + 1 - begin);
}

std::string pathExtension(const Path& path) { return std::string(extensionOf(path.native())); }

std::string_view extensionOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // Only the last dot counts, so "archive.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

std::string withoutTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool liesBelow(const std::string& path, const std::string& folder) {
  // The strict size test keeps a folder from lying below itself and makes path[folder.size()] a
  // valid index. That byte must be a slash, or "/ab" would count as below "/a".
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

namespace {

std::optional<std::string> realpathOf(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it is copied and freed
  // here.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace

bool endsInDotSegment(const Path& path) {
  const std::string s = withoutTrailingSlashes(path.native());
  const size_t slash = s.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(s) : std::string_view(s).substr(slash + 1);
  return name == "." || name == "..";
}

std::optional<Path> resolvedItemPath(const Path& path) {
  const std::string s = withoutTrailingSlashes(path.native());
  if (s.empty() || endsInDotSegment(s)) return std::nullopt;
  if (s == "/") return Path("/");
  const size_t slash = s.rfind('/');
  const std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  // A bare name lies in the working folder. For "/a" the slash is at 0 and the cut would be empty,
  // so the root is named outright.
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0                ? std::string("/")
                                                         : s.substr(0, slash);
  std::optional<std::string> real = realpathOf(folder);
  if (!real) return std::nullopt;
  // realpath ends only the root in a slash; the others need one before the name is appended.
  if (real->back() != '/') *real += '/';
  return Path(*real + name);
}

std::optional<Path> resolvedPath(const Path& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> real = realpathOf(path.native());
  if (!real) return std::nullopt;
  return Path(*real);
}

bool isRefusedRemovalTarget(const Path& path, const Path& home) {
  if (endsInDotSegment(path)) return true;
  const std::optional<Path> item = resolvedItemPath(path);
  if (!item) return false;  // its folder cannot be reached: nothing there to protect
  if (item->native() == "/") return true;
  if (home.empty()) return false;
  // The home folder itself, named through links or not, and the home path as written.
  const std::optional<Path> realHome = resolvedPath(home);
  // With a home of /home/u linking to /data/u, realHome is /data/u and homeItem is /home/u; both
  // the target and the link are refused.
  const std::optional<Path> homeItem = resolvedItemPath(home);
  return (realHome && item->native() == realHome->native()) || (homeItem && item->native() == homeItem->native());
}

}  // namespace platform
