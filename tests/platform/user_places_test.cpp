/*
 * Checks which standard folders and which cache home UserPlaces derives from the environment and
 * from user-dirs.dirs. The fixture tests first write that file or set a variable below a temporary
 * home and then call UserPlaces::current(), so the setup has to come before the call. An empty
 * path stands for a folder that is turned off. The last test needs no fixture: it edits the
 * defaults under a made-up home and checks how a list of folders is put together.
 */
#include "platform/user_places.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <optional>
#include <string>

using platform::Path;
using platform::StandardFolder;
using platform::UserPlaces;

namespace {

// HOME and XDG_CONFIG_HOME at a fixture, and QStandardPaths out of its test mode, so it reads the
// fixture's user-dirs.dirs as it reads the user's.
class UserPlacesTest : public ::testing::Test {
 protected:
  UserPlacesTest() { QStandardPaths::setTestModeEnabled(false); }
  // Test mode holds for the whole process and the test main turns it on, so it goes back on for
  // the tests that follow.
  ~UserPlacesTest() override { QStandardPaths::setTestModeEnabled(true); }

  Path at(const std::string& relative) const { return scoped.home() / relative; }

  // Built before the constructor body and destroyed after the destructor body. It also restores
  // XDG_CACHE_HOME, so a test may change that variable without undoing it.
  testing_support::ScopedHome scoped;
};

TEST_F(UserPlacesTest, TheStandardFoldersAreTheDesktopsUserFolders) {
  // As xdg-user-dirs writes it for a German desktop; Downloads left to its default.
  scoped.tree().file(".config/user-dirs.dirs",
                     "# This file is written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                     "XDG_MUSIC_DIR=\"/srv/Musik\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                     "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
  const UserPlaces places = UserPlaces::current();
  EXPECT_EQ(places.folder(StandardFolder::desktop), at("Schreibtisch"));
  EXPECT_EQ(places.folder(StandardFolder::documents), at("Dokumente"));
  EXPECT_EQ(places.folder(StandardFolder::downloads), at("Downloads"));
  EXPECT_EQ(places.folder(StandardFolder::movies), at("Videos"));
  // An absolute path outside the home is taken as written.
  EXPECT_EQ(places.folder(StandardFolder::music), Path("/srv/Musik"));
  EXPECT_EQ(places.folder(StandardFolder::pictures), at("Bilder"));
}

TEST_F(UserPlacesTest, AFolderSetToTheHomeIsTurnedOff) {
  // The home counts as turned off with or without the trailing slash. Pictures has no line here,
  // which gives the default and not an empty path.
  scoped.tree().file(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
  const UserPlaces places = UserPlaces::current();
  EXPECT_EQ(places.folder(StandardFolder::desktop), Path());
  EXPECT_EQ(places.folder(StandardFolder::music), Path());
  EXPECT_EQ(places.folder(StandardFolder::pictures), at("Pictures"));
}

TEST_F(UserPlacesTest, WithoutUserDirsTheFoldersAreTheDefaultsMoviesBeingVideos) {
  const UserPlaces places = UserPlaces::current();
  EXPECT_EQ(places.folders, UserPlaces::defaultsUnder(scoped.home()).folders);
  EXPECT_EQ(places.folder(StandardFolder::movies), at("Videos"));
  EXPECT_EQ(UserPlaces::defaultsUnder(scoped.home()).cacheHome, at(".cache"));
}

TEST_F(UserPlacesTest, TheCacheHomeIsAnAbsoluteXdgCacheHomeThatDoesNotHoldTheHomeElseDotCache) {
  struct Case {
    std::optional<std::string> variable;  // nullopt: unset
    Path expected;
  };
  const std::string home = scoped.home().native();
  // The home with "/./" added must still be seen as the home, so a plain text comparison is not
  // enough. The last case starts with the home's text but is a sibling folder, so a bare prefix
  // test would wrongly reject it.
  const Case cases[] = {
      {"/var/tmp/fixture-cache", Path("/var/tmp/fixture-cache")},
      {std::nullopt, at(".cache")},
      {"", at(".cache")},
      {"relative/cache", at(".cache")},
      // One that holds the home would offer the user's own folders as caches.
      {"/", at(".cache")},
      {home, at(".cache")},
      {home + "/./", at(".cache")},
      {scoped.home().parent_path().native(), at(".cache")},
      {home + "-cache", Path(home + "-cache")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)"));
    if (c.variable) {
      qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(*c.variable));
    } else {
      qunsetenv("XDG_CACHE_HOME");
    }
    EXPECT_EQ(UserPlaces::current().cacheHome, c.expected);
  }
}

TEST(UserPlaces, AFolderListKeepsTheOrderAskedAndDropsTurnedOffFoldersAndRepeats) {
  UserPlaces places = UserPlaces::defaultsUnder("/h");
  places.folders[size_t(StandardFolder::desktop)].clear();
  places.folders[size_t(StandardFolder::pictures)] = "/h/Downloads";
  // Pictures gives /h/Downloads, desktop is empty and drops out, movies gives /h/Videos, and
  // downloads repeats the first path and drops out.
  EXPECT_EQ(places.folderList(
                {StandardFolder::pictures, StandardFolder::desktop, StandardFolder::movies, StandardFolder::downloads}),
            (std::vector<Path>{"/h/Downloads", "/h/Videos"}));
  EXPECT_EQ(places.folderList({}), std::vector<Path>{});
}

}  // namespace
