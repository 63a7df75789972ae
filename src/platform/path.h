#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// File-system paths are byte strings; names need not be valid UTF-8.
using Path = std::filesystem::path;

// Text for display only (invalid UTF-8 sequences become replacement characters).
QString displayPath(const Path& path);
QString displayName(const std::string& bytes);

// A path from user-facing text (pickers, drops, settings).
Path pathFromQString(const QString& text);

// The last path component and its extension (text after the last dot, empty when none), as bytes.
std::string lastComponent(const Path& path);
std::string pathExtension(const Path& path);
// The same extension rule without allocating, as a view into `path`: the text after the last dot
// of the last component (trailing slashes ignored); empty when there is none, when the dot ends
// the name, or when the only dot leads it (".profile").
std::string_view extensionOf(std::string_view path);

}  // namespace platform
