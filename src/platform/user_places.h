#pragma once

#include "platform/path.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace platform {

// The home's standard folders.
enum class StandardFolder { desktop, documents, downloads, movies, music, pictures };

// Where the user's desktop keeps things: the XDG cache home and the home's standard folders.
struct UserPlaces {
  Path cacheHome;
  std::array<Path, 6> folders;  // indexed by StandardFolder; empty where the desktop turns the folder off

  const Path& folder(StandardFolder which) const { return folders[static_cast<size_t>(which)]; }
  // The folders asked for, in that order, leaving out those turned off and any named twice.
  std::vector<Path> folderList(std::initializer_list<StandardFolder> which) const;

  // The current user's: $XDG_CACHE_HOME when it is absolute and does not hold the home folder, else
  // $HOME/.cache; the folders as
  // QStandardPaths reports them (xdg-user-dirs' user-dirs.dirs, so names may be translated and
  // Movies is the Videos folder). A folder set to the home itself is turned off.
  static UserPlaces current();
  // The defaults of the specifications under `home`: home/.cache, home/Desktop, home/Documents,
  // home/Downloads, home/Videos, home/Music and home/Pictures.
  static UserPlaces defaultsUnder(const Path& home);
};

}  // namespace platform
