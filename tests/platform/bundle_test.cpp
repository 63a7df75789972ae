/*
 * Exercises the property-list parser, then the bundles and icons that are read through such lists.
 * Lists are built as XML text or with BinaryPlistWriter, whose methods return object indices that
 * later containers refer to, and the results are compared by value and exact type. Inputs that
 * could exhaust memory or the stack are parsed in a forked child with a bounded address space, so
 * a crash there becomes a test failure instead of ending the run. The bundle and icon tests lay
 * out folders in a FixtureTree, and a watchdog thread frees any read that blocks on a FIFO.
 */
#include "bundle_fixtures.h"
#include "platform/bundle.h"
#include "platform/file_icon.h"
#include "platform/running_applications.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QStringEncoder>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::BinaryPlistWriter;
using testing_support::FixtureTree;

namespace {

// The dictionary below, written by a reference property-list writer in binary form.
const QByteArray kBinaryPlist(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xdb\x01\x02\x03\x04\x05\x06\x07"
    "\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x18\x19\x1a\x1b\x54"
    "\x42\x6c\x6f\x62\x5f\x10\x12\x43\x46\x42\x75\x6e\x64\x6c\x65\x49"
    "\x64\x65\x6e\x74\x69\x66\x69\x65\x72\x5c\x43\x46\x42\x75\x6e\x64"
    "\x6c\x65\x4e\x61\x6d\x65\x5f\x10\x1a\x43\x46\x42\x75\x6e\x64\x6c"
    "\x65\x53\x68\x6f\x72\x74\x56\x65\x72\x73\x69\x6f\x6e\x53\x74\x72"
    "\x69\x6e\x67\x55\x43\x6f\x75\x6e\x74\x57\x45\x6e\x61\x62\x6c\x65"
    "\x64\x54\x4c\x69\x73\x74\x58\x4e\x65\x67\x61\x74\x69\x76\x65\x53"
    "\x4f\x66\x66\x55\x52\x61\x74\x69\x6f\x54\x57\x68\x65\x6e\x43\x00"
    "\x01\xff\x5f\x10\x10\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65"
    "\x2e\x44\x65\x6d\x6f\x66\x00\x44\x00\xe9\x00\x6d\x00\x6f\x00\x20"
    "\x26\x03\x55\x32\x2e\x35\x2e\x31\x11\x01\x2c\x09\xa3\x13\x14\x15"
    "\x51\x61\x10\x01\xd1\x16\x17\x51\x6b\x51\x76\x13\xff\xff\xff\xff"
    "\xff\xff\xff\xf9\x08\x23\x3f\xe0\x00\x00\x00\x00\x00\x00\x33\x40"
    "\xf5\x18\x00\x00\x00\x00\x00\x08\x1f\x24\x39\x46\x63\x69\x71\x76"
    "\x7f\x83\x89\x8e\x92\xa5\xb2\xb8\xbb\xbc\xc0\xc2\xc4\xc7\xc9\xcb"
    "\xd4\xd5\xde\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00"
    "\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\xe7",
    291);

// The same dictionary in XML form.
const char kXmlPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Blob</key>
  <data>
    AAH/
  </data>
  <key>CFBundleIdentifier</key><string>com.example.Demo</string>
  <key>CFBundleName</key><string>Démo ☃</string>
  <key>CFBundleShortVersionString</key><string>2.5.1</string>
  <key>Count</key><integer>300</integer>
  <key>Enabled</key><true/>
  <key>List</key>
  <array><string>a</string><integer>1</integer><dict><key>k</key><string>v</string></dict></array>
  <key>Negative</key><integer>-7</integer>
  <key>Off</key><false/>
  <key>Ratio</key><real>0.5</real>
  <key>When</key><date>2001-01-02T00:00:00Z</date>
</dict>
</plist>
)";

// The integers are qint64 and the date is in UTC because the types are compared too. Blob is given
// its length, as its first byte is a zero that would otherwise end the literal.
QVariantMap expectedDictionary() {
  return {
      {"Blob", QByteArray("\x00\x01\xff", 3)},
      {"CFBundleIdentifier", QString("com.example.Demo")},
      {"CFBundleName", QString::fromUtf8("Démo ☃")},
      {"CFBundleShortVersionString", QString("2.5.1")},
      {"Count", qint64(300)},
      {"Enabled", true},
      {"List", QVariantList{QString("a"), qint64(1), QVariantMap{{"k", QString("v")}}}},
      {"Negative", qint64(-7)},
      {"Off", false},
      {"Ratio", 0.5},
      {"When", QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC)},
  };
}

void expectDictionary(const std::optional<QVariant>& parsed) {
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->typeId(), QMetaType::QVariantMap);
  const QVariantMap map = parsed->toMap();
  const QVariantMap expected = expectedDictionary();
  // Comparing the key lists first catches extra keys as well as missing ones; the loop below
  // visits just the expected keys.
  ASSERT_EQ(map.keys(), expected.keys());
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    // Checked apart from the value, since QVariant's comparison converts between numbers: a Count
    // read as the double 300.0 would still equal qint64(300).
    EXPECT_EQ(map.value(it.key()).typeId(), it->typeId());
    EXPECT_EQ(map.value(it.key()), *it);
  }
}

TEST(PropertyList, BinaryFormReadsEveryValueType) { expectDictionary(parsePropertyList(kBinaryPlist)); }

TEST(PropertyList, XmlFormReadsEveryValueType) { expectDictionary(parsePropertyList(QByteArray(kXmlPlist))); }

