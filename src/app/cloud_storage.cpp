/*
 * Builds the list of cloud folders by combining fixed entries with what a directory listing finds.
 * Folder names are matched by lower-cased prefix to pick a display name and symbol, and two flags
 * record which services still need a fallback entry. Every item gets a fresh UUID, so ids from two
 * calls never identify the same folder.
 */
#include "app/cloud_storage.h"

#include "platform/path.h"

#include <algorithm>
#include <string_view>

namespace {

// Changes only the bytes A to Z, so the result does not depend on the locale and UTF-8 sequences
// pass through whole.
std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

CloudItem makeItem(QString name, platform::Path url, QString icon) {
  return CloudItem{QUuid::createUuid(), std::move(name), std::move(url), std::move(icon)};
}

}  // namespace

std::vector<CloudItem> cloudStorageItems(const platform::Path& home, const platform::FileManager& files) {
  std::vector<CloudItem> items;
  items.push_back(makeItem(QStringLiteral("iCloud Drive"), home / "Library/Mobile Documents/com~apple~CloudDocs",
                           QStringLiteral("icloud.fill")));

  const platform::Path cloudStorage = home / "Library/CloudStorage";
  // A failed listing counts as an empty one, which leaves three items: iCloud Drive and the two
  // fallbacks.
  const auto entries = files.contentsOfDirectory(cloudStorage, false);
  bool hasGoogleDrive = false;
  bool hasOneDrive = false;
  for (const platform::DirectoryEntry& entry : entries.value_or(std::vector<platform::DirectoryEntry>{})) {
    const std::string lower = asciiLower(entry.name);
    const platform::Path folder = cloudStorage / entry.name;
    // Only the prefix counts: "GoogleDrive-a" and "GoogleDrive-b" give two items with the same
    // name but different folders.
    if (lower.starts_with("googledrive")) {
      hasGoogleDrive = true;
      items.push_back(makeItem(QStringLiteral("Google Drive"), folder, QStringLiteral("externaldrive.fill.badge.icloud")));
    } else if (lower.starts_with("onedrive")) {
      hasOneDrive = true;
      items.push_back(makeItem(QStringLiteral("OneDrive"), folder, QStringLiteral("cloud.fill")));
    } else if (lower.starts_with("dropbox")) {
      items.push_back(makeItem(QStringLiteral("Dropbox"), folder, QStringLiteral("cube.box.fill")));
    } else if (!entry.name.starts_with('.')) {
      items.push_back(makeItem(platform::displayName(entry.name), folder, QStringLiteral("cloud.fill")));
    }
  }
  if (!hasGoogleDrive)
    items.push_back(makeItem(QStringLiteral("Google Drive"), cloudStorage, QStringLiteral("externaldrive.fill.badge.icloud")));
  if (!hasOneDrive) {
    const platform::Path oneDrive = home / "OneDrive";
    // Prefers a OneDrive folder directly in the home directory, and otherwise offers the common
    // parent folder.
    items.push_back(makeItem(QStringLiteral("OneDrive"), files.fileExists(oneDrive) ? oneDrive : cloudStorage,
                             QStringLiteral("cloud.fill")));
  }
  return items;
}
