/*
 * Pins the rules that turn a path into a file category, a cleanup status and a sentence of advice,
 * along with the labels, icons and colours of the two enums involved. The rules are held as tables
 * that short loops walk, so a new case is normally just a new row. Category depends on the path
 * and a folder flag, status on the path alone, and advice on the path and the category. Status and
 * advice are worked out separately and can point in different directions for the same path.
 */
#include "model/file_category.h"
#include "model/file_item.h"
#include "model/reclaimable_status.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

using platform::Path;

namespace {

// The folder flag is part of the input because the same kind of name is classed differently: a
// file ending in .png is an image, while a folder called photos.png is other.
struct ClassifierCase {
  const char* path;
  bool isDirectory;
  FileCategory expected;
};

// For files only the text after the last dot of the last component counts, so archive.tar.gz is
// looked up as gz and dir.png/file has no extension. For folders the developer markers are sought
// anywhere in the path: DerivedData/Build matches through its parent and .git-templates through a
// longer name. The .app ending is found in any case and also with a trailing slash, as Foo.APP/
// shows.
const ClassifierCase kClassifierCases[] = {
    // Files: exact match on the lower-cased extension of the last component.
    {"/Users/x/report.PDF", false, FileCategory::document},
    {"/Users/x/archive.tar.gz", false, FileCategory::archive},
    {"/Users/x/README", false, FileCategory::other},
    {"/Users/x/photo.jpg2", false, FileCategory::other},
    {"/Users/x/IMG_0001.JPG", false, FileCategory::image},
    {"/Users/x/main.swift", false, FileCategory::developer},
    {"/Users/x/libfoo.a", false, FileCategory::developer},
    {"/Users/x/lib.DyLib", false, FileCategory::developer},
    {"/Users/x/Tool.app", false, FileCategory::application},
    {"/Users/x/clip.webm", false, FileCategory::video},
    {"/Users/x/song.AIFF", false, FileCategory::audio},
    {"/Users/x/Budget.numbers", false, FileCategory::document},
    {"/Users/x/disk.7z", false, FileCategory::archive},
    {"/Users/x/name.", false, FileCategory::other},            // trailing dot: no extension
    {"/Users/x/.zip", false, FileCategory::other},             // leading dot: a hidden name
    {"/Users/x/a.b.c.mp3", false, FileCategory::audio},        // last dot counts
    {"/Users/x/dir.png/file", false, FileCategory::other},     // dots of parent folders do not count
    {"/Users/x/long.numbersx", false, FileCategory::other},    // longer than any known extension
    {"/Users/x/very.longextension", false, FileCategory::other},
    {"/Users/x/caf\xc3\xa9.mov", false, FileCategory::video},  // non-ASCII bytes before the dot
    {"/Users/x/odd.\xff\xfe", false, FileCategory::other},
    // Folders: ".app" suffix, then the developer substrings.
    {"/Users/x/Foo.app", true, FileCategory::application},
    {"/Users/x/Foo.APP/", true, FileCategory::application},
    {"/Users/x/Projects/app/node_modules", true, FileCategory::developer},
    {"/Users/x/.git-templates", true, FileCategory::developer},
    {"/Users/x/Library/Developer/Xcode", true, FileCategory::developer},
    {"/Users/x/DerivedData/Build", true, FileCategory::developer},
    {"/Users/x/.cargo", true, FileCategory::developer},
    {"/Users/x/Music", true, FileCategory::other},
    {"/Users/x/photos.png", true, FileCategory::other},  // the file rule does not apply to folders
};

}  // namespace

// Failure messages carry the path and the way it was read, since the two enum values alone would
// not tell which row failed.
TEST(FileCategoryClassifier, TableOfPaths) {
  for (const ClassifierCase& c : kClassifierCases)
    EXPECT_EQ(file_category::from(Path(c.path), c.isDirectory), c.expected)
        << c.path << (c.isDirectory ? " (folder)" : " (file)");
}

