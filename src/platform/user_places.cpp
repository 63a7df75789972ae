#include "platform/user_places.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

constexpr QStandardPaths::StandardLocation kLocations[] = {
    QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
    QStandardPaths::MoviesLocation,  QStandardPaths::MusicLocation,     QStandardPaths::PicturesLocation,
};

constexpr const char* kDefaultNames[] = {"Desktop", "Documents", "Downloads", "Videos", "Music", "Pictures"};

static_assert(std::size(kLocations) == std::tuple_size_v<decltype(UserPlaces::folders)>);
static_assert(std::size(kDefaultNames) == std::tuple_size_v<decltype(UserPlaces::folders)>);

// The path without "." segments and trailing slashes, so "/home/a/" and "/home/a" compare equal.
Path normalized(const Path& path) {
  Path out = path.lexically_normal();
  if (out.has_parent_path() && !out.has_filename()) out = out.parent_path();
  return out;
}

// True when `inner` is `outer` or lies below it (as text, links not followed).
bool isWithin(const Path& inner, const Path& outer) {
  const Path relative = normalized(inner).lexically_relative(normalized(outer));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::vector<Path> UserPlaces::folderList(std::initializer_list<StandardFolder> which) const {
  std::vector<Path> list;
  for (StandardFolder each : which) {
    const Path& path = folder(each);
    if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  }
  return list;
}

UserPlaces UserPlaces::current() {
  const Path home = pathFromQString(QDir::homePath());
  UserPlaces places;
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  places.cacheHome = cacheHome && cacheHome[0] == '/' ? Path(cacheHome) : home / ".cache";
  // Every child of the cache home is offered for cleaning: one that holds the home would offer the
  // user's own folders.
  if (isWithin(home, places.cacheHome)) places.cacheHome = home / ".cache";
  for (size_t i = 0; i < places.folders.size(); ++i) {
    const QString location = QStandardPaths::writableLocation(kLocations[i]);
    if (location.isEmpty()) continue;
    const Path folder = pathFromQString(location);
    if (normalized(folder) != normalized(home)) places.folders[i] = folder;
  }
  return places;
}

UserPlaces UserPlaces::defaultsUnder(const Path& home) {
  UserPlaces places;
  places.cacheHome = home / ".cache";
  for (size_t i = 0; i < places.folders.size(); ++i) places.folders[i] = home / kDefaultNames[i];
  return places;
}

}  // namespace platform
