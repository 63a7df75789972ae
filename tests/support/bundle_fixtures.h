#pragma once

// Fixture application bundles (Contents/Info.plist in XML or binary form), a binary property list
// writer, and substitutes that make every step of a removal fail for chosen paths, for the bundle,
// uninstaller and duplicate page tests.
#include "platform/file_manager.h"
#include "platform/path.h"
#include "platform_substitutes.h"
#include "test_support.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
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

// Writes a binary ("bplist00") property list object by object; each call returns the index of the
// object it adds. References and offsets take the fewest bytes that hold them.
class BinaryPlistWriter {
 public:
  // An object as encoded: marker byte and payload.
  int raw(const QByteArray& encoded) { return add({encoded, 0, {}}); }
  int data(const QByteArray& bytes) { return raw(header(0x4, uint64_t(bytes.size())) + bytes); }
  // ASCII text.
  int string(const QByteArray& ascii) { return raw(header(0x5, uint64_t(ascii.size())) + ascii); }
  int array(std::vector<int> elements) { return add({{}, 0xA, std::move(elements)}); }
  int dictionary(const std::vector<std::pair<int, int>>& entries) {
    std::vector<int> refs;
    for (const auto& entry : entries) refs.push_back(entry.first);
    for (const auto& entry : entries) refs.push_back(entry.second);
    return add({{}, 0xD, std::move(refs)});
  }

  // The list with `top` as its top object and the offset table after the objects, or before them.
  QByteArray finish(int top, bool tableFirst = false) const {
    const unsigned refSize = bytesFor(objects_.size());
    std::vector<uint64_t> positions;  // of each object within the objects' bytes
    QByteArray body;
    for (const Object& object : objects_) {
      positions.push_back(uint64_t(body.size()));
      if (object.container == 0) {
        body += object.leaf;
        continue;
      }
      const uint64_t count = object.container == 0xD ? object.refs.size() / 2 : object.refs.size();
      body += header(object.container, count);
      for (int ref : object.refs) body += bigEndian(uint64_t(ref), refSize);
    }
    unsigned offsetSize = 1;
    auto objectsStart = [&] { return 8 + (tableFirst ? objects_.size() * offsetSize : 0); };
    while (bytesFor(objectsStart() + uint64_t(body.size())) > offsetSize) ++offsetSize;
    QByteArray table;
    for (uint64_t position : positions) table += bigEndian(objectsStart() + position, offsetSize);
    QByteArray out = "bplist00";
    out += tableFirst ? table + body : body + table;
    const uint64_t tableOffset = tableFirst ? 8 : 8 + uint64_t(body.size());
    out += QByteArray(6, '\0') + char(offsetSize) + char(refSize) + bigEndian(objects_.size(), 8) +
           bigEndian(uint64_t(top), 8) + bigEndian(tableOffset, 8);
    return out;
  }

  static QByteArray bigEndian(uint64_t value, unsigned width) {
    QByteArray bytes(width, '\0');
    for (unsigned i = 0; i < width; ++i) bytes[width - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
  }

 private:
  struct Object {
    QByteArray leaf;
    unsigned container = 0;  // the marker's high nibble of an array or dictionary
    std::vector<int> refs;
  };
  int add(Object object) {
    objects_.push_back(std::move(object));
    return int(objects_.size()) - 1;
  }
  static unsigned bytesFor(uint64_t value) {
    unsigned width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) width *= 2;
    return width;
  }
  // A marker with a count: in its low nibble, or in an integer that follows.
  static QByteArray header(unsigned high, uint64_t count) {
    if (count < 15) return QByteArray(1, char((high << 4) | count));
    const unsigned width = bytesFor(count);
    const unsigned log2 = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
    return QByteArray(1, char((high << 4) | 0xF)) + char(0x10 | log2) + bigEndian(count, width);
  }

  std::vector<Object> objects_;
};

// The same dictionary in binary ("bplist00") form: ASCII keys and values.
inline QByteArray binaryInfoPlist(const std::map<std::string, std::string>& values) {
  BinaryPlistWriter writer;
  std::vector<std::pair<int, int>> entries;
  for (const auto& [key, value] : values) {
    const int keyIndex = writer.string(QByteArray::fromStdString(key));
    entries.emplace_back(keyIndex, writer.string(QByteArray::fromStdString(value)));
  }
  return writer.finish(writer.dictionary(entries));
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
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed) const override {
    if (isStuck(from.path)) return platform::ActResult::denied;
    return PosixFileManager::moveItem(from, into, placed);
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
using InertScriptRunner = RecordingScriptRunner;

}  // namespace testing_support