TEST(FileCategoryClassifier, EveryListedExtensionMapsToItsSetInAnyCase) {
  // The extensions grouped by the category they must map to. No extension leads to system, and
  // other is the answer for a miss, so neither has a set here.
  const std::pair<FileCategory, std::vector<const char*>> sets[] = {
      {FileCategory::developer, {"swift", "c", "cpp", "h", "hpp", "m", "mm", "py", "js", "ts", "jsx", "tsx", "html",
                                 "css", "json", "xml", "yaml", "yml", "sh", "rb", "go", "rs", "java", "kt", "o", "a",
                                 "dylib"}},
      {FileCategory::application, {"app"}},
      {FileCategory::video, {"mp4", "mov", "m4v", "mkv", "avi", "webm", "flv", "wmv"}},
      {FileCategory::image, {"png", "jpg", "jpeg", "webp", "gif", "heic", "tiff", "psd", "ai", "svg", "raw", "cr2",
                             "nef"}},
      {FileCategory::audio, {"mp3", "wav", "m4a", "flac", "aac", "ogg", "aiff"}},
      {FileCategory::document, {"pdf", "docx", "doc", "xlsx", "xls", "pptx", "ppt", "txt", "md", "csv", "rtf",
                                "pages", "numbers", "key"}},
      {FileCategory::archive, {"zip", "tar", "gz", "tgz", "bz2", "7z", "rar", "dmg", "iso", "pkg"}},
  };
  int total = 0;
  for (const auto& [category, extensions] : sets) {
    for (const char* extension : extensions) {
      ++total;
      // Both entry points are tried for each extension: the direct lookup with the lower-case
      // text, then a whole path in upper case, which from() has to fold first. For swift the
      // second path is /F/X.SWIFT.
      EXPECT_EQ(file_category::fromLowercaseExtension(extension), category) << extension;
      std::string upper = std::string("/f/x.") + extension;
      // std::toupper is defined only for EOF and values that fit an unsigned char, so a plain char
      // that may be negative is cast first.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(file_category::from(Path(upper), false), category) << upper;
    }
  }
  // The sets hold 27 developer, 1 application, 8 video, 13 image, 7 audio, 14 document and 10
  // archive extensions, 80 together. This counts the table and not the classifier, so it must
  // change whenever a set gains or loses an entry.
  EXPECT_EQ(total, 80);
  // Near misses: a prefix, an extension with one letter more, the empty one.
  for (const char* miss : {"", "sw", "swif", "swiftx", "jpg2", "mp", "tarx", "zi", "7", "numbe"})
    EXPECT_EQ(file_category::fromLowercaseExtension(miss), FileCategory::other) << miss;
  // The extension-only entry expects lower case already.
  EXPECT_EQ(file_category::fromLowercaseExtension("PDF"), FileCategory::other);
}

TEST(FileCategoryRecords, RawValuesIconsColoursAndOrder) {
  struct Row {
    FileCategory category;
    const char* rawValue;
    const char* icon;
    double r, g, b;
  };
  // The order of the rows is part of the check, because row i is compared with element i of
  // allCases().
  const Row rows[] = {
      {FileCategory::developer, "Developer", "hammer.fill", 0.98, 0.45, 0.18},
      {FileCategory::application, "Applications", "app.badge.fill", 0.22, 0.58, 0.98},
      {FileCategory::video, "Videos", "film.fill", 0.95, 0.25, 0.45},
      {FileCategory::image, "Images", "photo.fill", 0.85, 0.35, 0.85},
      {FileCategory::audio, "Audio", "music.note", 0.98, 0.75, 0.18},
      {FileCategory::document, "Documents", "doc.text.fill", 0.35, 0.78, 0.52},
      {FileCategory::archive, "Archives", "archivebox.fill", 0.65, 0.45, 0.95},
      {FileCategory::system, "System Data", "gearshape.2.fill", 0.55, 0.60, 0.68},
      {FileCategory::other, "Other", "folder.fill", 0.45, 0.50, 0.55},
  };
  // The loop runs over the rows and indexes allCases(), so a shorter list must end the test here
  // before it is read out of range.
  ASSERT_EQ(file_category::allCases().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(file_category::allCases()[i], row.category);
    EXPECT_EQ(file_category::rawValue(row.category), QString::fromLatin1(row.rawValue));
    EXPECT_EQ(file_category::fromRawValue(QString::fromLatin1(row.rawValue)), row.category);
    EXPECT_EQ(file_category::iconName(row.category), QString::fromLatin1(row.icon));
    const QColor c = file_category::color(row.category);
    // QColor keeps each channel as a 16-bit integer, so a fraction returns with an error of about
    // 0.00001. The tolerance of 0.0001 allows that but still catches 8-bit rounding, where 0.45
    // would become 115 / 255, about 0.451.
    EXPECT_NEAR(c.redF(), row.r, 1e-4) << row.rawValue;
    EXPECT_NEAR(c.greenF(), row.g, 1e-4) << row.rawValue;
    EXPECT_NEAR(c.blueF(), row.b, 1e-4) << row.rawValue;
    // Full opacity is the top of the integer range and converts back to exactly 1.0, so no
    // tolerance is needed.
    EXPECT_EQ(c.alphaF(), 1.0);
  }
  // The whole label has to match: System is only the start of System Data, and a trailing space or
  // a lower-case first letter is enough to miss.
  for (const char* wrong : {"video", "videos", "Videos ", "", "System"})
    EXPECT_FALSE(file_category::fromRawValue(QString::fromLatin1(wrong)).has_value()) << wrong;
}

