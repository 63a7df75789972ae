#include "platform/bundle.h"

#include "platform/dir_listing.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kMaxDepth = 256;
constexpr qint64 kMaxInfoPlistBytes = 16 * 1024 * 1024;
// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the epoch of binary dates.
constexpr qint64 kReferenceDateOffset = 978307200;

QDateTime dateFromReferenceSeconds(double seconds) {
  if (!std::isfinite(seconds)) return {};
  return QDateTime::fromSecsSinceEpoch(kReferenceDateOffset, Qt::UTC)
      .addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

// ---- XML form ----

std::optional<qint64> parseXmlInteger(const QString& text) {
  QString digits = text.trimmed();
  bool negative = false;
  if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
    negative = digits.startsWith(u'-');
    digits.remove(0, 1);
  }
  bool ok = false;
  qint64 value = 0;
  if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    value = digits.mid(2).toLongLong(&ok, 16);
  } else {
    value = digits.toLongLong(&ok, 10);
  }
  if (!ok) return std::nullopt;
  return negative ? -value : value;
}

// The reader stands on the start element of a value; on success it stands on its end element.
std::optional<QVariant> readXmlValue(QXmlStreamReader& xml, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  const QStringView name = xml.name();
  if (name == u"dict") {
    QVariantMap map;
    while (xml.readNextStartElement()) {
      if (xml.name() != u"key") return std::nullopt;
      const QString key = xml.readElementText();
      if (!xml.readNextStartElement()) return std::nullopt;
      auto value = readXmlValue(xml, depth + 1);
      if (!value) return std::nullopt;
      map.insert(key, *value);
    }
    if (xml.hasError()) return std::nullopt;
    return QVariant(map);
  }
  if (name == u"array") {
    QVariantList list;
    while (xml.readNextStartElement()) {
      auto value = readXmlValue(xml, depth + 1);
      if (!value) return std::nullopt;
      list.append(*value);
    }
    if (xml.hasError()) return std::nullopt;
    return QVariant(list);
  }
  if (name == u"true" || name == u"false") {
    const bool value = name == u"true";
    xml.skipCurrentElement();
    if (xml.hasError()) return std::nullopt;
    return QVariant(value);
  }
  if (name != u"string" && name != u"integer" && name != u"real" && name != u"date" && name != u"data") {
    return std::nullopt;
  }
  const QString kind = name.toString();
  const QString text = xml.readElementText();
  if (xml.hasError()) return std::nullopt;
  if (kind == u"string") return QVariant(text);
  if (kind == u"integer") {
    auto value = parseXmlInteger(text);
    if (!value) return std::nullopt;
    return QVariant(*value);
  }
  if (kind == u"real") {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return QVariant(value);
  }
  if (kind == u"date") {
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return QVariant(date.toUTC());
  }
  QByteArray base64 = text.toLatin1();
  base64.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
  auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return QVariant(*decoded);
}

std::optional<QVariant> parseXmlPropertyList(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  if (!xml.readNextStartElement()) return std::nullopt;
  std::optional<QVariant> value;
  if (xml.name() == u"plist") {
    if (!xml.readNextStartElement()) return std::nullopt;
    value = readXmlValue(xml, 0);
  } else {
    value = readXmlValue(xml, 0);
  }
  if (!value || xml.hasError()) return std::nullopt;
  return value;
}

// ---- binary form ----

class BinaryPlistReader {
 public:
  explicit BinaryPlistReader(const QByteArray& bytes)
      : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(uint64_t(bytes.size())) {}

