// Reclaimable status and removal rationale of a tree node, from its path (and category) alone.
// The two rule lists are independent and deliberately differ; both are plain text tests on the
// lower-cased path.
#include "model/file_item.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// The comparison is case-sensitive and the callers pass lower-cased paths, so a marker containing
// a capital would never match.
bool containsAny(const std::string& text, std::initializer_list<std::string_view> markers) {
  for (std::string_view marker : markers)
    if (text.find(marker) != std::string::npos) return true;
  return false;
}

// Matches at the very start only: "/usr" fits "/usr/lib" but not "/home/u/usr".
bool startsWithAny(const std::string& text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes)
    if (text.starts_with(prefix)) return true;
  return false;
}

// A disk image or installer package inside a Downloads folder.
bool isDownloadedInstaller(const std::string& lowerPath) {
  // The closing slash means the Downloads folder itself does not count, while files in its
  // subfolders do.
  if (lowerPath.find("/downloads/") == std::string::npos) return false;
  const std::string_view extension = platform::extensionOf(lowerPath);
  return extension == "dmg" || extension == "pkg" || extension == "iso";
}

}  // namespace

// The first matching rule wins, so the order decides. Protected locations are tested before the
// cleanable markers, which keeps "/usr/lib/node_modules" protected although it contains
// "/node_modules".
ReclaimableStatus reclaimableStatusFor(const platform::Path& url) {
  const std::string p = file_category::lowercasedPath(url.native());
  if (startsWithAny(p, {"/system", "/usr", "/bin", "/sbin", "/private/var/db"}))
    return ReclaimableStatus::systemProtected;
  // A path with "cache" in it only escapes protection here and still has to pass the rules below:
  // "/applications/foo/.cache" is safe to clean, but "/applications/foo/cachedata" matches no
  // marker and ends as user data.
  if (p.starts_with("/applications") && p.find("cache") == std::string::npos)
    return ReclaimableStatus::systemProtected;
  if (containsAny(p, {"/library/caches", "/deriveddata", "/library/logs", "/.cache", "/tmp", "/private/var/tmp",
                      "/node_modules", "/.trash", "cocoapods/cache", ".gradle/caches", ".cargo/registry"}))
    return ReclaimableStatus::safeToClean;
  if (isDownloadedInstaller(p)) return ReclaimableStatus::safeToClean;
  // Whatever no rule recognises is treated as user data, the cautious answer.
  return ReclaimableStatus::cautionUserData;
}

// Again the first match wins, but here the cache and dependency markers come before the system
// prefixes. For "/usr/lib/node_modules" the text is therefore about packages, while the status is
// system protected.
QString removalRationaleFor(const platform::Path& url, FileCategory category) {
  const std::string p = file_category::lowercasedPath(url.native());
  // Tested ahead of the general cache rule, so build data stored below a caches folder gets the
  // more specific text.
  if (containsAny(p, {"/deriveddata"}))
    return QStringLiteral(
        "Xcode build cache and indexed symbols. Xcode will automatically rebuild this cleanly when needed.");
  if (containsAny(p, {"/library/caches", "/.cache"}))
    return QStringLiteral(
        "Application disk cache. Safe to purge; the respective app will recreate fresh cache files as needed.");
  if (containsAny(p, {"/library/logs"}))
    return QStringLiteral("Historical diagnostic logs and crash reports. Safe to remove to reclaim storage.");
  if (containsAny(p, {"/node_modules"}))
    return QStringLiteral(
        "Local JavaScript package dependencies. Can be restored anytime with 'npm install' or 'yarn'.");
  if (containsAny(p, {"/.trash"}))
    return QStringLiteral(
        "Items already placed into the Trash. These files are waiting to be permanently emptied.");
  if (containsAny(p, {".gradle/caches", ".cargo/registry"}))
    return QStringLiteral(
        "Build tool package cache. Safe to clear; tools re-download dependencies when required.");
  if (isDownloadedInstaller(p))
    return QStringLiteral(
        "Downloaded software installer. Once installed, disk images are usually no longer needed.");
  if (startsWithAny(p, {"/system", "/usr", "/bin"}))
    return QStringLiteral(
        "Core Linux operating system component. Installed and managed by the system's package manager.");
  // Has no exception for "cache", unlike the status rule for the same prefix.
  if (p.starts_with("/applications"))
    return QStringLiteral(
        "Installed application bundle. Use Quivane App Uninstaller to remove cleanly with leftover eradication.");
  // The category matters only when no path rule matched, so a video in the Trash gets the Trash
  // text.
  switch (category) {
    case FileCategory::document:
    case FileCategory::image:
    case FileCategory::video:
    case FileCategory::audio:
      return QStringLiteral("Personal user file. Review before deleting to ensure you no longer need this content.");
    default:
      return QStringLiteral("User storage item. Review path and ensure you have backups before moving to Trash.");
  }
}