TEST(ReclaimableStatusRecords, RawValuesIconsColoursAndOrder) {
  struct Row {
    ReclaimableStatus status;
    const char* rawValue;
    const char* icon;
    double r, g, b;
  };
  const Row rows[] = {
      {ReclaimableStatus::safeToClean, "Safe to Clean", "checkmark.shield.fill", 0.2, 0.8, 0.4},
      {ReclaimableStatus::cautionUserData, "User Data (Caution)", "exclamationmark.triangle.fill", 0.98, 0.65, 0.15},
      {ReclaimableStatus::systemProtected, "System Managed", "lock.shield.fill", 0.55, 0.6, 0.7},
  };
  // As with the categories, the lengths must agree before the loop indexes both lists.
  ASSERT_EQ(reclaimable_status::allCases().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(reclaimable_status::allCases()[i], row.status);
    EXPECT_EQ(reclaimable_status::rawValue(row.status), QString::fromLatin1(row.rawValue));
    EXPECT_EQ(reclaimable_status::fromRawValue(QString::fromLatin1(row.rawValue)), row.status);
    EXPECT_EQ(reclaimable_status::iconName(row.status), QString::fromLatin1(row.icon));
    const QColor c = reclaimable_status::badgeColor(row.status);
    EXPECT_NEAR(c.redF(), row.r, 1e-4);
    EXPECT_NEAR(c.greenF(), row.g, 1e-4);
    EXPECT_NEAR(c.blueF(), row.b, 1e-4);
  }
  // Neither the enumerator's spelling nor a lower-case label converts back, only the exact text
  // Safe to Clean.
  EXPECT_FALSE(reclaimable_status::fromRawValue("safeToClean").has_value());
  EXPECT_FALSE(reclaimable_status::fromRawValue("safe to clean").has_value());
}

