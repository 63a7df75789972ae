#pragma once

#include "platform/path.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class FileCategory : uint8_t {
  developer,
  application,
  video,
  image,
  audio,
  document,
  archive,
  system,
  other,
};

namespace file_category {

// Display name; also the identity and raw value.
QString rawValue(FileCategory category);
std::optional<FileCategory> fromRawValue(const QString& rawValue);
const std::array<FileCategory, 9>& allCases();
// System symbol name ("hammer.fill", ...).
QString iconName(FileCategory category);
QColor color(FileCategory category);

// The classifier shared by the disk scanner and the search.
FileCategory from(const platform::Path& url, bool isDirectory);
// The file rule alone, from a lower-cased extension (bytes).
FileCategory fromLowercaseExtension(std::string_view extension);
// The file rule on a path or a bare name, without allocating.
FileCategory fromFileName(std::string_view pathOrName);

// The path without trailing slashes ("/" stays "/"), as a view into `path`.
std::string_view trimmedPath(std::string_view path);
// The trimmed path with ASCII letters lower-cased: the text that the path rules test. Every marker
// of those rules is ASCII, so other bytes are kept as they are.
std::string lowercasedPath(std::string_view path);

}  // namespace file_category