  std::optional<QVariant> read() {
    constexpr uint64_t kHeader = 8, kTrailer = 32;
    if (size_ < kHeader + kTrailer || std::memcmp(data_, "bplist00", kHeader) != 0) return std::nullopt;
    const uint64_t trailer = size_ - kTrailer;
    offsetSize_ = data_[trailer + 6];
    refSize_ = data_[trailer + 7];
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
    const uint64_t count = bigEndian(trailer + 8, 8);
    const uint64_t top = bigEndian(trailer + 16, 8);
    tableOffset_ = bigEndian(trailer + 24, 8);
    if (tableOffset_ < kHeader || tableOffset_ > trailer) return std::nullopt;
    if (count == 0 || count > (trailer - tableOffset_) / offsetSize_ || top >= count) return std::nullopt;
    objectCount_ = count;
    visiting_.assign(count, false);
    budget_ = 2 * size_ + 1024;
    return object(top, 0);
  }

 private:
  uint64_t bigEndian(uint64_t pos, unsigned width) const {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | data_[pos + i];
    return value;
  }
  bool has(uint64_t pos, uint64_t length) const { return pos <= tableOffset_ && length <= tableOffset_ - pos; }

  // Element count of a marker whose low nibble is 0xF: an integer object follows.
  std::optional<uint64_t> count(uint64_t* pos, unsigned low) const {
    if (low != 0xF) return low;
    if (!has(*pos, 1)) return std::nullopt;
    const unsigned marker = data_[*pos];
    if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return std::nullopt;
    const unsigned width = 1u << (marker & 0xF);
    if (!has(*pos + 1, width)) return std::nullopt;
    const uint64_t value = bigEndian(*pos + 1, width);
    *pos += 1 + width;
    return value;
  }

  std::optional<uint64_t> reference(uint64_t pos) const {
    if (!has(pos, refSize_)) return std::nullopt;
    return bigEndian(pos, refSize_);
  }

  std::optional<QVariant> object(uint64_t index, int depth) {
    if (index >= objectCount_ || depth > kMaxDepth || visiting_[index] || budget_ == 0) return std::nullopt;
    --budget_;
    const uint64_t offset = bigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
    if (offset < 8 || !has(offset, 1)) return std::nullopt;
    visiting_[index] = true;
    auto value = decode(offset, depth);
    visiting_[index] = false;
    return value;
  }

