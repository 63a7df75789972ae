#include "platform/trash.h"

#include "platform/file_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <fstream>
#include <iterator>
#include <set>

#include <sys/mount.h>
#include <unistd.h>

using platform::Path;

namespace {

// A home whose XDG data folder holds the Trash; cleared by hand first, since QTemporaryDir
// cannot remove names that are not UTF-8.
struct TrashHome : testing_support::ScopedHome {
  Path trash() const { return home() / ".local/share/Trash"; }
  ~TrashHome() {
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
  }
};

std::string readFile(const Path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(FreedesktopTrash, MovesItemAndRecordsEncodedPathAndDate) {
  TrashHome h;
  const std::string name = "r\xff" "port 100%.txt";
  const Path item = h.tree().file("docs/" + name, "data");
  platform::FreedesktopTrash trash;
  ASSERT_TRUE(trash.trashItem(item));
  platform::PosixFileManager fm;
  EXPECT_FALSE(fm.attributesOfItem(item));
  EXPECT_EQ(readFile(h.trash() / "files" / name), "data");
  const std::string info = readFile(h.trash() / "info" / (name + ".trashinfo"));
  const std::string expectedPath = h.home().native() + "/docs/r%FFport%20100%25.txt";
  EXPECT_EQ(info.substr(0, info.find("DeletionDate")), "[Trash Info]\nPath=" + expectedPath + "\n");
  const QString date = QString::fromStdString(info).section("DeletionDate=", 1).trimmed();
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(date).hasMatch()) << info;
  EXPECT_LE(qAbs(QDateTime::fromString(date, Qt::ISODate).secsTo(QDateTime::currentDateTime())), 60);
}

TEST(FreedesktopTrash, EqualNamesGetUniqueEntries) {
  TrashHome h;
  platform::FreedesktopTrash trash;
  platform::PosixFileManager fm;
  for (const char* folder : {"a", "b", "c"}) {
    ASSERT_TRUE(trash.trashItem(h.tree().file(std::string(folder) + "/notes.txt", folder)));
  }
  ASSERT_TRUE(trash.trashItem(h.tree().folder("d/notes.txt")));
  auto files = fm.contentsOfDirectory(h.trash() / "files", false);
  auto infos = fm.contentsOfDirectory(h.trash() / "info", false);
  ASSERT_TRUE(files && infos);
  EXPECT_EQ(files->size(), 4u);
  EXPECT_EQ(infos->size(), 4u);
  for (const auto& entry : *files) {
    EXPECT_TRUE(fm.fileExists(h.trash() / "info" / (entry.name + ".trashinfo"))) << entry.name;
  }
  EXPECT_EQ(readFile(h.trash() / "files/notes.txt"), "a");
}

TEST(FreedesktopTrash, TrashesLinkNotTargetAndFailsForMissingItem) {
  TrashHome h;
  const Path target = h.tree().file("target", "t");
  const Path link = h.tree().symlink(target.native(), "link");
  const Path dangling = h.tree().symlink("/nonexistent/x", "dangling");
  platform::FreedesktopTrash trash;
  platform::PosixFileManager fm;
  ASSERT_TRUE(trash.trashItem(link));
  ASSERT_TRUE(trash.trashItem(dangling));
  EXPECT_TRUE(fm.fileExists(target));
  EXPECT_TRUE(fm.attributesOfItem(h.trash() / "files/link")->isSymbolicLink);
  EXPECT_FALSE(trash.trashItem(h.tree().path("missing")));
}

namespace {

// A tmpfs mounted on a fixture folder for the test's lifetime; mounted only where permitted (as
// root outside a locked-down container).
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(const Path& at) : at_(at) {
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  Path at_;
  bool mounted_ = false;
};

}  // namespace

TEST(FreedesktopTrash, AnItemReachedThroughALinkGoesToTheTrashAtTheTopOfItsOwnMount) {
  TrashHome h;
  const Path data = h.tree().folder("data");
  ScopedTmpfs tmpfs(data);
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

TEST(FreedesktopTrash, NamesTooLongForTheirInfoFileAreStoredUnderShortenedUniqueNames) {
  TrashHome h;
  std::string stem;
  for (int i = 0; i < 125; ++i) stem += "\xc3\xa9";  // 250 bytes of UTF-8
  const std::string first = stem + ".txt";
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
    EXPECT_TRUE(QString::fromUtf8(entry.name.c_str()).toUtf8().toStdString() == entry.name) << "cut mid-character";
    EXPECT_TRUE(entry.name.ends_with(".txt")) << entry.name;
    const std::string info = readFile(h.trash() / "info" / (entry.name + ".trashinfo"));
    const size_t at = info.find("Path=");
    ASSERT_NE(at, std::string::npos);
    recorded.insert(QByteArray::fromPercentEncoding(QByteArray::fromStdString(
                                                        info.substr(at + 5, info.find('\n', at) - at - 5)))
                        .toStdString());
  }
  EXPECT_EQ(recorded, (std::set<std::string>{(h.home() / "one" / first).native(), (h.home() / "two" / second).native(),
                                             (h.home() / "three" / first).native()}));
}
