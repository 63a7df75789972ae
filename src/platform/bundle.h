#pragma once

#include "platform/file_manager.h"
#include "platform/path.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace platform {

// Parses a property list in XML or binary ("bplist00") form. Dictionaries become QVariantMap,
// arrays and sets QVariantList, strings QString, integers qint64 (quint64 above its range), reals
// double, booleans bool, dates QDateTime (UTC), data QByteArray, binary UIDs quint64. An integer
// beyond both 64-bit types reads as a null QVariant, and so does a binary date beyond the range of
// QDateTime or not a number. An object that a binary list references more than once is read once
// and shared; its levels count wherever it is placed. nullopt when the bytes are not a property list
// of either form, are damaged, nest deeper than a few thousand levels or would take more memory than
// a fixed bound, and when the text of an XML list holds "<!ENTITY" anywhere: entities declared are
// refused, not expanded.
std::optional<QVariant> parsePropertyList(const QByteArray& bytes);

// The whole contents of a regular file of at most limit bytes; nullopt otherwise (a final link is
// not followed, and a FIFO, socket or device is passed over without blocking).
std::optional<QByteArray> readFileContents(const Path& path, qint64 limit);

// A bundle folder (an application and the like) with its information dictionary,
// read from Contents/Info.plist.
class Bundle {
 public:
  // nullopt when nothing exists at the path or it is not a folder (a final link is followed).
  // A folder without a readable Info.plist opens with an empty dictionary.
  static std::optional<Bundle> open(const Path& url, const FileManager& files);

  const Path& url() const { return url_; }
  const QVariantMap& infoDictionary() const { return info_; }

  // The value under key when it is a string.
  std::optional<QString> string(const QString& key) const;
  // CFBundleIdentifier when it is a non-empty string.
  std::optional<QString> identifier() const;
  // Contents/Resources/<CFBundleIconFile>, with ".icns" added when the name has no extension;
  // nullopt when the key holds no usable file name.
  std::optional<Path> iconFile() const;

 private:
  Bundle(Path url, QVariantMap info) : url_(std::move(url)), info_(std::move(info)) {}

  Path url_;
  QVariantMap info_;
};

}  // namespace platform
