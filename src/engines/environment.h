#pragma once

#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform/script_runner.h"
#include "platform/trash.h"
#include "platform/user_places.h"

#include <memory>
#include <vector>

namespace platform {
class SystemStatistics;
}

// What an engine touches of the system. Engines take one, defaulting to the real system, so tests
// run on fixture folders with substitute services.
struct Environment {
  platform::Path homeDirectory;                     // the current user's home folder
  platform::Path homeTrash;  // the freedesktop home Trash (its files and info folders), which the system's moves fill
  std::vector<platform::Path> applicationFolders;  // "/Applications", then home + "Applications"
  platform::UserPlaces places;                     // the XDG cache home and the home's standard folders
  std::shared_ptr<platform::FileManager> fileManager;
  std::shared_ptr<platform::Trash> trash;
  std::shared_ptr<platform::ScriptRunner> scriptRunner;
  std::shared_ptr<platform::SystemStatistics> statistics;
  platform::Path privilegedHelper;  // the administrator's step (quivane-act), run with pkexec

  // The real system: home from the file manager, POSIX file manager, freedesktop Trash (the home
  // Trash under XDG_DATA_HOME), the desktop's places, the shell script runner, /proc statistics and
  // the helper program beside the executable.
  static Environment system();
  // The real services with another home folder (application folders, the home Trash,
  // home/.local/share/Trash, and the places' defaults follow it); for fixtures.
  static Environment withHome(const platform::Path& home);

  const platform::FileManager& files() const { return *fileManager; }
};