namespace {

// Short keys for the advice sentences, which keep the rule table to one line per path. They exist
// only in this test, as removalRationaleFor returns plain text.
enum class Rationale { derivedData, appCache, logs, nodeModules, trash, buildTool, installer, system, bundle,
                       personal, userItem };

// Holds the expected sentences word for word, so a change of wording in the rules needs the same
// change here. The switch has no default label, which lets a compiler warn when a key is added
// without its sentence.
QString sentence(Rationale r) {
  switch (r) {
    case Rationale::derivedData:
      return "Xcode build cache and indexed symbols. Xcode will automatically rebuild this cleanly when needed.";
    case Rationale::appCache:
      return "Application disk cache. Safe to purge; the respective app will recreate fresh cache files as needed.";
    case Rationale::logs:
      return "Historical diagnostic logs and crash reports. Safe to remove to reclaim storage.";
    case Rationale::nodeModules:
      return "Local JavaScript package dependencies. Can be restored anytime with 'npm install' or 'yarn'.";
    case Rationale::trash:
      return "Items already placed into the Trash. These files are waiting to be permanently emptied.";
    case Rationale::buildTool:
      return "Build tool package cache. Safe to clear; tools re-download dependencies when required.";
    case Rationale::installer:
      return "Downloaded software installer. Once installed, disk images are usually no longer needed.";
    case Rationale::system:
      return "Core Linux operating system component. Installed and managed by the system's package manager.";
    case Rationale::bundle:
      return "Installed application bundle. Use Quivane App Uninstaller to remove cleanly with leftover eradication.";
    case Rationale::personal:
      return "Personal user file. Review before deleting to ensure you no longer need this content.";
    case Rationale::userItem:
      return "User storage item. Review path and ensure you have backups before moving to Trash.";
  }
  // Reached only by a value outside the enum. The empty string would equal none of the sentences
  // above, so such a row could not match one of them by accident.
  return {};
}

// The category feeds only the advice, since the status is asked for with the path alone. A wrong
// category in a row can therefore break only the second check.
struct RuleCase {
  const char* path;
  FileCategory category;
  ReclaimableStatus status;
  Rationale rationale;
};

using S = ReclaimableStatus;
using C = FileCategory;
using R = Rationale;

// Several rows show status and advice parting. In Tool.app/Contents/Resources/cache.db the word
// cache lifts the protection to caution, yet the advice still speaks of the bundle. A file in /tmp
// is safe to clean but has no sentence of its own, so the category decides: photo.png gets the
// personal text and build.log the general one. Order matters where markers overlap:
// .Trash/Library/Logs gets the logs sentence because logs are tested before the trash.
const RuleCase kRuleCases[] = {
    // Protected prefix beside the cache sentence.
    {"/System/Library/Caches/x.db", C::other, S::systemProtected, R::appCache},
    {"/usr/lib/libz.dylib", C::developer, S::systemProtected, R::system},
    {"/usrdata/notes.txt", C::document, S::systemProtected, R::system},  // plain prefix test
    {"/bin/sh", C::other, S::systemProtected, R::system},
    {"/sbin/launchd", C::other, S::systemProtected, R::userItem},         // no /sbin rationale
    {"/private/var/db/receipts", C::other, S::systemProtected, R::userItem},
    // Applications: protected unless the path holds "cache"; the rationale has no such exception.
    {"/Applications/Tool.app", C::application, S::systemProtected, R::bundle},
    {"/Applications/Tool.app/Contents/Resources/cache.db", C::other, S::cautionUserData, R::bundle},
    {"/Applications/Tool.app/Library/Caches/a", C::other, S::safeToClean, R::appCache},
    // Cleanable markers.
    {"/Users/x/Library/Caches/com.app/blob", C::other, S::safeToClean, R::appCache},
    {"/Users/x/.cache/pip/wheel", C::other, S::safeToClean, R::appCache},
    {"/Users/x/Library/Developer/Xcode/DerivedData/App-abc", C::developer, S::safeToClean, R::derivedData},
    {"/Users/x/Library/Logs/DiagnosticReports/a.crash", C::other, S::safeToClean, R::logs},
    {"/Users/x/Projects/web/node_modules/react", C::developer, S::safeToClean, R::nodeModules},
    {"/Users/x/.Trash/old.mov", C::video, S::safeToClean, R::trash},
    {"/Users/x/.gradle/caches/modules-2", C::other, S::safeToClean, R::buildTool},
    {"/Users/x/.cargo/registry/src", C::other, S::safeToClean, R::buildTool},
    {"/Users/x/Library/Caches/CocoaPods/Cache/x", C::other, S::safeToClean, R::appCache},
    {"/Users/x/cocoapods/cache/spec", C::other, S::safeToClean, R::userItem},  // no cocoapods rationale
    {"/tmp/build.log", C::other, S::safeToClean, R::userItem},
    {"/tmp/photo.png", C::image, S::safeToClean, R::personal},
    {"/private/var/tmp/x", C::other, S::safeToClean, R::userItem},
    // The first matching marker decides the sentence.
    {"/Users/x/Library/Caches/DerivedData/a", C::other, S::safeToClean, R::derivedData},
    {"/Users/x/.Trash/Library/Logs/a", C::other, S::safeToClean, R::logs},
    // Downloads installers: extension tested in lower case, only below a Downloads folder.
    {"/Users/x/Downloads/setup.DMG", C::archive, S::safeToClean, R::installer},
    {"/Users/x/Downloads/tool.pkg", C::archive, S::safeToClean, R::installer},
    {"/Users/x/Downloads/debian.iso", C::archive, S::safeToClean, R::installer},
    {"/Users/x/Downloads/setup.zip", C::archive, S::cautionUserData, R::userItem},
    {"/Users/x/Downloads", C::other, S::cautionUserData, R::userItem},
    {"/Users/x/Desktop/setup.dmg", C::archive, S::cautionUserData, R::userItem},
    // Personal categories and the rest.
    {"/Users/x/Pictures/a.png", C::image, S::cautionUserData, R::personal},
    {"/Users/x/Documents/a.pdf", C::document, S::cautionUserData, R::personal},
    {"/Users/x/Music/a.mp3", C::audio, S::cautionUserData, R::personal},
    {"/Users/x/Movies/a.mov", C::video, S::cautionUserData, R::personal},
    {"/Users/x/Projects/main.cpp", C::developer, S::cautionUserData, R::userItem},
    {"/Users/x/Other", C::system, S::cautionUserData, R::userItem},
};

}  // namespace

TEST(FileRules, StatusAndRationaleTable) {
  // The two expectations do not stop the loop, so one run reports every row that disagrees, and
  // the path in the message identifies it.
  for (const RuleCase& c : kRuleCases) {
    EXPECT_EQ(reclaimableStatusFor(Path(c.path)), c.status) << c.path;
    EXPECT_EQ(removalRationaleFor(Path(c.path), c.category), sentence(c.rationale)) << c.path;
  }
}