TEST(PropertyList, XmlDetails) {
  const auto parsed = parsePropertyList(
      "<plist><dict><key>Hex</key><integer>0x1F</integer><key>Empty</key><string/>"
      "<key>Escaped</key><string>a &amp; &lt;b&gt;</string></dict></plist>");
  ASSERT_TRUE(parsed.has_value());
  const QVariantMap map = parsed->toMap();
  // 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(map.value("Hex"), QVariant(qint64(31)));
  EXPECT_EQ(map.value("Empty"), QVariant(QString()));
  EXPECT_EQ(map.value("Escaped"), QVariant(QString("a & <b>")));
}

// A list nested `depth` levels deep, arrays and dictionaries (under the key "k") taking turns, with
// the string "x" innermost; in both forms and, when asked for, as read.
struct NestedList {
  QByteArray xml;
  QByteArray binary;
  QVariant value;
};
// For depth 2 the XML is an array holding a dictionary holding "x": even levels are arrays, odd
// ones dictionaries. The value is built just on request, because releasing a QVariant nested
// 100,000 deep recurses once per level and could overflow the stack of the test itself.
NestedList nested(int depth, bool withValue = false) {
  NestedList list{"<plist>", {}, QString("x")};
  BinaryPlistWriter writer;
  const int key = writer.string("k");
  int inner = writer.string("x");
  for (int level = 0; level < depth; ++level) list.xml += level % 2 ? "<dict><key>k</key>" : "<array>";
  list.xml += "<string>x</string>";
  // Runs from the inside out: closing tags come in reverse order of the opening ones, and a binary
  // container can be written once the index of its child is known.
  for (int level = depth - 1; level >= 0; --level) {
    const bool dictionary = level % 2;
    list.xml += dictionary ? "</dict>" : "</array>";
    inner = dictionary ? writer.dictionary({{key, inner}}) : writer.array({inner});
    if (withValue) {
      list.value = dictionary ? QVariant(QVariantMap{{"k", list.value}}) : QVariant(QVariantList{list.value});
    }
  }
  list.xml += "</plist>";
  list.binary = writer.finish(inner);
  return list;
}

QByteArray twoArraysHoldingEachOther() {
  BinaryPlistWriter writer;
  // The literal 1 is a forward reference to the array added next. It counts on objects being
  // numbered from 0 in the order they are added, so nothing may be added in between.
  const int first = writer.array({1});
  writer.array({first});
  return writer.finish(first);
}

QByteArray arrayAsDictionaryKey() {
  BinaryPlistWriter writer;
  // Binary dictionaries name their keys by object index, so a key can point at any type of object;
  // the parser has to check that it is a string.
  const int key = writer.array({});
  return writer.finish(writer.dictionary({{key, writer.string("v")}}));
}

TEST(PropertyList, DamagedInputYieldsNothing) {
  // An array whose only element is the array itself.
  const QByteArray cycle(
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xa1\x00\x08\x00\x00\x00\x00\x00"
      "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0a",
      43);
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // Each of these must be refused, and the call must also return: the cyclic lists would keep a
  // naive reader busy forever, and the deepest ones would overflow the stack of a reader that
  // recurses without a limit. They are parsed in this process, so a crash would end the whole run.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"text", "not a property list"},
      {"truncated binary", kBinaryPlist.left(200)},
      {"binary trailer only", QByteArray("bplist00") + QByteArray(32, '\0')},
      {"self-referencing array", cycle},
      {"key without value", "<plist><dict><key>a</key></dict></plist>"},
      {"value without key", "<plist><dict><string>x</string></dict></plist>"},
      {"bad integer", "<plist><dict><key>a</key><integer>12x</integer></dict></plist>"},
      {"unknown element", "<plist><foo/></plist>"},
      {"unterminated", "<plist><dict><key>a</key><string>b</string>"},
      {"two arrays holding each other", twoArraysHoldingEachOther()},
      {"a dictionary key that is an array", arrayAsDictionaryKey()},
      {"binary nesting 100,000 levels deep", nested(100000).binary},
      {"XML nesting 100,000 levels deep", nested(100000).xml},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parsePropertyList(c.bytes).has_value());
  }
}

// Whether two values are equal with the same types throughout (QVariant's own comparison converts
// between numeric types). Shared data met again is not compared again, so values that share their
// parts deeply compare in linear time.
class SameValue {
 public:
  // One object serves one comparison. The recorded addresses mean something just while both values
  // are alive, and a pair is recorded before its contents are compared, so an object that has
  // returned false may hold pairs that differ. Callers therefore use a fresh SameValue() each
  // time.
  bool operator()(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId() || a.isValid() != b.isValid()) return false;
    switch (a.typeId()) {
      case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        // The copies share their elements with the variants, so the data address identifies a
        // list. A pair met before counts as equal here: if its first comparison found a
        // difference, that false has already ended the whole walk. For 50 levels of 12 references
        // this takes about 600 element comparisons instead of 12^50.
        if (x.isEmpty() || !seen_.insert({x.constData(), y.constData()}).second) return true;
        for (qsizetype i = 0; i < x.size(); ++i) {
          if (!(*this)(x[i], y[i])) return false;
        }
        return true;
      }
      case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size()) return false;
        // A QMap offers no data pointer, so the address of its first value stands for the shared
        // map. The test for empty has to come first, as an empty map has no first value to refer
        // to.
        if (x.isEmpty() || !seen_.insert({&*x.cbegin(), &*y.cbegin()}).second) return true;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
          if (i.key() != j.key() || !(*this)(*i, *j)) return false;
        }
        return true;
      }
      case QMetaType::QByteArray: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        if (x.size() != y.size()) return false;
        // Large contents are compared once per pair of buffers, so 10,000 references to one shared
        // 1 MiB blob cost a single comparison of its bytes.
        return x.isEmpty() || !seen_.insert({x.constData(), y.constData()}).second || x == y;
      }
      case QMetaType::QString: {
        const QString x = a.toString(), y = b.toString();
        if (x.size() != y.size()) return false;
        return x.isEmpty() || !seen_.insert({x.constData(), y.constData()}).second || x == y;
      }
      default:
        // The types are known to be equal by now, so no numeric conversion can hide a difference.
        return a == b;
    }
  }

 private:
  std::set<std::pair<const void*, const void*>> seen_;
};

