/*
 * Runs FreedesktopTrash on real files in a temporary home and inspects what it leaves: the item
 * under "files" and a .trashinfo file of the same name plus suffix under "info", holding the
 * original path and date. The tests cover encoding, links, mounts, dot segments, refused items,
 * name clashes, overlong names, speed with many entries, and exchange with the trash-cli tools.
 * TrashHome supplies a separate home and locates its Trash.
 */
#include "platform/trash.h"

#include "platform/file_manager.h"
#include "platform/script_runner.h"
#include "scoped_tmpfs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

using platform::Path;
using testing_support::ScopedTmpfs;

namespace {

// A home whose XDG data folder holds the Trash; cleared by hand first, since QTemporaryDir
// cannot remove names that are not UTF-8.
struct TrashHome : testing_support::ScopedHome {
  Path trash() const { return home() / ".local/share/Trash"; }
  // This body runs before the base class destructor, so the tree is emptied while the home path is
  // still available. The error_code overload reports failures without throwing, which matters in a
  // destructor.
  ~TrashHome() {
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
  }
};

// A missing file reads as an empty string, so a failed comparison may mean that the file is
// absent.
std::string readFile(const Path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(FreedesktopTrash, MovesItemAndRecordsEncodedPathAndDate) {
  TrashHome h;
  // The name has a byte that is not valid UTF-8, a space and a percent sign. They are recorded as
  // %FF, %20 and %25, while the slashes of the path stay as they are.
  const std::string name = "r\xff" "port 100%.txt";
  const Path item = h.tree().file("docs/" + name, "data");
  platform::FreedesktopTrash trash;
  ASSERT_TRUE(trash.trashItem(item));
  platform::PosixFileManager fm;
  EXPECT_FALSE(fm.attributesOfItem(item));
  EXPECT_EQ(readFile(h.trash() / "files" / name), "data");
  const std::string info = readFile(h.trash() / "info" / (name + ".trashinfo"));
  const std::string expectedPath = h.home().native() + "/docs/r%FFport%20100%25.txt";
  // The date depends on the clock, so the text before it is compared exactly and the date is
  // checked separately.
  EXPECT_EQ(info.substr(0, info.find("DeletionDate")), "[Trash Info]\nPath=" + expectedPath + "\n");
  const QString date = QString::fromStdString(info).section("DeletionDate=", 1).trimmed();
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(date).hasMatch()) << info;
  // The date carries no zone and is read as local time, to be compared with the local clock; a
  // minute's difference is allowed.
  EXPECT_LE(qAbs(QDateTime::fromString(date, Qt::ISODate).secsTo(QDateTime::currentDateTime())), 60);
}

TEST(FreedesktopTrash, EqualNamesGetUniqueEntries) {
  TrashHome h;
  platform::FreedesktopTrash trash;
  platform::PosixFileManager fm;
  for (const char* folder : {"a", "b", "c"}) {
    ASSERT_TRUE(trash.trashItem(h.tree().file(std::string(folder) + "/notes.txt", folder)));
  }
  // A folder shares the names with the files, so this fourth item also needs a name of its own.
  ASSERT_TRUE(trash.trashItem(h.tree().folder("d/notes.txt")));
  auto files = fm.contentsOfDirectory(h.trash() / "files", false);
  auto infos = fm.contentsOfDirectory(h.trash() / "info", false);
  ASSERT_TRUE(files && infos);
  EXPECT_EQ(files->size(), 4u);
  EXPECT_EQ(infos->size(), 4u);
  for (const auto& entry : *files) {
    EXPECT_TRUE(fm.fileExists(h.trash() / "info" / (entry.name + ".trashinfo"))) << entry.name;
  }
  // The first item in keeps the plain name; later ones must not overwrite it.
  EXPECT_EQ(readFile(h.trash() / "files/notes.txt"), "a");
}

TEST(FreedesktopTrash, TrashesLinkNotTargetAndFailsForMissingItem) {
  TrashHome h;
  const Path target = h.tree().file("target", "t");
  const Path link = h.tree().symlink(target.native(), "link");
  // The target does not exist, so an existence check that followed the link would wrongly report
  // the item as missing.
  const Path dangling = h.tree().symlink("/nonexistent/x", "dangling");
  platform::FreedesktopTrash trash;
  platform::PosixFileManager fm;
  ASSERT_TRUE(trash.trashItem(link));
  ASSERT_TRUE(trash.trashItem(dangling));
  EXPECT_TRUE(fm.fileExists(target));
  EXPECT_TRUE(fm.attributesOfItem(h.trash() / "files/link")->isSymbolicLink);
  EXPECT_FALSE(trash.trashItem(h.tree().path("missing")));
}

// The item is named through the link Documents, which lies on the home's file system, but the file
// is on the tmpfs mounted at data. It must go to .Trash-<uid> at the top of that mount, with its
// path recorded relative to the mount: docs/report.txt.
TEST(FreedesktopTrash, AnItemReachedThroughALinkGoesToTheTrashAtTheTopOfItsOwnMount) {
  TrashHome h;
  const Path data = h.tree().folder("data");
  ScopedTmpfs tmpfs(data);
  // Mounting depends on the rights of the test process, so the test is skipped where it is not
  // possible.
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::filesystem::create_directories(data / "docs");
  std::ofstream(data / "docs/report.txt") << "r";
  const Path link = h.tree().symlink((data / "docs").native(), "Documents");

  platform::FreedesktopTrash trash;
  ASSERT_TRUE(trash.trashItem(link / "report.txt"));
  const std::string uid = std::to_string(::getuid());
  const Path topTrash = data / (".Trash-" + uid);
  EXPECT_EQ(readFile(topTrash / "files/report.txt"), "r");
  const std::string info = readFile(topTrash / "info/report.txt.trashinfo");
  EXPECT_EQ(info.substr(0, info.find("DeletionDate")), "[Trash Info]\nPath=docs/report.txt\n");
  // Neither the item's own folder nor the home may receive a Trash of this kind.
  EXPECT_FALSE(std::filesystem::exists(data / "docs" / (".Trash-" + uid)));
  EXPECT_FALSE(std::filesystem::exists(h.home() / (".Trash-" + uid)));
}

TEST(FreedesktopTrash, DotSegmentsMeanWhatTheSystemMakesOfThem) {
  TrashHome h;
  h.tree().file("a/b/note.txt", "inner");
  h.tree().file("note.txt", "outer");
  h.tree().symlink((h.home() / "a/b/c").native(), "link");
  h.tree().folder("a/b/c");
  platform::FreedesktopTrash trash;
  // "link/.." is a/b, the parent of the link's target, not the home folder.
  ASSERT_TRUE(trash.trashItem(h.home() / "link/../note.txt"));
  EXPECT_FALSE(std::filesystem::exists(h.home() / "a/b/note.txt"));
  EXPECT_EQ(readFile(h.home() / "note.txt"), "outer");
  const std::string info = readFile(h.trash() / "info/note.txt.trashinfo");
  EXPECT_NE(info.find("Path=" + (h.home() / "a/b/note.txt").native() + "\n"), std::string::npos) << info;

  // Paths ending in a dot segment, the home folder and "/" are refused.
  for (const Path& refused : {h.home() / "a/b/.", h.home() / "a/..", h.home() / "a/b/c/..", h.home(),
                              h.home() / "link/../../..", Path("/")}) {
    EXPECT_FALSE(trash.trashItem(refused)) << refused;
  }
  EXPECT_TRUE(std::filesystem::exists(h.home() / "a/b/c"));
  EXPECT_EQ(readFile(h.home() / "note.txt"), "outer");
}

// The first name has 250 + 4 = 254 bytes, which fits the usual 255-byte limit, but with
// ".trashinfo" it would need 264. The stored name may therefore have at most 245 bytes, extension
// included.
TEST(FreedesktopTrash, NamesTooLongForTheirInfoFileAreStoredUnderShortenedUniqueNames) {
  TrashHome h;
  std::string stem;
  for (int i = 0; i < 125; ++i) stem += "\xc3\xa9";  // 250 bytes of UTF-8
  const std::string first = stem + ".txt";
  // Shares its first 248 bytes with the first name, so both can shorten to the same text and must
  // still be told apart. The cut at 248 falls between two-byte characters.
  const std::string second = stem.substr(0, 248) + "ab.txt";
  platform::FreedesktopTrash trash;
  ASSERT_TRUE(trash.trashItem(h.tree().file("one/" + first, "1")));
  ASSERT_TRUE(trash.trashItem(h.tree().file("two/" + second, "2")));
  ASSERT_TRUE(trash.trashItem(h.tree().file("three/" + first, "3")));

  platform::PosixFileManager fm;
  auto files = fm.contentsOfDirectory(h.trash() / "files", false);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 3u);
  std::set<std::string> recorded;
  for (const auto& entry : *files) {
    EXPECT_LE(entry.name.size() + std::strlen(".trashinfo"), 255u) << entry.name;
    // Half a character would decode to a replacement character and encode back to different bytes,
    // so the comparison would fail.
    EXPECT_TRUE(QString::fromUtf8(entry.name.c_str()).toUtf8().toStdString() == entry.name) << "cut mid-character";
    EXPECT_TRUE(entry.name.ends_with(".txt")) << entry.name;
    const std::string info = readFile(h.trash() / "info" / (entry.name + ".trashinfo"));
    const size_t at = info.find("Path=");
    ASSERT_NE(at, std::string::npos);
    // The full original path must survive in the info file even though the stored name is shorter.
    // The substring starts after the five characters of "Path=" and stops before the line break.
    recorded.insert(QByteArray::fromPercentEncoding(QByteArray::fromStdString(
                                                        info.substr(at + 5, info.find('\n', at) - at - 5)))
                        .toStdString());
  }
  EXPECT_EQ(recorded, (std::set<std::string>{(h.home() / "one" / first).native(), (h.home() / "two" / second).native(),
                                             (h.home() / "three" / first).native()}));
}

