#include "platform/trash.h"

#include "platform/file_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <fstream>
#include <iterator>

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