// How a forked child fared with a list: read it (and released the value), refused it, or failed
// (ran out of memory, crashed or hung).
enum class ChildParse { Read, Refused, Failed };
// GoogleTest finds this overload by its name and prints the outcome as a word in failure messages.
void PrintTo(ChildParse outcome, std::ostream* out) {
  *out << (outcome == ChildParse::Read ? "read" : outcome == ChildParse::Refused ? "refused" : "failed");
}

// Parses in a forked child whose address space may grow by `headroom` bytes at most.
ChildParse parseInChild(const QByteArray& bytes, rlim_t headroom) {
  const pid_t child = ::fork();
  if (child == 0) {
    // RLIMIT_AS bounds the whole address space, including what the test program has mapped
    // already, so the limit is the current size plus the headroom. The first number in statm is
    // that size in pages: 50,000 pages of 4,096 bytes and 64 MiB of headroom give 204,800,000 +
    // 67,108,864 = 271,908,864 bytes.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit bound{limit, limit};
    // Without a working limit the result would prove nothing, so the child reports failure. It
    // leaves through _exit, which runs no exit handlers and does not flush output buffers copied
    // from the parent.
    if (pages <= 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(2);
    ::alarm(30);  // a sanitizer out of memory may hang rather than exit
    try {
      const bool read = parsePropertyList(bytes).has_value();  // the value is released here
      ::_exit(read ? 0 : 1);
    } catch (...) {
      ::_exit(3);  // out of memory
    }
  }
  int status = 0;
  // A failed fork is tested first, since waitpid given -1 would wait for any child. A child ended
  // by a signal, such as the alarm or a stack overflow, has not exited normally and counts as
  // failed.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return ChildParse::Failed;
  // Exit code 0 means read and 1 refused; 2 (no limit set) and 3 (an exception, such as out of
  // memory) both fall through to failed.
  if (WEXITSTATUS(status) == 0) return ChildParse::Read;
  return WEXITSTATUS(status) == 1 ? ChildParse::Refused : ChildParse::Failed;
}

// Whether a forked child read the bytes as a property list within `headroom` more bytes.
bool parsesWithin(const QByteArray& bytes, rlim_t headroom) {
  return parseInChild(bytes, headroom) == ChildParse::Read;
}

// The binary list of one dictionary holding each of the objects under its key.
QByteArray binaryDictionary(const std::vector<std::pair<const char*, QByteArray>>& encoded) {
  // The values arrive already encoded, marker byte included, and go in as they are; this allows
  // encodings that the writer's typed methods may not choose. Keys and values are added before the
  // dictionary because it refers to both by index.
  BinaryPlistWriter writer;
  std::vector<std::pair<int, int>> entries;
  for (const auto& [key, object] : encoded) {
    const int keyIndex = writer.string(key);
    entries.emplace_back(keyIndex, writer.raw(object));
  }
  return writer.finish(writer.dictionary(entries));
}

// Each list reads as plistlib reads it, within 64 MiB, except that an integer beyond both 64-bit
// types reads as a null value.
TEST(PropertyList, ReadsWhatTheFormatAllowsInBoundedMemory) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QVariant expected;
  };
  std::vector<Case> cases;

  QByteArray blob(1 << 20, Qt::Uninitialized);
  // The low byte of i * 7 repeats every 256 bytes, and i / 4096 shifts the pattern by one per 4
  // KiB block: byte 0 is 0 and byte 4096 is 1. A block read from the wrong place would therefore
  // differ.
  for (qsizetype i = 0; i < blob.size(); ++i) blob[i] = char(i * 7 + i / 4096);
  QByteArray text(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  // Decoded anew for each reference, 1 MiB times 10,000 would need almost 10 GiB, far beyond the
  // 64 MiB allowed. The case passes just if the object is decoded once and its data shared.
  for (const bool isText : {false, true}) {
    BinaryPlistWriter writer;
    const int shared = isText ? writer.string(text) : writer.data(blob);
    const QVariant value = isText ? QVariant(QString::fromLatin1(text)) : QVariant(blob);
    cases.push_back({isText ? "a 1 MiB string referenced 10,000 times" : "a 1 MiB blob referenced 10,000 times",
                     writer.finish(writer.array(std::vector<int>(10000, shared))), QVariantList(10000, value)});
  }
  {
    BinaryPlistWriter writer;
    int inner = writer.string("leaf");
    QVariant expected = QString("leaf");
    // Written out in full this would hold 12^50 leaves. Both the file and the expected value stay
    // small because all 12 entries of a level refer to the same inner list.
    for (int level = 0; level < 50; ++level) {
      inner = writer.array(std::vector<int>(12, inner));
      expected = QVariantList(12, expected);
    }
    cases.push_back({"50 arrays, each holding the next 12 times", writer.finish(inner), expected});
  }
  {
    BinaryPlistWriter writer;
    const int k = writer.string("k"), v = writer.string("v");
    // The inner dictionary is used three times, and the string "k" serves both as its key and as a
    // plain element of B, so an object already read as a key must be usable as a value too.
    const int inner = writer.dictionary({{k, v}, {writer.string("l"), v}});
    const QVariantMap map{{"k", QString("v")}, {"l", QString("v")}};
    cases.push_back({"a dictionary and its keys and values shared",
                     writer.finish(writer.dictionary(
                         {{writer.string("A"), inner}, {writer.string("B"), writer.array({inner, inner, k})}})),
                     QVariantMap{{"A", map}, {"B", QVariantList{map, map, QString("k")}}}});
  }

  // Whatever fits is expected as qint64, and just the range from 2^63 to 2^64 - 1 as quint64.
  // Values outside both leave their key in place with an invalid QVariant, so the rest of the
  // dictionary is still read.
  const QVariantMap integers{
      {"CFBundleIdentifier", QString("com.example.Integers")},
      {"Min", std::numeric_limits<qint64>::min()},
      {"SignedMax", std::numeric_limits<qint64>::max()},
      {"AboveSigned", quint64(1) << 63},
      {"UnsignedMax", std::numeric_limits<quint64>::max()},
      {"Over", QVariant()},   // 2^64
      {"Under", QVariant()},  // -2^63 - 1
      {"Small", qint64(255)},
      {"MinusOne", qint64(-1)},
  };
  // A 16-byte integer in two's complement, upper half first. big(1, 0) is 2^64, and an upper half
  // of all ones with 2^63 - 1 below it is -2^64 + 2^63 - 1, which is -2^63 - 1.
  const auto big = [](uint64_t upper, uint64_t lower) {
    return "\x14" + BinaryPlistWriter::bigEndian(upper, 8) + BinaryPlistWriter::bigEndian(lower, 8);
  };
  // The width decides the sign. Eight bytes are read as signed, so all ones give -1 and the
  // unsigned maximum needs the 16-byte form, while the single byte 0xff is unsigned and gives 255.
  cases.push_back({"integer edges, binary",
                   binaryDictionary({
                       {"CFBundleIdentifier", "\x5f\x10\x14" + QByteArray("com.example.Integers")},
                       {"Min", "\x13" + BinaryPlistWriter::bigEndian(uint64_t(1) << 63, 8)},
                       {"SignedMax", "\x13" + BinaryPlistWriter::bigEndian((uint64_t(1) << 63) - 1, 8)},
                       {"AboveSigned", big(0, uint64_t(1) << 63)},
                       {"UnsignedMax", big(0, ~uint64_t(0))},
                       {"Over", big(1, 0)},
                       {"Under", big(~uint64_t(0), (uint64_t(1) << 63) - 1)},
                       {"Small", "\x10\xff"},
                       {"MinusOne", "\x13" + BinaryPlistWriter::bigEndian(~uint64_t(0), 8)},
                   }),
                   integers});
  // The same values as text, where the sign or size of the number picks the type. The hexadecimal
  // form and the spaces around 255 must be accepted as well.
  cases.push_back({"integer edges, XML",
                   "<plist><dict><key>CFBundleIdentifier</key><string>com.example.Integers</string>"
                   "<key>Min</key><integer>-9223372036854775808</integer>"
                   "<key>SignedMax</key><integer>9223372036854775807</integer>"
                   "<key>AboveSigned</key><integer>9223372036854775808</integer>"
                   "<key>UnsignedMax</key><integer>0xFFFFFFFFFFFFFFFF</integer>"
                   "<key>Over</key><integer>18446744073709551616</integer>"
                   "<key>Under</key><integer>-9223372036854775809</integer>"
                   "<key>Small</key><integer> 255 </integer>"
                   "<key>MinusOne</key><integer>-1</integer></dict></plist>",
                   integers});

  // Deep but still to be accepted, while the same shape at 100,000 levels is refused above; a
  // change to the parser's nesting limit has to stay between the two.
  const NestedList deep = nested(1000, /*withValue=*/true);
  cases.push_back({"binary nesting 1,000 levels deep", deep.binary, deep.value});
  cases.push_back({"XML nesting 1,000 levels deep", deep.xml, deep.value});
  {
    BinaryPlistWriter writer;
    const int key = writer.string("CFBundleIdentifier"), list = writer.string("List");
    // The table is placed first in this case, so the reader must take its position from the
    // trailer and not assume that it follows the objects.
    const int entries = writer.array({writer.raw("\x10\x01"), writer.string("a")});
    cases.push_back({"the offset table before the objects",
                     writer.finish(writer.dictionary({{key, writer.string("com.example.First")}, {list, entries}}),
                                   /*tableFirst=*/true),
                     QVariantMap{{"CFBundleIdentifier", QString("com.example.First")},
                                 {"List", QVariantList{qint64(1), QString("a")}}}});
  }
  {
    // The null marker is built as a QByteArray of one zero byte, because a literal holding just a
    // zero would be taken as an empty string. Fill reads as an empty byte array, null as an
    // invalid QVariant.
    BinaryPlistWriter writer;
    cases.push_back(
        {"fill and null markers",
         writer.finish(writer.array({writer.raw("\x0f"), writer.raw(QByteArray(1, '\0')), writer.string("x")})),
         QVariantList{QByteArray(), QVariant(), QString("x")}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The child goes first: if the list takes too much memory or crashes the parser, just this
    // case fails and the loop moves on. Once it has passed there, parsing again in this process
    // gives a value to compare.
    if (!parsesWithin(c.bytes, rlim_t(64) << 20)) {
      ADD_FAILURE() << "not read, or not within 64 MiB";
      continue;
    }
    const auto parsed = parsePropertyList(c.bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(SameValue()(*parsed, c.expected));
  }
}

// A binary date at the extremes of QDateTime's range still reads; one beyond it, or not a number,
// reads as a null value under its key alone, as an integer beyond 64 bits does.
TEST(PropertyList, BinaryDatesBeyondTheRangeOfQDateTimeReadAsNull) {
  constexpr qint64 kReferenceMSecs = 978307200000;  // 2001-01-01 after 1970-01-01
  const auto utc = [](int year, int month, int day, QTime time = QTime(0, 0)) {
    return QVariant(QDateTime(QDate(year, month, day), time, Qt::UTC));
  };
  const auto sinceUnixEpoch = [](qint64 msecs) { return QVariant(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)); };
  // Seconds count from the reference date and become milliseconds since 1970 in 64 bits, which end
  // near 9.223e18. 9.2e15 seconds are 9.2e18 ms and still fit after adding the offset of about
  // 9.8e11, while 9.3e15 seconds do not. A range check must also turn away NaN, for which every
  // ordered comparison is false.
  const struct {
    const char* key;
    double seconds;
    QVariant expected;
  } cases[] = {
      {"reference date", 0.0, utc(2001, 1, 1)},
      {"a day and a half second later", 86400.5, utc(2001, 1, 2, QTime(0, 0, 0, 500))},
      {"Unix epoch", -978307200.0, utc(1970, 1, 1)},
      {"first day of year 1", -63113904000.0, utc(1, 1, 1)},
      {"last second of year 9999", 252423993599.0, utc(9999, 12, 31, QTime(23, 59, 59))},
      {"near the latest", 9.2e15, sinceUnixEpoch(qint64(9.2e18) + kReferenceMSecs)},
      {"near the earliest", -9.2e15, sinceUnixEpoch(-qint64(9.2e18) + kReferenceMSecs)},
      {"just past the latest", 9.3e15, QVariant()},
      {"1e20 seconds", 1e20, QVariant()},
      {"-1e20 seconds", -1e20, QVariant()},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), QVariant()},
      {"infinity", std::numeric_limits<double>::infinity(), QVariant()},
      {"minus infinity", -std::numeric_limits<double>::infinity(), QVariant()},
  };
  // An ordinary string beside the dates shows that a date out of range costs just its own value
  // and not the whole dictionary.
  std::vector<std::pair<const char*, QByteArray>> entries{
      {"CFBundleIdentifier", "\x5f\x10\x11" + QByteArray("com.example.Dates")}};
  QVariantMap expected{{"CFBundleIdentifier", QString("com.example.Dates")}};
  for (const auto& c : cases) {
    uint64_t bits = 0;
    // Copies the bits of the double unchanged; a cast would convert the number instead. The bytes
    // then follow the date marker with the highest first.
    std::memcpy(&bits, &c.seconds, sizeof bits);
    entries.emplace_back(c.key, "\x33" + BinaryPlistWriter::bigEndian(bits, 8));
    expected.insert(c.key, c.expected);
  }
  const auto parsed = parsePropertyList(binaryDictionary(entries));
  ASSERT_TRUE(parsed.has_value());
  const QVariantMap map = parsed->toMap();
  ASSERT_EQ(map.keys(), expected.keys());
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    QString read;
    // SameValue answers just yes or no, so the value read is turned into text for the failure
    // message.
    QDebug(&read) << map.value(it.key());
    EXPECT_TRUE(SameValue()(map.value(it.key()), *it)) << read.toStdString();
  }
}

