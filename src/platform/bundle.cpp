#include "platform/bundle.h"

#include "platform/dir_listing.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtNumeric>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Nesting of arrays and dictionaries in a value, shared parts included. The readers keep their own
// stacks, but destroying or comparing a value recurses through its levels.
constexpr size_t kMaxDepth = 4096;
constexpr qint64 kMaxInfoPlistBytes = 16 * 1024 * 1024;
// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the epoch of binary dates.
constexpr qint64 kReferenceDateOffset = 978307200;

// The date `seconds` after the epoch of binary dates, to the nearest millisecond; nullopt when it lies
// beyond what QDateTime holds (milliseconds since the Unix epoch in a qint64), or is not a number.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds) {
  constexpr double kTwoToThe63 = 9223372036854775808.0;
  const double msecs = std::round(seconds * 1000.0);
  if (!(msecs >= -kTwoToThe63 && msecs < kTwoToThe63)) return std::nullopt;
  qint64 sinceUnixEpoch = 0;
  if (qAddOverflow(static_cast<qint64>(msecs), kReferenceDateOffset * 1000, &sinceUnixEpoch)) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(sinceUnixEpoch, Qt::UTC);
}

// An integer given by its sign and magnitude: qint64 when it fits, quint64 above that, and a null
// value beyond both.
QVariant integerValue(bool negative, uint64_t magnitude) {
  constexpr uint64_t kSignedMax = uint64_t(std::numeric_limits<qint64>::max());
  if (negative) {
    if (magnitude > kSignedMax + 1) return {};
    return QVariant(static_cast<qint64>(~magnitude + 1));
  }
  if (magnitude > kSignedMax) return QVariant(quint64(magnitude));
  return QVariant(qint64(magnitude));
}

// ---- XML form ----

// nullopt when the text is not an integer; a null value when it is one beyond both 64-bit types.
std::optional<QVariant> parseXmlInteger(const QString& text) {
  QStringView digits = QStringView(text).trimmed();
  bool negative = false;
  if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
    negative = digits.startsWith(u'-');
    digits = digits.mid(1);
  }
  unsigned base = 10;
  if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits = digits.mid(2);
  }
  if (digits.isEmpty()) return std::nullopt;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    unsigned digit = 0;
    if (u >= u'0' && u <= u'9') {
      digit = u - u'0';
    } else if (base == 16 && u >= u'a' && u <= u'f') {
      digit = u - u'a' + 10;
    } else if (base == 16 && u >= u'A' && u <= u'F') {
      digit = u - u'A' + 10;
    } else {
      return std::nullopt;
    }
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) overflow = true;
    magnitude = magnitude * base + digit;
  }
  if (overflow) return QVariant();
  return integerValue(negative, magnitude);
}