  std::optional<QVariant> decode(uint64_t offset, int depth) {
    const unsigned marker = data_[offset];
    const unsigned high = marker >> 4, low = marker & 0xF;
    uint64_t pos = offset + 1;
    switch (high) {
      case 0x0:
        if (low == 0x8) return QVariant(false);
        if (low == 0x9) return QVariant(true);
        if (low == 0x0 || low == 0xF) return QVariant();
        return std::nullopt;
      case 0x1: {
        if (low > 4) return std::nullopt;
        const unsigned width = 1u << low;
        if (!has(pos, width)) return std::nullopt;
        // 16-byte integers keep their low 64 bits; 8-byte ones are signed.
        const uint64_t bits = width == 16 ? bigEndian(pos + 8, 8) : bigEndian(pos, width);
        return QVariant(static_cast<qint64>(bits));
      }
      case 0x2: {
        if (low == 2 && has(pos, 4)) {
          const uint32_t bits = static_cast<uint32_t>(bigEndian(pos, 4));
          float value;
          std::memcpy(&value, &bits, sizeof value);
          return QVariant(double(value));
        }
        if (low == 3 && has(pos, 8)) return QVariant(doubleAt(pos));
        return std::nullopt;
      }
      case 0x3:
        if (low != 3 || !has(pos, 8)) return std::nullopt;
        return QVariant(dateFromReferenceSeconds(doubleAt(pos)));
      case 0x4: {
        auto n = count(&pos, low);
        if (!n || !has(pos, *n)) return std::nullopt;
        return QVariant(QByteArray(reinterpret_cast<const char*>(data_ + pos), qsizetype(*n)));
      }
      case 0x5: {
        auto n = count(&pos, low);
        if (!n || !has(pos, *n)) return std::nullopt;
        return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(data_ + pos), qsizetype(*n)));
      }
      case 0x6: {
        auto n = count(&pos, low);
        if (!n || *n > tableOffset_ / 2 || !has(pos, *n * 2)) return std::nullopt;
        QString text(qsizetype(*n), Qt::Uninitialized);
        for (uint64_t i = 0; i < *n; ++i) text[qsizetype(i)] = QChar(char16_t(bigEndian(pos + 2 * i, 2)));
        return QVariant(text);
      }
      case 0x8:
        if (!has(pos, low + 1)) return std::nullopt;
        return QVariant(quint64(bigEndian(pos, low + 1)));
      case 0xA:
      case 0xC: {
        auto n = count(&pos, low);
        if (!n || *n > tableOffset_ / refSize_ || !has(pos, *n * refSize_)) return std::nullopt;
        QVariantList list;
        for (uint64_t i = 0; i < *n; ++i) {
          auto element = object(*reference(pos + i * refSize_), depth + 1);
          if (!element) return std::nullopt;
          list.append(*element);
        }
        return QVariant(list);
      }
      case 0xD: {
        auto n = count(&pos, low);
        if (!n || *n > tableOffset_ / (2 * refSize_) || !has(pos, *n * 2 * refSize_)) return std::nullopt;
        QVariantMap map;
        for (uint64_t i = 0; i < *n; ++i) {
          auto key = object(*reference(pos + i * refSize_), depth + 1);
          if (!key || key->typeId() != QMetaType::QString) return std::nullopt;
          auto value = object(*reference(pos + (*n + i) * refSize_), depth + 1);
          if (!value) return std::nullopt;
          map.insert(key->toString(), *value);
        }
        return QVariant(map);
      }
      default:
        return std::nullopt;
    }
  }

  double doubleAt(uint64_t pos) const {
    const uint64_t bits = bigEndian(pos, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  const unsigned char* data_;
  uint64_t size_;
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
  uint64_t objectCount_ = 0;
  uint64_t tableOffset_ = 0;
  uint64_t budget_ = 0;  // bounds the work on shared sub-objects
  std::vector<bool> visiting_;
};

}  // namespace

std::optional<QVariant> parsePropertyList(const QByteArray& bytes) {
  if (bytes.startsWith("bplist")) return BinaryPlistReader(bytes).read();
  return parseXmlPropertyList(bytes);
}

std::optional<QByteArray> readFileContents(const Path& path, qint64 limit) {
  // A FIFO, socket or device in place of the file is passed over without blocking.
  struct stat st {};
  const int fd = openRegularFileForReading(path, /*followFinalLink=*/false, &st);
  if (fd < 0) return std::nullopt;
  std::optional<QByteArray> result;
  if (st.st_size <= limit) {
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    bytes.truncate(done);
    result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

std::optional<Bundle> Bundle::open(const Path& url, const FileManager& files) {
  bool isDirectory = false;
  if (!files.fileExists(url, &isDirectory) || !isDirectory) return std::nullopt;
  QVariantMap info;
  if (auto bytes = readFileContents(url / "Contents" / "Info.plist", kMaxInfoPlistBytes)) {
    if (auto plist = parsePropertyList(*bytes); plist && plist->typeId() == QMetaType::QVariantMap) {
      info = plist->toMap();
    }
  }
  return Bundle(url, std::move(info));
}

std::optional<QString> Bundle::string(const QString& key) const {
  const auto it = info_.constFind(key);
  if (it == info_.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
  return it->toString();
}

std::optional<QString> Bundle::identifier() const {
  auto id = string(QStringLiteral("CFBundleIdentifier"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

std::optional<Path> Bundle::iconFile() const {
  const auto name = string(QStringLiteral("CFBundleIconFile"));
  if (!name || name->isEmpty() || name->contains(u'/') || name->contains(QChar(0)) || *name == u"." ||
      *name == u"..") {
    return std::nullopt;
  }
  std::string file = name->toStdString();
  if (pathExtension(Path(file)).empty()) file += ".icns";
  return url_ / "Contents" / "Resources" / file;
}

}  // namespace platform