// The list `<plist><string>…</string></plist>` in an XML document, after its prolog.
QByteArray xmlString(const QByteArray& prolog, const QByteArray& text) {
  // The prolog goes in front with nothing before it, as a byte order mark or an XML declaration
  // counts just at the very start of a document.
  return prolog + "<plist><string>" + text + "</string></plist>";
}

// Converts the markup along with the text, so the parser has to recognise the encoding before it
// can find the first tag.
QByteArray utf16(const QByteArray& utf8, bool bigEndian, bool byteOrderMark) {
  QStringEncoder encode(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                        byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  return encode(QString::fromUtf8(utf8));
}

TEST(PropertyList, XmlListsReadInTheirEncoding) {
  // The same byte can be right or wrong depending on the prolog: 0xe9 is é in ISO-8859-1, but
  // without a declaration the list is taken as UTF-8, where a lone 0xe9 is invalid and the list is
  // refused.
  const struct {
    const char* what;
    QByteArray bytes;
    std::optional<QString> expected;
  } cases[] = {
      {"UTF-8 with a byte order mark", xmlString("\xef\xbb\xbf", "caf\xc3\xa9"), QString::fromUtf8("café")},
      {"ISO-8859-1 as declared", xmlString(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "caf\xe9"),
       QString::fromUtf8("café")},
      {"windows-1252 as declared in single quotes",
       xmlString("<?xml version='1.0' encoding='windows-1252' standalone='yes'?>", "\x80"), QString::fromUtf8("€")},
      {"UTF-16LE with a byte order mark", utf16(xmlString("<?xml version=\"1.0\"?>", "\xe2\x98\x83"), false, true),
       QString::fromUtf8("☃")},
      {"UTF-16BE without one", utf16(xmlString("", "\xe2\x98\x83"), true, false), QString::fromUtf8("☃")},
      {"invalid UTF-8", xmlString("", "caf\xe9"), std::nullopt},
      {"an unknown encoding", xmlString(R"(<?xml version="1.0" encoding="x-none"?>)", "a"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = parsePropertyList(c.bytes);
    // Stops the test on a mismatch, so the expected value is known to be present when it is
    // dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
      EXPECT_EQ(*parsed, QVariant(*c.expected));
    }
  }
}

// An XML list whose document type declares an entity is refused, whatever the kind of entity and
// wherever it is used; one that declares none still reads.
TEST(PropertyList, XmlListsThatDeclareEntitiesAreRefused) {
  const QByteArray general = R"(<!DOCTYPE plist [<!ENTITY name "xyz">]>)";
  // The declaration alone is enough for refusal, used or not. The cases place it directly in the
  // document type, inside another entity, in the middle of the content and in encodings where a
  // search of the raw bytes for its ASCII spelling finds nothing.
  const struct {
    const char* what;
    QByteArray bytes;
  } refused[] = {
      {"a general entity", xmlString(general, "&name;")},
      {"one declared and not used", xmlString(general, "x")},
      {"a parameter entity declaring a general one",
       xmlString(R"(<?xml version="1.0"?><!DOCTYPE plist [<!ENTITY % p "<!ENTITY name 'xyz'>"> %p;]>)", "&name;")},
      {"an external entity", xmlString(R"(<!DOCTYPE plist [<!ENTITY name SYSTEM "/etc/hostname">]>)", "&name;")},
      {"a document type in the middle of the content",
       "<plist><array><!DOCTYPE plist [<!ENTITY name \"xyz\">]><string>&name;</string></array></plist>"},
      {"an unparsed entity",
       xmlString(R"(<!DOCTYPE plist [<!NOTATION n SYSTEM "n"><!ENTITY name SYSTEM "x" NDATA n>]>)", "x")},
      {"a general entity in UTF-16", utf16(xmlString(general, "&name;"), false, true)},
      {"a general entity in UTF-7, where the bytes do not show the declaration",
       xmlString(
           R"(<?xml version="1.0" encoding="UTF-7"?>+ADw-!DOCTYPE plist +AFs-+ADw-!ENTITY name +ACI-xyz+ACI-+AD4-+AF0-+AD4-)",
           "+ACY-name;")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parsePropertyList(c.bytes).has_value());
  }

  // References that need no declaration must go on working: &amp; gives "&", &#65; gives "A" and
  // the CDATA section "<". The document type here has a comment and an attribute list, so refusing
  // all document types with an internal subset would fail this check.
  const QByteArray declaresNone = xmlString(
      R"(<!DOCTYPE plist [<!-- a comment --><!ATTLIST plist version CDATA "1.0">]>)", "&amp;&#65;<![CDATA[<]]>");
  EXPECT_EQ(parsePropertyList(declaresNone), QVariant(QString("&A<")));

  // One entity of 4,000 characters referenced 100,000 times, in the content or among the
  // declarations, would take gigabytes once expanded.
  const QByteArray content = "<!DOCTYPE plist [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><plist><string>" +
                             QByteArray("&e;").repeated(100000) + "</string></plist>";
  // The parameter entity holds a comment, so its expansions are valid among the declarations and
  // add nothing to the content.
  const QByteArray declarations = "<!DOCTYPE plist [<!ENTITY % p \"<!--" + QByteArray(4000, 'x') + "-->\">" +
                                  QByteArray("%p;").repeated(100000) + "]><plist><string>x</string></plist>";
  // Refused is required, not merely a lack of success: running out of the 64 MiB while expanding
  // would be reported as failed.
  EXPECT_EQ(parseInChild(content, rlim_t(64) << 20), ChildParse::Refused);
  EXPECT_EQ(parseInChild(declarations, rlim_t(64) << 20), ChildParse::Refused);
}

// The top array of lists L1 .. Ln, where L1 is empty and each Lk holds L(k-1): each list is read
// once, near the top, and then shared, so the value is n levels deep.
QByteArray sharedChain(int n) {
  // For n = 3 the top array holds [], [[]] and [[[]]], each list referring to the one before it by
  // index. The file grows in step with n, although written out in full the lists would grow with
  // its square.
  BinaryPlistWriter writer;
  std::vector<int> lists{writer.array({})};
  for (int k = 1; k < n; ++k) lists.push_back(writer.array({lists.back()}));
  return writer.finish(writer.array(lists));
}

TEST(PropertyList, SharedContainersNestNoDeeperThanTheLimit) {
  // Released, a value this deep would overflow the stack.
  EXPECT_EQ(parseInChild(sharedChain(200000), rlim_t(64) << 20), ChildParse::Refused);

  {
    // Each part nests within the limit; the chain read first near the top and then referenced again
    // at the bottom of the other would not.
    BinaryPlistWriter writer;
    // The chain is 3,000 arrays deep and the holder puts 3,000 more around it. Under the top array
    // the chain is first met at the top and reaches 3,001 levels, but through the holder it
    // reaches 6,001. A reader that reuses a finished value must therefore add that value's own
    // depth to the depth of the reference.
    int chain = writer.string("x");
    for (int level = 0; level < 3000; ++level) chain = writer.array({chain});
    int holder = chain;
    for (int level = 0; level < 3000; ++level) holder = writer.array({holder});
    EXPECT_FALSE(parsePropertyList(writer.finish(writer.array({chain, holder}))).has_value());
  }

  // Builds the value expected for sharedChain(1000): each list is appended before it is wrapped,
  // so the first is empty and the last is 999 levels deeper. Implicit sharing keeps the memory
  // linear.
  QVariantList lists;
  QVariant list = QVariantList();
  for (int k = 0; k < 1000; ++k) {
    lists.append(list);
    list = QVariantList{list};
  }
  const auto shallow = parsePropertyList(sharedChain(1000));
  ASSERT_TRUE(shallow.has_value());
  EXPECT_TRUE(SameValue()(*shallow, lists));
}

// Every byte of some valid lists replaced, and every prefix of them: each copy is read or refused
// without touching memory outside its bytes (the sanitized build reports a stray read).
TEST(PropertyList, DamagedCopiesOfValidListsAreReadSafely) {
  BinaryPlistWriter shared;
  // The 16-byte integer encodes 1. Each of the four levels above refers to the one below it twice,
  // so damaged bytes also reach the handling of shared containers and their indices.
  int inner = shared.dictionary({{shared.string("k"), shared.raw("\x14" + QByteArray(15, '\0') + '\x01')}});
  for (int level = 0; level < 4; ++level) inner = shared.array({inner, inner, shared.string("s")});
  BinaryPlistWriter tableFirst;
  const int entries = tableFirst.array(
      {tableFirst.raw("\x0f"), tableFirst.data("blob"), tableFirst.raw("\x23" + QByteArray(8, '\x01'))});
  const NestedList deep = nested(40);
  const QByteArray lists[] = {
      kBinaryPlist,
      shared.finish(inner),
      tableFirst.finish(tableFirst.dictionary({{tableFirst.string("e"), entries}}), /*tableFirst=*/true),
      deep.binary,
      deep.xml,
  };
  int read = 0;
  auto parseExactly = [&read](const QByteArray& bytes) {
    // A QByteArray normally keeps a terminating zero after its data, which would hide a read one
    // byte too far. The vector ends exactly at the last byte, fromRawData refers to it without
    // copying, and it outlives the call.
    const std::vector<char> copy(bytes.begin(), bytes.end());  // no room past the end
    if (parsePropertyList(QByteArray::fromRawData(copy.data(), qsizetype(copy.size())))) ++read;
  };
  for (const QByteArray& list : lists) {
    ASSERT_TRUE(parsePropertyList(list).has_value());
    // Covers the lengths from 0 to one byte short of the full list, which was checked just above.
    for (qsizetype length = 0; length < list.size(); ++length) parseExactly(list.left(length));
    if (!list.startsWith("bplist")) continue;
    for (qsizetype i = 0; i < list.size(); ++i) {
      const auto original = static_cast<unsigned char>(list[i]);
      // Besides extreme values, this flips the lowest bit of each half of the byte. In a marker
      // the upper half is the type and the lower half a size: 0x5A, an ASCII string of 10, becomes
      // 0x5B, a string of 11, or 0x4A, 10 bytes of data.
      for (const unsigned replacement : {0x00u, 0x0Fu, 0x7Fu, 0x80u, 0xFFu, original ^ 0x01u, original ^ 0x10u}) {
        QByteArray damaged = list;
        damaged[i] = char(replacement);
        parseExactly(damaged);
      }
    }
  }
  EXPECT_GT(read, 0);  // some damage leaves a readable list
}

QByteArray infoPlist(const QString& body) {
  return ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>").toUtf8();
}

TEST(Bundle, OpensFoldersOnly) {
  FixtureTree tree;
  tree.folder("Bare.app");
  tree.file("Plain.app", "not a folder");
  tree.file("Real.app/Contents/Info.plist", kBinaryPlist);
  tree.symlink("Real.app", "Link.app");

  EXPECT_FALSE(Bundle::open(tree.path("Missing.app"), PosixFileManager()).has_value());
  EXPECT_FALSE(Bundle::open(tree.path("Plain.app"), PosixFileManager()).has_value());

  // A folder without an Info.plist still opens; its dictionary is empty and lookups give no value.
  const auto bare = Bundle::open(tree.path("Bare.app"), PosixFileManager());
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->infoDictionary().isEmpty());
  EXPECT_FALSE(bare->identifier().has_value());

  for (const char* name : {"Real.app", "Link.app"}) {
    SCOPED_TRACE(name);
    const auto bundle = Bundle::open(tree.path(name), PosixFileManager());
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->identifier(), QString("com.example.Demo"));
    EXPECT_EQ(bundle->string("CFBundleShortVersionString"), QString("2.5.1"));
    EXPECT_FALSE(bundle->string("Count").has_value());  // not a string
  }
}