// A value other than a dictionary or an array. The reader stands on its start element; on success it
// stands on its end element.
std::optional<QVariant> readXmlScalar(QXmlStreamReader& xml) {
  const QStringView name = xml.name();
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
  if (kind == u"integer") return parseXmlInteger(text);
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

struct XmlContainer {
  bool dictionary = false;
  QVariantMap map;
  QVariantList list;
  QString key;
};

// Reads the value whose start element the reader stands on, with a stack of open containers in
// place of recursion.
std::optional<QVariant> readXmlValue(QXmlStreamReader& xml) {
  std::vector<XmlContainer> open;
  while (true) {
    // The reader stands on the start element of a value.
    std::optional<QVariant> value;
    if (xml.name() == u"dict" || xml.name() == u"array") {
      if (open.size() >= kMaxDepth) return std::nullopt;
      open.push_back({xml.name() == u"dict", {}, {}, {}});
    } else {
      value = readXmlScalar(xml);
      if (!value) return std::nullopt;
    }
    // Hand finished values to their containers until the next value starts.
    while (true) {
      if (value) {
        if (open.empty()) return value;
        XmlContainer& into = open.back();
        if (into.dictionary) {
          into.map.insert(into.key, *value);
        } else {
          into.list.append(*value);
        }
        value.reset();
      }
      XmlContainer& current = open.back();
      if (xml.readNextStartElement()) {
        if (!current.dictionary) break;
        if (xml.name() != u"key") return std::nullopt;
        current.key = xml.readElementText();
        if (xml.hasError() || !xml.readNextStartElement()) return std::nullopt;
        break;
      }
      if (xml.hasError()) return std::nullopt;
      value = current.dictionary ? QVariant(std::move(current.map)) : QVariant(std::move(current.list));
      open.pop_back();
    }
  }
}

// The text of an XML document, decoded by its byte order mark or the pattern of a first "<" in UTF-16
// or UTF-32, else by the encoding its XML declaration names, else as UTF-8. nullopt when that
// encoding is unknown or the bytes are not valid in it.
std::optional<QString> xmlText(const QByteArray& bytes) {
  QStringDecoder decoder;
  if (const auto detected = QStringConverter::encodingForData(bytes, u'<')) {
    decoder = QStringDecoder(*detected);
  } else {
    const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml\s[^>]*?\sencoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\1)"));
    const QString start = QString::fromLatin1(bytes.left(bytes.indexOf('>') + 1));
    const QRegularExpressionMatch named = declaration.match(start);
    decoder = named.hasMatch() ? QStringDecoder(named.captured(2).toLatin1().constData())
                               : QStringDecoder(QStringConverter::Utf8);
  }
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QVariant> parseXmlPropertyList(const QByteArray& bytes) {
  // The XML reader expands entities without a bound on the number of references (general ones in
  // the content, parameter ones among the declarations), so a document that declares any is refused.
  // The first declaration is written out as "<!ENTITY" in the text, and the reader takes a document
  // type declaration even in the middle of the content, so the mark counts wherever it stands. The
  // reader parses the very text checked here.
  const std::optional<QString> text = xmlText(bytes);
  if (!text || text->contains(u"<!ENTITY")) return std::nullopt;
  QXmlStreamReader xml(*text);
  if (!xml.readNextStartElement()) return std::nullopt;
  if (xml.name() == u"plist" && !xml.readNextStartElement()) return std::nullopt;
  auto value = readXmlValue(xml);
  if (!value || xml.hasError()) return std::nullopt;
  return value;
}

// ---- binary form ----

// Reads each object once, however often it is referenced (the values are implicitly shared), and
// stops at a budget of the bytes its values take. Each container read keeps its height, so a shared
// one placed deep still counts all its levels.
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
    // The objects lie between the header and the trailer, before or after the offset table.
    end_ = trailer;
    budget_ = std::min(kBudgetPerByte * size_ + kBudgetFloor, kBudgetCeiling);
    return readObjectTree(top);
  }

 private:
  // What the values take: every object read (its entry in objects_ and its value), each element of
  // an array and each entry of a dictionary, besides the bytes of data and strings.
  static constexpr uint64_t kObjectCost = 96;
  static constexpr uint64_t kElementCost = sizeof(QVariant);
  static constexpr uint64_t kEntryCost = 96;
  static constexpr uint64_t kBudgetPerByte = 64;
  static constexpr uint64_t kBudgetFloor = 16 << 20;
  static constexpr uint64_t kBudgetCeiling = 256 << 20;

  struct Container {
    uint64_t offset = 0;
    uint64_t refs = 0;  // position of the references
    uint64_t count = 0;
    bool dictionary = false;
    uint64_t next = 0;  // the next reference to read: a dictionary's keys and values alternate
    size_t height = 1;  // levels of containers, this one included, in what it holds so far
    QVariantList list;
    QVariantMap map;
    QString key;
  };
  // An object read, with the levels of containers in it (0 for the others).
  struct Decoded {
    QVariant value;
    size_t height = 0;
  };
  enum class Step { Read, Opened, Failed };

  uint64_t bigEndian(uint64_t pos, unsigned width) const {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | data_[pos + i];
    return value;
  }
  bool has(uint64_t pos, uint64_t length) const { return pos <= end_ && length <= end_ - pos; }
  bool charge(uint64_t bytes) {
    if (bytes > budget_) return false;
    budget_ -= bytes;
    return true;
  }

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

  std::optional<QVariant> readObjectTree(uint64_t top) {
    std::vector<Container> open;
    Decoded read;
    const Step first = enter(top, /*asKey=*/false, open, &read);
    if (first != Step::Opened) return first == Step::Read ? std::optional(read.value) : std::nullopt;
    while (true) {
      Container& current = open.back();
      const uint64_t references = current.dictionary ? 2 * current.count : current.count;
      if (current.next == references) {
        read.value = current.dictionary ? QVariant(std::move(current.map)) : QVariant(std::move(current.list));
        read.height = current.height;
        objects_[current.offset] = read;
        open.pop_back();
        if (open.empty()) return read.value;
        continue;  // the parent reads the same reference again, now from objects_
      }
      const bool asKey = current.dictionary && current.next % 2 == 0;
      const uint64_t slot = !current.dictionary ? current.next : current.next / 2 + (asKey ? 0 : current.count);
      const uint64_t index = bigEndian(current.refs + slot * refSize_, refSize_);
      const Step step = enter(index, asKey, open, &read);  // may open a container, moving `current`
      if (step == Step::Failed) return std::nullopt;
      if (step == Step::Opened) continue;
      Container& into = open.back();
      // The containers above `into`, `into` itself and the levels of the value.
      if (open.size() + read.height > kMaxDepth) return std::nullopt;
      into.height = std::max(into.height, read.height + 1);
      const QVariant& value = read.value;
      if (asKey) {
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        into.key = value.toString();
      } else if (into.dictionary) {
        into.map.insert(into.key, value);
      } else {
        into.list.append(value);
      }
      ++into.next;
    }
  }

  // Reads the object at index into *read, or opens it on the stack when it is a container; fails on
  // a container that is open already (a cycle).
  Step enter(uint64_t index, bool asKey, std::vector<Container>& open, Decoded* read) {
    if (index >= objectCount_) return Step::Failed;
    const uint64_t offset = bigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
    if (offset < 8 || !has(offset, 1)) return Step::Failed;
    const auto [it, added] = objects_.try_emplace(offset);
    if (!added) {
      if (!it->second) return Step::Failed;
      *read = *it->second;
      return Step::Read;
    }
    if (!charge(kObjectCost)) return Step::Failed;
    const unsigned marker = data_[offset];
    const unsigned high = marker >> 4, low = marker & 0xF;
    if (asKey && high != 0x5 && high != 0x6) return Step::Failed;
    if (high == 0xA || high == 0xC || high == 0xD) {
      const bool dictionary = high == 0xD;
      uint64_t pos = offset + 1;
      auto n = count(&pos, low);
      const uint64_t references = dictionary ? 2 : 1;
      if (!n || *n > end_ / (references * refSize_) || !has(pos, *n * references * refSize_)) return Step::Failed;
      if (open.size() >= kMaxDepth || !charge(*n * (dictionary ? kEntryCost : kElementCost))) return Step::Failed;
      Container container;
      container.offset = offset;
      container.refs = pos;
      container.count = *n;
      container.dictionary = dictionary;
      if (!dictionary) container.list.reserve(qsizetype(*n));
      open.push_back(std::move(container));
      return Step::Opened;
    }
    auto scalar = decodeScalar(offset + 1, high, low);
    if (!scalar) return Step::Failed;
    *read = {std::move(*scalar), 0};
    it->second = *read;
    return Step::Read;
  }

  std::optional<QVariant> decodeScalar(uint64_t pos, unsigned high, unsigned low) {
    switch (high) {
      case 0x0:
        if (low == 0x8) return QVariant(false);
        if (low == 0x9) return QVariant(true);
        if (low == 0x0) return QVariant();
        if (low == 0xF) return QVariant(QByteArray());  // fill
        return std::nullopt;
      case 0x1: {
        // 1, 2 and 4 bytes unsigned; 8 and 16 bytes signed.
        if (low > 4) return std::nullopt;
        const unsigned width = 1u << low;
        if (!has(pos, width)) return std::nullopt;
        if (width < 8) return QVariant(qint64(bigEndian(pos, width)));
        const uint64_t bits = bigEndian(pos + width - 8, 8);
        const bool negative = bits >> 63;
        if (width == 16) {
          const uint64_t upper = bigEndian(pos, 8);
          if (upper == 0 && negative) return QVariant(quint64(bits));
          if (upper != (negative ? ~uint64_t(0) : 0)) return QVariant();
        }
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
      case 0x3: {
        if (low != 3 || !has(pos, 8)) return std::nullopt;
        const auto date = dateFromReferenceSeconds(doubleAt(pos));
        return date ? QVariant(*date) : QVariant();
      }
      case 0x4: {
        auto n = count(&pos, low);
        if (!n || !has(pos, *n) || !charge(*n)) return std::nullopt;
        return QVariant(QByteArray(reinterpret_cast<const char*>(data_ + pos), qsizetype(*n)));
      }
      case 0x5: {
        auto n = count(&pos, low);
        if (!n || !has(pos, *n) || !charge(2 * *n)) return std::nullopt;
        return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(data_ + pos), qsizetype(*n)));
      }
      case 0x6: {
        auto n = count(&pos, low);
        if (!n || *n > end_ / 2 || !has(pos, *n * 2) || !charge(2 * *n)) return std::nullopt;
        QString text(qsizetype(*n), Qt::Uninitialized);
        for (uint64_t i = 0; i < *n; ++i) text[qsizetype(i)] = QChar(char16_t(bigEndian(pos + 2 * i, 2)));
        return QVariant(text);
      }
      case 0x8: {
        const unsigned width = low + 1;
        if (!has(pos, width)) return std::nullopt;
        if (width > 8 && bigEndian(pos, width - 8) != 0) return QVariant();
        return QVariant(quint64(bigEndian(pos + (width > 8 ? width - 8 : 0), std::min(width, 8u))));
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
  uint64_t end_ = 0;
  uint64_t budget_ = 0;
  // Each object read, by its offset; nullopt while it is an open container.
  std::unordered_map<uint64_t, std::optional<Decoded>> objects_;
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
