/*
 * Builds the set of services an engine works through. withHome derives every path from one home
 * folder, and system starts from that result and then puts in the user's own Trash and places.
 */
#include "engines/environment.h"

#include "platform/system_statistics.h"

Environment Environment::system() {
  auto fm = std::make_shared<platform::PosixFileManager>();
  Environment env = withHome(fm->homeDirectoryForCurrentUser());
  env.fileManager = fm;
  // An empty answer keeps the Trash that withHome placed under the home, so homeTrash is set
  // either way.
  if (platform::Path trash = platform::freedesktopHomeTrash(); !trash.empty()) env.homeTrash = std::move(trash);
  env.places = platform::UserPlaces::current();
  return env;
}

Environment Environment::withHome(const platform::Path& home) {
  Environment env;
  env.homeDirectory = home;
  env.homeTrash = home / ".local/share/Trash";
  env.applicationFolders = {platform::Path("/Applications"), home / "Applications"};
  env.places = platform::UserPlaces::defaultsUnder(home);
  env.fileManager = std::make_shared<platform::PosixFileManager>();
  env.trash = std::make_shared<platform::FreedesktopTrash>();
  env.scriptRunner = std::make_shared<platform::SystemScriptRunner>();
  env.statistics = platform::makeSystemStatistics();
  env.privilegedHelper = platform::privilegedHelperBesideExecutable();
  return env;
}
