/*
 * Sorts paths into categories and gives each category its name, icon and colour. Directories are
 * judged by text markers anywhere in the path, files by their extension alone, and from() chooses
 * between the two. The file route copies the extension in lower case into a stack buffer, packs it
 * into an integer and switches on that, while the folder route works on a lower-cased copy of the
 * whole path. Names and icons come from one constant table searched by value, but colours sit in a
 * separate array indexed by the enumerator's number.
 */
#include "model/file_category.h"

#include "model/enum_table.h"

#include <cstdint>
#include <string>

namespace file_category {

namespace {

// The row count is part of the table's type, so a tenth row also needs the 9 in allCases()
// changed. The names double as lookup keys for fromRawValue.
constexpr EnumEntry<FileCategory> kEntries[] = {
    {FileCategory::developer, "Developer", "hammer.fill"},
    {FileCategory::application, "Applications", "app.badge.fill"},
    {FileCategory::video, "Videos", "film.fill"},
    {FileCategory::image, "Images", "photo.fill"},
    {FileCategory::audio, "Audio", "music.note"},
    {FileCategory::document, "Documents", "doc.text.fill"},
    {FileCategory::archive, "Archives", "archivebox.fill"},
    {FileCategory::system, "System Data", "gearshape.2.fill"},
    {FileCategory::other, "Other", "folder.fill"},
};
constexpr auto kTable = enumTable(kEntries);

// The fixed colour of each category, in the table's order.
struct Rgb {
  float red, green, blue;
};
// Indexed by the enumerator's number, not searched, so it needs one row per category in the order
// of the enum. A category added in the middle shifts the colours after it.
constexpr Rgb kColors[] = {
    {0.98f, 0.45f, 0.18f}, {0.22f, 0.58f, 0.98f}, {0.95f, 0.25f, 0.45f}, {0.85f, 0.35f, 0.85f}, {0.98f, 0.75f, 0.18f},
    {0.35f, 0.78f, 0.52f}, {0.65f, 0.45f, 0.95f}, {0.55f, 0.60f, 0.68f}, {0.45f, 0.50f, 0.55f},
};

// Bytes outside A to Z, including those of multi-byte UTF-8 characters, pass through unchanged,
// and the result does not depend on the locale.
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Up to eight bytes packed into one integer, so the extension sets become one switch.
constexpr uint64_t pack(std::string_view text) {
  uint64_t value = 0;
  // The first character ends up in the highest used byte: "gz" is 0x67 then 0x7A, giving 0x677A.
  // Without the unsigned cast, a byte above 127 could be sign-extended and overwrite the bytes
  // packed before it.
  for (char c : text) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

// The number of bytes a uint64_t holds. A longer text would lose its leading bytes in pack(), and
// the same limit sizes the buffer in fromFileName.
constexpr size_t kLongestExtension = 8;

}  // namespace

QString rawValue(FileCategory category) { return kTable.rawValue(category); }
std::optional<FileCategory> fromRawValue(const QString& rawValue) { return kTable.fromRawValue(rawValue); }
const std::array<FileCategory, 9>& allCases() { return kTable.allCases(); }
QString iconName(FileCategory category) { return kTable.iconName(category); }

QColor color(FileCategory category) {
  const Rgb& c = kColors[static_cast<size_t>(category)];
  return QColor::fromRgbF(c.red, c.green, c.blue);
}

// Stopping at one character keeps the root: "/a//" becomes "/a" and "//" becomes "/". An empty
// path stays empty. The result is valid only as long as the caller's text.
std::string_view trimmedPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Expects lower case already: "png" is an image, but "PNG" falls through to other.
FileCategory fromLowercaseExtension(std::string_view extension) {
  if (extension.empty() || extension.size() > kLongestExtension) return FileCategory::other;
  // The labels are computed at compile time, so an extension listed in two groups is a duplicate
  // case and does not compile.
  switch (pack(extension)) {
    case pack("swift"): case pack("c"): case pack("cpp"): case pack("h"): case pack("hpp"):
    case pack("m"): case pack("mm"): case pack("py"): case pack("js"): case pack("ts"):
    case pack("jsx"): case pack("tsx"): case pack("html"): case pack("css"): case pack("json"):
    case pack("xml"): case pack("yaml"): case pack("yml"): case pack("sh"): case pack("rb"):
    case pack("go"): case pack("rs"): case pack("java"): case pack("kt"): case pack("o"):
    case pack("a"): case pack("dylib"):
      return FileCategory::developer;
    case pack("app"):
      return FileCategory::application;
    case pack("mp4"): case pack("mov"): case pack("m4v"): case pack("mkv"): case pack("avi"):
    case pack("webm"): case pack("flv"): case pack("wmv"):
      return FileCategory::video;
    case pack("png"): case pack("jpg"): case pack("jpeg"): case pack("webp"): case pack("gif"):
    case pack("heic"): case pack("tiff"): case pack("psd"): case pack("ai"): case pack("svg"):
    case pack("raw"): case pack("cr2"): case pack("nef"):
      return FileCategory::image;
    case pack("mp3"): case pack("wav"): case pack("m4a"): case pack("flac"): case pack("aac"):
    case pack("ogg"): case pack("aiff"):
      return FileCategory::audio;
    case pack("pdf"): case pack("docx"): case pack("doc"): case pack("xlsx"): case pack("xls"):
    case pack("pptx"): case pack("ppt"): case pack("txt"): case pack("md"): case pack("csv"):
    case pack("rtf"): case pack("pages"): case pack("numbers"): case pack("key"):
      return FileCategory::document;
    case pack("zip"): case pack("tar"): case pack("gz"): case pack("tgz"): case pack("bz2"):
    case pack("7z"): case pack("rar"): case pack("dmg"): case pack("iso"): case pack("pkg"):
      return FileCategory::archive;
    default:
      return FileCategory::other;
  }
}

std::string lowercasedPath(std::string_view path) {
  std::string result(trimmedPath(path));
  for (char& c : result) c = lowerAscii(c);
  return result;
}

namespace {

// The ".app" test comes first, so a bundle inside node_modules still counts as an application. It
// relies on the trimmed path, since "/x/Foo.app/" would not end in ".app".
FileCategory folderCategory(std::string_view path) {
  const std::string p = lowercasedPath(path);
  if (p.ends_with(".app")) return FileCategory::application;
  // Markers match anywhere in the path, so folders below a marked one are developer folders too.
  for (std::string_view marker : {"/xcode", "deriveddata", "node_modules", ".git", ".cargo"})
    if (p.find(marker) != std::string::npos) return FileCategory::developer;
  return FileCategory::other;
}

}  // namespace

// The file rule runs once per scanned file: no allocation, the extension is lower-cased into a
// small stack buffer. A NUL byte cannot occur in a path, so packing cannot collide.
FileCategory fromFileName(std::string_view pathOrName) {
  const std::string_view extension = platform::extensionOf(pathOrName);
  // Must come before the copy: a longer extension would overrun the eight-byte buffer.
  if (extension.empty() || extension.size() > kLongestExtension) return FileCategory::other;
  char buffer[kLongestExtension];
  for (size_t i = 0; i < extension.size(); ++i) buffer[i] = lowerAscii(extension[i]);
  // The length is passed explicitly because the buffer has no terminating NUL.
  return fromLowercaseExtension(std::string_view(buffer, extension.size()));
}

// The flag alone picks the rule, so a directory called "photos.zip" is not an archive: its
// extension is ignored and it ends as other.
FileCategory from(const platform::Path& url, bool isDirectory) {
  return isDirectory ? folderCategory(url.native()) : fromFileName(url.native());
}

}  // namespace file_category