namespace {

// The names in a Trash's files folder.
std::set<std::string> trashedNames(const Path& trash) {
  std::set<std::string> names;
  const auto entries = platform::PosixFileManager().contentsOfDirectory(trash / "files", false);
  // A folder that cannot be listed gives an empty set, the same as an empty folder.
  if (!entries) return names;
  for (const auto& entry : *entries) names.insert(entry.name);
  return names;
}

}  // namespace

TEST(FreedesktopTrash, AClashKeepsTheNameReadableWithTheNumberBeforeARealExtension) {
  struct Case {
    std::string name;
    bool folder;
    std::string second;
  } cases[] = {
      {"report.pdf", false, "report.2.pdf"},
      {"archive.tar.gz", false, "archive.tar.2.gz"},
      {"Notes", true, "Notes.2"},
      {".bashrc", false, ".bashrc.2"},
      {"Tool.app", true, "Tool.2.app"},
      {"com.example.app", true, "com.example.app.2"},
      {"org.gnome.Maps", true, "org.gnome.Maps.2"},
      {"com.example.app.plist", false, "com.example.app.2.plist"},
      {"notes.", false, "notes..2"},
      {"v1.2 draft", false, "v1.2 draft.2"},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh home, so an earlier row cannot affect the numbering and the clash is
    // expected to yield 2.
    TrashHome h;
    platform::FreedesktopTrash trash;
    for (const char* folder : {"a/", "b/"}) {
      const std::string relative = folder + c.name;
      ASSERT_TRUE(trash.trashItem(c.folder ? h.tree().folder(relative) : h.tree().file(relative, "x"))) << c.name;
    }
    EXPECT_EQ(trashedNames(h.trash()), (std::set<std::string>{c.name, c.second})) << c.name;
    EXPECT_TRUE(std::filesystem::exists(h.trash() / "info" / (c.second + ".trashinfo"))) << c.name;
  }
}

