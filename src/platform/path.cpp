#include "platform/path.h"

namespace platform {

QString displayPath(const Path& path) { return displayName(path.native()); }

QString displayName(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

Path pathFromQString(const QString& text) { return Path(text.toUtf8().toStdString()); }

std::string lastComponent(const Path& path) {
  const std::string& s = path.native();
  size_t end = s.find_last_not_of('/');
  if (end == std::string::npos) return s.empty() ? std::string() : std::string("/");
  size_t slash = s.rfind('/', end);
  size_t begin = slash == std::string::npos ? 0 : slash + 1;
  return s.substr(begin, end + 1 - begin);
}

std::string pathExtension(const Path& path) { return std::string(extensionOf(path.native())); }

std::string_view extensionOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

}  // namespace platform
