#include "model/file_category.h"

#include <cstdint>
#include <string>

namespace file_category {

namespace {

struct CategoryInfo {
  const char* rawValue;
  const char* iconName;
  float red, green, blue;
};

constexpr CategoryInfo kInfo[] = {
    {"Developer", "hammer.fill", 0.98f, 0.45f, 0.18f},
    {"Applications", "app.badge.fill", 0.22f, 0.58f, 0.98f},
    {"Videos", "film.fill", 0.95f, 0.25f, 0.45f},
    {"Images", "photo.fill", 0.85f, 0.35f, 0.85f},
    {"Audio", "music.note", 0.98f, 0.75f, 0.18f},
    {"Documents", "doc.text.fill", 0.35f, 0.78f, 0.52f},
    {"Archives", "archivebox.fill", 0.65f, 0.45f, 0.95f},
    {"System Data", "gearshape.2.fill", 0.55f, 0.60f, 0.68f},
    {"Other", "folder.fill", 0.45f, 0.50f, 0.55f},
};

const CategoryInfo& info(FileCategory category) { return kInfo[static_cast<size_t>(category)]; }

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Up to eight bytes packed into one integer, so the extension sets become one switch.
constexpr uint64_t pack(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

constexpr size_t kLongestExtension = 8;

}  // namespace

QString rawValue(FileCategory category) { return QString::fromLatin1(info(category).rawValue); }

std::optional<FileCategory> fromRawValue(const QString& rawValue) {
  for (FileCategory category : allCases())
    if (rawValue == QLatin1String(info(category).rawValue)) return category;
  return std::nullopt;
}

const std::array<FileCategory, 9>& allCases() {
  static constexpr std::array<FileCategory, 9> cases = {
      FileCategory::developer, FileCategory::application, FileCategory::video,
      FileCategory::image,     FileCategory::audio,       FileCategory::document,
      FileCategory::archive,   FileCategory::system,      FileCategory::other,
  };
  return cases;
}

QString iconName(FileCategory category) { return QString::fromLatin1(info(category).iconName); }

QColor color(FileCategory category) {
  const CategoryInfo& i = info(category);
  return QColor::fromRgbF(i.red, i.green, i.blue);
}

std::string_view trimmedPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

FileCategory fromLowercaseExtension(std::string_view extension) {
  if (extension.empty() || extension.size() > kLongestExtension) return FileCategory::other;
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

FileCategory folderCategory(std::string_view path) {
  const std::string p = lowercasedPath(path);
  if (p.ends_with(".app")) return FileCategory::application;
  for (std::string_view marker : {"/xcode", "deriveddata", "node_modules", ".git", ".cargo"})
    if (p.find(marker) != std::string::npos) return FileCategory::developer;
  return FileCategory::other;
}

}  // namespace

// The file rule runs once per scanned file: no allocation, the extension is lower-cased into a
// small stack buffer. A NUL byte cannot occur in a path, so packing cannot collide.
FileCategory fromFileName(std::string_view pathOrName) {
  const std::string_view extension = platform::extensionOf(pathOrName);
  if (extension.empty() || extension.size() > kLongestExtension) return FileCategory::other;
  char buffer[kLongestExtension];
  for (size_t i = 0; i < extension.size(); ++i) buffer[i] = lowerAscii(extension[i]);
  return fromLowercaseExtension(std::string_view(buffer, extension.size()));
}

FileCategory from(const platform::Path& url, bool isDirectory) {
  return isDirectory ? folderCategory(url.native()) : fromFileName(url.native());
}

}  // namespace file_category
