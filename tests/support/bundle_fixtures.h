#pragma once

// Fixture application bundles (Contents/Info.plist in XML or binary form) and substitutes that make
// every step of a removal fail for chosen paths, for the uninstaller and duplicate page tests.
#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform/script_runner.h"
#include "test_support.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// An information dictionary of string values in XML form.
inline QByteArray xmlInfoPlist(const std::map<std::string, std::string>& values) {
  QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : values) {
    body += "<key>" + QString::fromStdString(key).toHtmlEscaped().toUtf8() + "</key><string>" +
            QString::fromStdString(value).toHtmlEscaped().toUtf8() + "</string>";
  }
  return body + "</dict></plist>\n";
}

// The same dictionary in binary ("bplist00") form: ASCII keys and values, one-byte references.
inline QByteArray binaryInfoPlist(const std::map<std::string, std::string>& values) {
  std::vector<std::string> strings;
  for (const auto& entry : values) strings.push_back(entry.first);
  for (const auto& entry : values) strings.push_back(entry.second);
  QByteArray out = "bplist00";
  std::vector<int> offsets;
  offsets.push_back(int(out.size()));
  const int count = int(values.size());
  out += char(count < 15 ? 0xD0 | count : 0xDF);
  if (count >= 15) out += "\x10" + QByteArray(1, char(count));
  for (int i = 0; i < 2 * count; ++i) out += char(1 + i);  // key refs, then value refs
  for (const std::string& text : strings) {
    offsets.push_back(int(out.size()));
    const int length = int(text.size());
    if (length < 15) {
      out += char(0x50 | length);
    } else {
      out += char(0x5F);
      out += char(0x10);
      out += char(length);
    }
    out += QByteArray::fromStdString(text);
  }
  const int tableOffset = int(out.size());
  for (int offset : offsets) out += char(offset);
  QByteArray trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = char(offsets.size());
  trailer[23] = 0;  // top object
  trailer[31] = char(tableOffset);
  return out + trailer;
}

// An application bundle at `relative` below the tree: Info.plist with the identifier (none when
// empty) and version (none when empty), and an executable of `size` bytes.
inline platform::Path appBundle(FixtureTree& tree, const std::string& relative, const std::string& identifier,
                                int64_t size = 8192, const std::string& version = {}, bool binaryPlist = false) {
  std::map<std::string, std::string> info;
  if (!identifier.empty()) info["CFBundleIdentifier"] = identifier;
  if (!version.empty()) info["CFBundleShortVersionString"] = version;
  tree.file(relative + "/Contents/Info.plist", binaryPlist ? binaryInfoPlist(info) : xmlInfoPlist(info));
  tree.fileOfSize(relative + "/Contents/MacOS/bin", size);
  return tree.path(relative);
}

// Refuses the fallback moves (file manager move and rename) of the paths `stuck` accepts.
class StuckFileManager : public platform::PosixFileManager {
 public:
  bool moveItem(const platform::ListedItem& from, const platform::Path& to) const override {
    return !isStuck(from.path) && PosixFileManager::moveItem(from, to);
  }
  bool posixRename(const platform::ListedItem& from, const platform::Path& to) const override {
    return !isStuck(from.path) && PosixFileManager::posixRename(from, to);
  }
  bool isStuck(const platform::Path& path) const {
    std::lock_guard lock(mutex_);
    return stuck.count(path) > 0;
  }
  void addStuck(const platform::Path& path) {
    std::lock_guard lock(mutex_);
    stuck.insert(path);
  }
  void clearStuck() {
    std::lock_guard lock(mutex_);
    stuck.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::set<platform::Path> stuck;
};

// Records the administrator scripts and runs none of them (so a stuck item stays where it is).
class InertScriptRunner : public platform::ScriptRunner {
 public:
  bool run(const std::string& script) override {
    std::lock_guard lock(mutex_);
    scripts.push_back(script);
    return true;
  }
  std::vector<std::string> scripts;

 private:
  std::mutex mutex_;
};

}  // namespace testing_support