// Guards against a search that tries 2, 3, 4 and so on for each move, which would mean about ten
// thousand probes per item here.
TEST(FreedesktopTrash, TenThousandEntriesOfOneNameTakeMoreQuickly) {
  TrashHome h;
  std::filesystem::create_directories(h.trash() / "files");
  std::filesystem::create_directories(h.trash() / "info");
  // As this Trash numbers them: notes.txt, notes.2.txt, ... notes.10000.txt.
  for (int n = 1; n <= 10000; ++n) {
    const std::string name = n == 1 ? "notes.txt" : "notes." + std::to_string(n) + ".txt";
    // The entries are written directly, with matching info files, so the setup does not depend on
    // the code being timed.
    std::ofstream(h.trash() / "files" / name) << n;
    std::ofstream(h.trash() / "info" / (name + ".trashinfo")) << "[Trash Info]\nPath=/x/notes.txt\n";
  }
  // A gap left by an entry taken out of the Trash is filled or passed over, never tried in turn.
  std::filesystem::remove(h.trash() / "files/notes.5000.txt");
  std::filesystem::remove(h.trash() / "info/notes.5000.txt.trashinfo");

  platform::FreedesktopTrash trash;
  constexpr int kMoves = 300;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kMoves; ++i) {
    // Creating the source file is part of the measured time, so the limit of three seconds leaves
    // 10 ms for each creation and move together.
    ASSERT_TRUE(trash.trashItem(h.tree().file("in/" + std::to_string(i) + "/notes.txt", "new"))) << i;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  RecordProperty("milliseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  const std::set<std::string> names = trashedNames(h.trash());
  // 10,000 entries less the one removed, plus 300 moves, make 10,299; a smaller number would mean
  // that an entry was overwritten.
  EXPECT_EQ(names.size(), 9999u + kMoves);
  // One gap cannot hold 300 new items, so numbering has to go on past 10,000 whether or not the
  // gap is used.
  EXPECT_TRUE(names.contains("notes.10001.txt"));
  for (const std::string& name : names) {
    EXPECT_TRUE(std::filesystem::exists(h.trash() / "info" / (name + ".trashinfo"))) << name;
  }
}

TEST(FreedesktopTrash, EntriesReadBothWaysWithTrashCli) {
  // Both tools are needed, one for each direction of the exchange.
  if (::access("/usr/bin/trash-put", X_OK) != 0 || ::access("/usr/bin/trash-list", X_OK) != 0) {
    GTEST_SKIP() << "trash-cli is not installed";
  }
  TrashHome h;
  // Theirs, read here: the entry and its info file.
  const Path theirs = h.tree().file("docs/their notes.txt", "t");
  // The child process inherits this process's environment, and the next check confirms that the
  // tool used the Trash of the temporary home.
  ASSERT_EQ(std::system(("trash-put " + platform::shellQuote(theirs.native()) + " 2>/dev/null").c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(h.trash() / "files/their notes.txt"));
  const std::string info = readFile(h.trash() / "info/their notes.txt.trashinfo");
  EXPECT_NE(info.find("Path=" + (h.home() / "docs/their%20notes.txt").native()), std::string::npos) << info;

  // Ours, read there: one of a new name and one whose name clashes with theirs.
  platform::FreedesktopTrash trash;
  ASSERT_TRUE(trash.trashItem(h.tree().file("docs/report 100%.pdf", "r")));
  // The entry made by the other tool already holds this name, so the clash must be noticed and the
  // item stored as "their notes.2.txt".
  ASSERT_TRUE(trash.trashItem(h.tree().file("other/their notes.txt", "o")));
  const std::string command = "trash-list 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string listing;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) listing.append(buffer, n);
  ::pclose(out);
  for (const char* original : {"docs/their notes.txt", "docs/report 100%.pdf", "other/their notes.txt"}) {
    // The listing is searched for plain paths, so the tool must have decoded the recorded ones;
    // "report 100%.pdf" shows that a percent sign comes back intact.
    EXPECT_NE(listing.find((h.home() / original).native()), std::string::npos) << original << "\n" << listing;
  }
  EXPECT_EQ(trashedNames(h.trash()),
            (std::set<std::string>{"their notes.txt", "their notes.2.txt", "report 100%.pdf"}));
}