TEST(Bundle, IdentifierAndIconFileFromTheInformationDictionary) {
  struct Case {
    const char* body;
    std::optional<QString> identifier;
    std::optional<std::string> iconFile;  // below Contents/Resources
  };
  // A name without an extension gets .icns, while one that has an extension is kept. The path
  // ../../secret would lead out of Contents/Resources and yields no icon file. An identifier that
  // is empty or not a string counts as absent.
  const Case cases[] = {
      {"<key>CFBundleIdentifier</key><string>com.x.y</string><key>CFBundleIconFile</key><string>AppIcon</string>",
       QString("com.x.y"), "AppIcon.icns"},
      {"<key>CFBundleIdentifier</key><integer>4</integer><key>CFBundleIconFile</key><string>Icon.icns</string>",
       std::nullopt, "Icon.icns"},
      {"<key>CFBundleIdentifier</key><string></string><key>CFBundleIconFile</key><string>pic.png</string>",
       std::nullopt, "pic.png"},
      {"<key>CFBundleIconFile</key><string>../../secret</string>", std::nullopt, std::nullopt},
      {"<key>CFBundleIconFile</key><string></string>", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FixtureTree tree;
    tree.file("A.app/Contents/Info.plist", infoPlist(QString::fromUtf8(c.body)));
    const auto bundle = Bundle::open(tree.path("A.app"), PosixFileManager());
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->identifier(), c.identifier);
    if (c.iconFile) {
      // The tree contains no Resources folder, so iconFile builds the path without requiring the
      // file to exist.
      EXPECT_EQ(bundle->iconFile(), tree.path("A.app/Contents/Resources") / *c.iconFile);
    } else {
      EXPECT_FALSE(bundle->iconFile().has_value());
    }
  }
}

