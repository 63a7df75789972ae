/*
 * Checks the list of cloud places built for a home folder: iCloud Drive, the entries under
 * Library/CloudStorage, and fallbacks for Google Drive and OneDrive where no entry matches. Each
 * test lays out a FixtureTree as the home and reads it through PosixFileManager.
 */
#include "app/cloud_storage.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>

using testing_support::FixtureTree;

namespace {

// The fields with predictable values; id is left out because it differs from one list to the next.
struct Seen {
  QString name;
  platform::Path url;
  QString icon;
};

std::vector<Seen> list(const FixtureTree& home) {
  platform::PosixFileManager files;
  std::vector<Seen> out;
  for (const CloudItem& item : cloudStorageItems(home.root(), files)) out.push_back({item.name, item.url, item.icon});
  return out;
}

}  // namespace

TEST(CloudStorage, MissingOrEmptyFolderGivesTheThreeFallbacks) {
  // The first pass has no CloudStorage folder, the second an empty one.
  for (bool create : {false, true}) {
    FixtureTree home;
    if (create) home.folder("Library/CloudStorage");
    const auto items = list(home);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "iCloud Drive");
    EXPECT_EQ(items[0].url, home.path("Library/Mobile Documents/com~apple~CloudDocs"));
    EXPECT_EQ(items[0].icon, "icloud.fill");
    EXPECT_EQ(items[1].name, "Google Drive");
    // Expected on the first pass too, so this fallback is offered even when the folder doesn't
    // exist.
    EXPECT_EQ(items[1].url, home.path("Library/CloudStorage"));
    EXPECT_EQ(items[1].icon, "externaldrive.fill.badge.icloud");
    EXPECT_EQ(items[2].name, "OneDrive");
    EXPECT_EQ(items[2].url, home.path("Library/CloudStorage"));
    EXPECT_EQ(items[2].icon, "cloud.fill");
  }
}

TEST(CloudStorage, OneDriveFallbackPrefersTheHomeFolder) {
  FixtureTree home;
  home.folder("OneDrive");
  const auto items = list(home);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].url, home.path("OneDrive"));
}

TEST(CloudStorage, EntriesAreRecognisedByProvider) {
  FixtureTree home;
  const std::string base = "Library/CloudStorage/";
  // The two Google spellings show that case is ignored; "Box-Box" belongs to no recognised
  // provider and keeps its own name with the plain cloud icon.
  for (const char* name : {"GoogleDrive-a@example.com", "googledrive-B", "OneDrive-Personal", "Dropbox",
                           "Box-Box", ".hidden", ".DS_Store"})
    home.folder(base + name);
  home.file(base + "notes & <more>.txt");  // files count as entries too
  home.folder("OneDrive");                 // ignored once an entry matched OneDrive

  std::map<QString, std::vector<Seen>> byName;
  // Grouped by name, since the order in which a directory lists its entries isn't fixed.
  for (const Seen& seen : list(home)) byName[seen.name].push_back(seen);
  EXPECT_EQ(byName["iCloud Drive"].size(), 1u);
  ASSERT_EQ(byName["Google Drive"].size(), 2u);  // both entries, no fallback
  for (const Seen& g : byName["Google Drive"]) EXPECT_NE(g.url, home.path("Library/CloudStorage"));
  ASSERT_EQ(byName["OneDrive"].size(), 1u);
  EXPECT_EQ(byName["OneDrive"][0].url, home.path(base + "OneDrive-Personal"));
  ASSERT_EQ(byName["Dropbox"].size(), 1u);
  EXPECT_EQ(byName["Dropbox"][0].icon, "cube.box.fill");
  ASSERT_EQ(byName["Box-Box"].size(), 1u);
  EXPECT_EQ(byName["Box-Box"][0].icon, "cloud.fill");
  EXPECT_EQ(byName["notes & <more>.txt"].size(), 1u);
  // operator[] adds missing keys, so the six names looked up above are present in any case; a
  // seventh would be an unexpected item.
  EXPECT_EQ(byName.size(), 6u);  // nothing for the hidden entries
}

TEST(CloudStorage, ICloudDriveComesFirstAndEachListIsNew) {
  FixtureTree home;
  home.folder("Library/CloudStorage/Dropbox");
  platform::PosixFileManager files;
  const auto first = cloudStorageItems(home.root(), files);
  const auto second = cloudStorageItems(home.root(), files);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().name, "iCloud Drive");
  // The same place gets a different id in each list, so an id can't be used to find it again
  // later.
  EXPECT_NE(first.front().id, second.front().id);
}