TEST(Bundle, DamagedInfoPlistOpensWithAnEmptyDictionary) {
  // The list breaks off inside the dictionary. The identifier key was already seen by then, but
  // nothing read before the damage may be kept.
  FixtureTree tree;
  tree.file("A.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier</key>");
  const auto bundle = Bundle::open(tree.path("A.app"), PosixFileManager());
  ASSERT_TRUE(bundle.has_value());
  EXPECT_TRUE(bundle->infoDictionary().isEmpty());
}

TEST(FileIcon, ReadsTheBundlesIcnsFile) {
  // ICNS support comes from an optional Qt image plugin; without it the fixture itself could not
  // be written.
  if (!QImageWriter::supportedImageFormats().contains("icns")) GTEST_SKIP() << "no ICNS image plugin";
  FixtureTree tree;
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray icns;
  QBuffer buffer(&icns);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "icns").write(image));
  tree.file("Red.app/Contents/Info.plist", infoPlist("<key>CFBundleIconFile</key><string>AppIcon</string>"));
  tree.file("Red.app/Contents/Resources/AppIcon.icns", icns);

  const QIcon icon = iconForFile(tree.path("Red.app"));
  ASSERT_FALSE(icon.isNull());
  const QImage drawn = icon.pixmap(32, 32).toImage();
  ASSERT_FALSE(drawn.isNull());
  // The centre is checked because the 64-pixel image may be scaled to 32, and a single colour
  // stays the same there.
  EXPECT_EQ(drawn.pixelColor(16, 16), QColor(Qt::red));
}

TEST(FileIcon, FallsBackWithoutAReadableIconFile) {
  FixtureTree tree;
  tree.file("Odd.app/Contents/Info.plist", infoPlist("<key>CFBundleIconFile</key><string>Icon</string>"));
  tree.file("Odd.app/Contents/Resources/Icon.icns", "not an image");
  tree.file("notes.txt", "hello");
  // The desktop theme decides what these look like; they must resolve without reading a bad image.
  for (const char* name : {"Odd.app", "notes.txt", "missing"}) {
    SCOPED_TRACE(name);
    const QIcon icon = iconForFile(tree.path(name));
    const QPixmap pixmap = icon.pixmap(16, 16);
    // Holds with or without an icon theme: an icon that is not null must draw something, and a
    // null one draws nothing.
    EXPECT_EQ(pixmap.isNull(), icon.isNull());
  }
}

TEST(RunningApplications, NoneCarryABundleIdentifierHere) {
  EXPECT_TRUE(runningApplications("com.example.demo").empty());
}

}  // namespace

namespace {

// Opens the FIFOs for writing once the limit passes, so a reader stuck in open() returns; records
// that it had to.
class FifoWatchdog {
 public:
  FifoWatchdog(std::vector<Path> fifos, std::chrono::milliseconds limit) : fifos_(std::move(fifos)) {
    // Started in the body, after all members are initialised, because the thread uses the mutex
    // and the flags at once.
    thread_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      // Returns true when stop() was called within the limit, and the watchdog then ends without
      // having touched the FIFOs.
      if (done_signal_.wait_for(lock, limit, [this] { return done_; })) return;
      fired_ = true;
      // Up to 50 rounds, 20 ms apart, give about a second of help, since a freed reader may go on
      // to block on the next FIFO.
      for (int round = 0; round < 50 && !done_; ++round) {
        for (const Path& fifo : fifos_) {
          // With O_NONBLOCK this fails at once if nobody is reading. If a reader is waiting in
          // open(), it is released, and closing right away gives it the end of the file.
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }
        done_signal_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
      }
    });
  }
  // Needed when an ASSERT leaves the test early: destroying a std::thread that is still joinable
  // ends the program.
  ~FifoWatchdog() { stop(); }
  bool stop() {
    {
      // The flag is set under the lock so the waiting thread cannot miss it. The lock must be
      // released before the join, because the thread needs the mutex to leave its wait.
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_signal_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Read after the join, so the thread can no longer change it. A second call, from the
    // destructor, finds nothing to join and returns the same answer.
    return fired_;
  }

 private:
  std::vector<Path> fifos_;
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace

TEST(Bundle, AnInfoPlistOrIconThatIsAFifoIsPassedOverWithoutBlocking) {
  FixtureTree tree;
  tree.folder("Pipe.app/Contents/Resources");
  const Path info = tree.path("Pipe.app/Contents/Info.plist");
  const Path icon = tree.path("Icon.app/Contents/Resources/Icon.icns");
  tree.file("Icon.app/Contents/Info.plist", infoPlist("<key>CFBundleIconFile</key><string>Icon</string>"));
  tree.folder("Icon.app/Contents/Resources");
  ASSERT_EQ(::mkfifo(info.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(icon.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(tree.path("named.fifo").c_str(), 0600), 0);
  tree.file("real.plist", "<plist/>");
  tree.symlink(tree.path("real.plist").native(), "link.plist");

  // Created after the FIFOs exist and before the first read. The three seconds cover all the reads
  // below together, not each one.
  FifoWatchdog watchdog({info, icon, tree.path("named.fifo")}, std::chrono::seconds(3));
  const auto bundle = Bundle::open(tree.path("Pipe.app"), PosixFileManager());
  ASSERT_TRUE(bundle.has_value());
  EXPECT_TRUE(bundle->infoDictionary().isEmpty());
  EXPECT_FALSE(readFileContents(info, 1 << 20));
  // A device that never ends: it must be refused for not being a regular file, instead of being
  // read up to the limit.
  EXPECT_FALSE(readFileContents("/dev/zero", 1 << 20));
  EXPECT_FALSE(readFileContents(tree.path("link.plist"), 1 << 20));  // a final link is not followed
  EXPECT_EQ(readFileContents(tree.path("real.plist"), 1 << 20), QByteArray("<plist/>"));
  for (const char* name : {"Icon.app", "named.fifo"}) {
    const QIcon drawn = iconForFile(tree.path(name));
    EXPECT_EQ(drawn.pixmap(16, 16).isNull(), drawn.isNull()) << name;
  }
  EXPECT_FALSE(watchdog.stop()) << "a read blocked on a FIFO";
}
