#include "platform/item_actions.h"

#include "engines/removal.h"
#include "platform/file_manager.h"
#include "platform/script_runner.h"
#include "platform/trash.h"
#include "scoped_tmpfs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

using platform::ActResult;
using platform::ListedItem;
using platform::Path;
using testing_support::entriesBelow;
using testing_support::FixtureTree;
using testing_support::pinnedFrom;
using testing_support::ScopedBindMount;
using testing_support::ScopedHome;
using testing_support::ScopedTmpfs;

namespace {

// Looks at the item itself, so a link reports its own mode and not its target's. A failed lstat
// gives 0, which matches none of the modes the tests expect.
mode_t modeOf(const Path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Returns false where the flag cannot be set, for want of rights or of support in the file system;
// callers then leave their check out. O_NONBLOCK keeps the open from waiting should the path be a
// FIFO.
bool setImmutable(const Path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first and the new one is added to them, since the second ioctl
  // writes the whole set. The comma expression sets the bit only after the read succeeded.
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
  return set;
}

// Goes through the platform's own call with a bare path. Until the flag is gone, the fixture could
// not delete the file either.
void clearImmutable(const Path& path) { platform::clearItemFlags(ListedItem(path)); }

}  // namespace

// A removal for good never reaches behind a mount inside the item, a bind mount of the same file
// system included: the item is refused with nothing of it touched, and its size leaves the mount out.
TEST(ItemActions, ARemovalLeavesEveryMountInsideTheItemAlone) {
  struct Case {
    const char* name;
    bool bind;
  } cases[] = {{"bind mount of the same file system", true}, {"tmpfs", false}};
  for (const Case& c : cases) {
    ScopedHome home;  // the Trash tried below is the fixture's
    FixtureTree t;
    t.fileOfSize("victim/data/big.bin", 200000, 'v');
    t.file("trash/files/entry/own.txt", "own");
    const Path inside = t.folder("trash/files/entry/deeper/inside");
    // Declared after the tree, so the mount is undone before the tree is deleted. The other way
    // round, deleting the fixture would reach through the mount.
    std::optional<ScopedBindMount> bind;
    std::optional<ScopedTmpfs> tmpfs;
    if (c.bind) {
      bind.emplace(t.path("victim"), inside);
      if (!bind->mounted()) GTEST_SKIP() << "no bind mount can be made here (needs root)";
    } else {
      tmpfs.emplace(inside, "1m");
      if (!tmpfs->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
      // Written after the mount, so the file lives on the tmpfs and not in the folder hidden below
      // it.
      t.file("trash/files/entry/deeper/inside/data/big.bin", "tmpfs data");
    }
    const std::vector<std::string> behind = entriesBelow(inside);
    const std::vector<std::string> before = entriesBelow(t.path("trash"));
    // The item is an ordinary folder on the fixture's file system; the mount sits two levels
    // further down, where only a look through the tree finds it.
    const ListedItem entry = pinnedFrom(t.root(), t.path("trash/files/entry"));
    EXPECT_EQ(platform::removeItemForGood(entry), ActResult::refused) << c.name;
    EXPECT_EQ(entriesBelow(inside), behind) << c.name;
    // The item's own file counts here as well: a removal that deleted own.txt before it met the
    // mount would fail this line, not only one that went behind the mount.
    EXPECT_EQ(entriesBelow(t.path("trash")), before) << c.name;
    // The bind-mounted file has 200,000 bytes, so a size under 100,000 proves that it was not
    // counted. The tmpfs file is too small to tell.
    EXPECT_LT(calculateSize(t.path("trash/files/entry"), platform::PosixFileManager()), 100000) << c.name;
    // Nor is it moved, into the Trash or elsewhere.
    const platform::HeldFolder elsewhere =
        platform::openFolderFrom(t.root(), t.folder("elsewhere"), false, std::nullopt);
    EXPECT_EQ(platform::moveItemInto(entry, elsewhere, platform::NumberedNaming("entry")), ActResult::refused)
        << c.name;
    // The Trash cannot take the item either, although a move within one file system would be a
    // mere rename.
    EXPECT_FALSE(platform::FreedesktopTrash().trashItem(entry)) << c.name;
    EXPECT_EQ(entriesBelow(t.path("trash")), before) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(t.path("elsewhere"))) << c.name;
    // The mount point itself is refused as an item too.
    EXPECT_EQ(platform::removeItemForGood(pinnedFrom(t.root(), inside)), ActResult::refused) << c.name;
    EXPECT_EQ(entriesBelow(inside), behind) << c.name;
  }
}

TEST(ItemActions, AChainDeeperThanTheDescriptorLimitIsRemovedWhole) {
  FixtureTree t;
  // The 2,000 nested folders outnumber the 64 descriptors many times over, and their path, at five
  // bytes a level, is about 10,000 bytes long. Neither keeping every folder open nor using whole
  // paths would reach the end.
  const Path chain = testing_support::makeFolderChain(t.root(), "deep", 2000, 10);
  t.file("beside", "keep");
  {
    testing_support::ScopedDescriptorLimit limit(64);
    EXPECT_EQ(platform::removeItemForGood(pinnedFrom(t.root(), chain)), ActResult::done);
  }
  EXPECT_FALSE(std::filesystem::exists(chain));
  EXPECT_TRUE(std::filesystem::exists(t.path("beside")));
}

TEST(ItemActions, TheHomeFallbackTrashIsPrivateAndNeverALink) {
  // Only a real folder with mode 0700 is taken, and a missing one is made that way. An existing
  // folder with wider rights is refused; its mode is not tightened on the quiet.
  struct Case {
    const char* name;
    std::function<void(FixtureTree&)> prepare;
    bool usable;
  } cases[] = {
      {"missing: made closed to others", [](FixtureTree&) {}, true},
      {"private folder", [](FixtureTree& t) { ::chmod(t.folder("home/.Trash").c_str(), 0700); }, true},
      {"readable by others", [](FixtureTree& t) { ::chmod(t.folder("home/.Trash").c_str(), 0755); }, false},
      {"a link to a private folder",
       [](FixtureTree& t) {
         ::chmod(t.folder("victim").c_str(), 0700);
         t.symlink(t.path("victim").native(), "home/.Trash");
       },
       false},
      {"a file", [](FixtureTree& t) { t.file("home/.Trash", "x"); }, false},
  };
  for (const Case& c : cases) {
    FixtureTree t;
    t.folder("home");
    t.folder("victim");
    c.prepare(t);
    const platform::HeldFolder trash = platform::openHomeFallbackTrash(t.path("home"), ::geteuid());
    EXPECT_EQ(trash.isOpen(), c.usable) << c.name;
    if (c.usable) {
      EXPECT_EQ(modeOf(t.path("home/.Trash")) & 0777, 0700u) << c.name;
    }
    // In the link case this shows that nothing was created behind the link; in the others the
    // folder is just a bystander.
    EXPECT_TRUE(std::filesystem::is_empty(t.path("victim"))) << c.name;
  }
  // Someone else's folder is not taken either.
  FixtureTree t;
  ::chmod(t.folder("home/.Trash").c_str(), 0700);
  // Only root can give the folder away, so for other users the check is left out. The mode is
  // right here, which leaves the owner as the one reason for refusal.
  if (::geteuid() == 0 && ::chown(t.path("home/.Trash").c_str(), 65534, 65534) == 0) {
    EXPECT_FALSE(platform::openHomeFallbackTrash(t.path("home"), ::geteuid()).isOpen());
  }
}

// Two same-named items moved into one folder at once each get a name of their own.
TEST(ItemActions, SameNamedMovesAtOnceReplaceNothing) {
  FixtureTree t;
  t.folder("home");
  const platform::HeldFolder trash = platform::openHomeFallbackTrash(t.path("home"), ::geteuid());
  ASSERT_TRUE(trash.isOpen());
  constexpr int kRounds = 300;
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < kRounds; ++i) {
      // Every file gets a number of its own, 0 to 299 from one side and 300 to 599 from the other,
      // so a file that was overwritten shows up as a missing number.
      t.file("src" + std::to_string(side) + "/" + std::to_string(i) + "/same.txt",
             QByteArray::number(side * kRounds + i));
    }
  }
  // Run by two threads at once. Each takes items from its own source folder, so the names in the
  // shared Trash folder are the only thing they compete for.
  auto mover = [&](int side) {
    for (int i = 0; i < kRounds; ++i) {
      const Path item = t.path("src" + std::to_string(side) + "/" + std::to_string(i) + "/same.txt");
      EXPECT_EQ(platform::moveItemInto(item, trash, platform::NumberedNaming("same.txt")), ActResult::done);
    }
  };
  std::thread other(mover, 1);
  mover(0);
  // The second thread has to be finished before the folder is read, or files still on their way
  // would be missed.
  other.join();
  std::vector<std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(t.path("home/.Trash"))) {
    std::ifstream in(entry.path());
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(contents.size(), 2u * kRounds);
  // Sorted first because unique compares neighbours only. With 600 files and no duplicate, all 600
  // contents are there.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(std::unique(contents.begin(), contents.end()), contents.end());
}

// A move across volumes changes nothing unless it can finish: a source this process cannot remove
// whole stays whole with no copy left; one it can arrives with its folder modes.
TEST(ItemActions, AMoveAcrossVolumesIsWholeOrNothing) {
  FixtureTree t;
  const Path volume = t.folder("volume");
  ScopedTmpfs tmpfs(volume, "8m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  // Opened after the mount is made. A descriptor taken earlier would refer to the folder
  // underneath, on the same volume as the source, and no copy across volumes would take place.
  const platform::HeldFolder into(::open(volume.c_str(), O_RDONLY | O_DIRECTORY), volume);

  // A locked file inside: not even root can remove it, so nothing moves.
  t.file("src/tree/a.txt", "a");
  const Path locked = t.file("src/tree/sub/locked.txt", "locked");
  // Where the flag cannot be set this part is passed over, and the rest of the test still runs.
  if (setImmutable(locked)) {
    const std::vector<std::string> before = entriesBelow(t.path("src"));
    EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.root(), t.path("src/tree")), into, platform::NumberedNaming("tree")),
              ActResult::denied);
    // Taken off before the checks, so the fixture can delete the file even if one of them fails.
    clearImmutable(locked);
    EXPECT_EQ(entriesBelow(t.path("src")), before);
    EXPECT_TRUE(std::filesystem::is_empty(volume));
  }

  // A mount inside the source: refused, nothing copied, nothing behind the mount touched.
  t.file("victim/precious.txt", "precious");
  const Path inside = t.folder("src/mounted/inside");
  t.file("src/mounted/own.txt", "own");
  {
    // The mount lasts only for this block. The check after it therefore looks at the victim folder
    // itself, with no mount in between.
    ScopedBindMount bind(t.path("victim"), inside);
    if (bind.mounted()) {
      const std::vector<std::string> before = entriesBelow(t.path("src/mounted"));
      EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.root(), t.path("src/mounted")), into,
                                       platform::NumberedNaming("mounted")),
                ActResult::refused);
      EXPECT_EQ(entriesBelow(t.path("src/mounted")), before);
      EXPECT_TRUE(std::filesystem::is_empty(volume));
    }
  }
  // A snapshot line for a file consists of its relative path, a space and its contents.
  EXPECT_EQ(entriesBelow(t.path("victim")), std::vector<std::string>{"precious.txt precious"});

  // Read-only folders arrive read-only, with everything in them.
  t.file("src/ro/inner/f.txt", "f");
  ::chmod(t.path("src/ro/inner").c_str(), 0555);
  ::chmod(t.path("src/ro").c_str(), 0555);
  // Taken once the modes are set. The copy must match it although a folder with mode 0555 accepts
  // no new files from a plain user, so its final mode can only be set after it is filled.
  const std::vector<std::string> tree = entriesBelow(t.path("src/ro"));
  std::string placed;
  ASSERT_EQ(
      platform::moveItemInto(pinnedFrom(t.root(), t.path("src/ro")), into, platform::NumberedNaming("ro"), &placed),
      ActResult::done);
  EXPECT_EQ(placed, "ro");
  EXPECT_FALSE(std::filesystem::exists(t.path("src/ro")));
  EXPECT_EQ(entriesBelow(volume / "ro"), tree);
  // The modes are compared apart from the snapshot; the same files in folders with wider rights
  // would still be a failure.
  EXPECT_EQ(modeOf(volume / "ro") & 0777, 0555u);
  EXPECT_EQ(modeOf(volume / "ro/inner") & 0777, 0555u);
  ::chmod((volume / "ro/inner").c_str(), 0755);
  ::chmod((volume / "ro").c_str(), 0755);
}

// Without root's rights: a source with a folder this user cannot write is left whole, and a copy
// that fails on a full file system after copying a read-only folder is taken away all the same.
TEST(ItemActions, AsAPlainUserAFailedMoveAcrossVolumesLeavesNothingBehind) {
  FixtureTree t;
  const Path volume = t.folder("volume");
  // One mebibyte against the 3 MiB file below: the second move is certain to run out of room.
  ScopedTmpfs tmpfs(volume, "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  ::chmod(t.root().c_str(), 0755);
  t.file("src/stuck/keep.txt", "k");
  t.file("src/stuck/ro/inner.txt", "i");
  t.file("src/big/ro/small.txt", "s");
  t.fileOfSize("src/big/z-large.bin", 3 * 1024 * 1024, 'z');
  // Ownership is handed over for the whole source and for the volume, so the modes set next are
  // the only thing that holds the user back.
  testing_support::giveToNobody(t.path("src"));
  testing_support::giveToNobody(volume);
  ::chmod(t.path("src/stuck/ro").c_str(), 0555);  // its file cannot be removed by its owner
  ::chmod(t.path("src/big/ro").c_str(), 0555);
  const std::vector<std::string> before = entriesBelow(t.path("src"));
  // Both items are pinned by the test itself, ahead of the switch to the other user.
  const ListedItem stuck = pinnedFrom(t.root(), t.path("src/stuck"));
  const ListedItem big = pinnedFrom(t.root(), t.path("src/big"));
  // The results come back as a number: 0 means both moves ended as they should, 1 or 2 says which
  // one did not, and -1 that the switch of user failed and nothing was tested.
  const int status = testing_support::runAsNobody([&] {
    const platform::HeldFolder into(::open(volume.c_str(), O_RDONLY | O_DIRECTORY), volume);
    auto names = [](const char* name) { return platform::NumberedNaming(name); };
    // The folder ro belongs to this user but is not writable, so inner.txt could be copied yet
    // never removed from the source. That has to be found out before the copy is kept, hence
    // denied.
    if (platform::moveItemInto(stuck, into, names("stuck")) != ActResult::denied) return 1;
    // Any result but done will do, because the exact code for a full volume is not what counts
    // here; the empty volume checked below is.
    if (platform::moveItemInto(big, into, names("big")) == ActResult::done) return 2;
    return 0;
  });
  if (status == -1) GTEST_SKIP() << "cannot act as another user here (needs root)";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(entriesBelow(t.path("src")), before);
  EXPECT_TRUE(std::filesystem::is_empty(volume));
  ::chmod(t.path("src/stuck/ro").c_str(), 0755);
  ::chmod(t.path("src/big/ro").c_str(), 0755);
}

// The top-of-volume Trash folders follow the owner and mode rules; a link or a folder open to
// others is never used.
TEST(ItemActions, TopOfVolumeTrashFoldersMustBeTheUsersOwn) {
  ScopedHome home;
  const Path volume = home.tree().folder("volume");
  ScopedTmpfs tmpfs(volume, "4m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const std::string uid = std::to_string(::geteuid());
  // Each case prepares the top of the volume in another state. A shared .Trash counts only with
  // the sticky bit; without it the user's own .Trash-UID is made. When that one is open to others
  // or a link, neither is used and the item goes to the home Trash.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* trashFolder;  // where the item must land, or nullptr when that Trash is refused and
                              // the item is copied into the home Trash
  } cases[] = {
      {"none yet: .Trash-UID made", [] {}, ".Trash-UID"},
      {"a sticky shared .Trash",
       [&] {
         std::filesystem::create_directory(volume / ".Trash");
         ::chmod((volume / ".Trash").c_str(), 01777);
       },
       ".Trash/UID"},
      {"a shared .Trash without the sticky bit", [&] { std::filesystem::create_directory(volume / ".Trash"); },
       ".Trash-UID"},
      {".Trash-UID open to others",
       [&] {
         std::filesystem::create_directory(volume / (".Trash-" + uid));
         ::chmod((volume / (".Trash-" + uid)).c_str(), 0755);
       },
       nullptr},
      {".Trash-UID a link",
       [&] {
         std::filesystem::create_directory(volume / "victim");
         ::chmod((volume / "victim").c_str(), 0700);
         std::filesystem::create_directory_symlink(volume / "victim", volume / (".Trash-" + uid));
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // Empties the volume without removing its top folder, which is a mount point and has to stay
    // for the next case.
    for (const auto& entry : std::filesystem::directory_iterator(volume)) std::filesystem::remove_all(entry.path());
    c.prepare();
    // The link case has made this folder already, which the call accepts. The others get it here
    // so the emptiness check below works for every case.
    std::filesystem::create_directory(volume / "victim");
    const Path item = volume / "docs/report.txt";
    std::filesystem::create_directories(item.parent_path());
    std::ofstream(item) << "report";
    for (const auto& entry : std::filesystem::directory_iterator(home.home())) {
      // The mounted volume is passed over; everything else left in the home by an earlier case
      // goes, so an old report.txt cannot be mistaken for this one.
      if (entry.path() != volume) std::filesystem::remove_all(entry.path());
    }
    const bool moved = platform::FreedesktopTrash().trashItem(pinnedFrom(volume, item));
    // True for every case: a refused Trash on the volume does not make the action fail, it only
    // changes where the item lands.
    EXPECT_TRUE(moved) << c.name;
    EXPECT_FALSE(std::filesystem::exists(item)) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(volume / "victim")) << c.name;
    const Path homeTrash = platform::freedesktopHomeTrash();
    // Exactly the cases without a folder of their own may use the home Trash. For the others this
    // proves that no second copy was left there.
    EXPECT_EQ(std::filesystem::exists(homeTrash / "files/report.txt"), c.trashFolder == nullptr) << c.name;
    if (!c.trashFolder) {
      // Restorable: the info record names the item's whole path.
      std::ifstream info(homeTrash / "info/report.txt.trashinfo");
      const std::string text((std::istreambuf_iterator<char>(info)), {});
      EXPECT_NE(text.find("Path=" + item.native() + "\n"), std::string::npos) << c.name << text;
    }
    if (c.trashFolder) {
      std::string folder = c.trashFolder;
      // Puts the real user id into the pattern: for user 0, .Trash-UID becomes .Trash-0 and
      // .Trash/UID becomes .Trash/0.
      folder.replace(folder.find("UID"), 3, uid);
      EXPECT_TRUE(std::filesystem::exists(volume / folder / "files/report.txt")) << c.name;
      EXPECT_EQ(modeOf(volume / folder) & 0777, 0700u) << c.name;
    }
  }
}

// The administrator's step, asked through a fake pkexec that changes the tree while "the password
// prompt shows" and then runs the helper as pkexec does: with PKEXEC_UID, no shell in between. With
// a fixture user, the helper runs in a mount namespace whose password database holds only that user.
class PrivilegedStep : public ::testing::Test {
 protected:
  // User and group differ on purpose: a step that reused the user id as the group would be caught
  // by the owner check.
  static constexpr uid_t kUser = 4242;
  static constexpr gid_t kGroup = 4343;

  void SetUp() override {
    const Path bin = tree_.folder("bin");
    std::ofstream script(bin / "pkexec");
    // The command for the prompt runs first, so the tree has changed before the helper starts. In
    // the inner shell $0 is the password file and "$@" the helper with its arguments, each still
    // one word, so no argument is parsed again.
    script << "#!/bin/sh\n"
              "/bin/sh -c \"$QUIVANE_TEST_DURING_PROMPT\"\n"
              "if [ -n \"$QUIVANE_TEST_PASSWD\" ]; then\n"
              "  exec env PKEXEC_UID=\"$QUIVANE_TEST_PKEXEC_UID\" unshare -m /bin/sh -c "
              "'mount --bind \"$0\" /etc/passwd && exec \"$@\"' \"$QUIVANE_TEST_PASSWD\" \"$@\"\n"
              "fi\n"
              "exec env PKEXEC_UID=\"$(id -u)\" \"$@\"\n";
    // Closed before use: the text must be flushed to disk, and Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    ::chmod((bin / "pkexec").c_str(), 0755);
    const char* path = std::getenv("PATH");
    // Copied into a string before PATH is set, because the pointer from getenv may not outlive the
    // change.
    savedPath_ = path ? path : "";
    ::setenv("PATH", (bin.native() + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    for (const char* name : {"QUIVANE_TEST_DURING_PROMPT", "QUIVANE_TEST_PASSWD", "QUIVANE_TEST_PKEXEC_UID"})
      ::unsetenv(name);
  }
  // From now on pkexec names `pkexecUid`, and the password database knows only kUser, in group
  // kGroup with the fixture's "home"; false when no mount namespace can be made here.
  bool withFixtureUser(const std::string& pkexecUid) {
    const Path passwd =
        tree_.file("passwd", QByteArray("tester:x:") + QByteArray::number(kUser) + ":" + QByteArray::number(kGroup) +
                                 "::" + QByteArray(tree_.path("home").c_str()) + ":/bin/sh\n");
    // Tries the mount in a namespace of its own, which disappears with the command, so the
    // machine's password file is not affected.
    const std::string probe =
        "unshare -m mount --bind " + platform::shellQuote(passwd.native()) + " /etc/passwd 2>/dev/null";
    // The variables are set only after this check, so a false return leaves the script in its
    // plain mode, where it names the calling user.
    if (::geteuid() != 0 || std::system(probe.c_str()) != 0) return false;
    ::setenv("QUIVANE_TEST_PASSWD", passwd.c_str(), 1);
    ::setenv("QUIVANE_TEST_PKEXEC_UID", pkexecUid.c_str(), 1);
    return true;
  }
  // Runs the request through the real script runner as the administrator; the helper's exit status.
  int ask(const platform::PrivilegedRequest& request, const std::string& duringPrompt) {
    // The helper is given the request as words, just as the application would pass it; askWith is
    // there for tests that need to alter those words first.
    return askWith(platform::privilegedCommand(testing_support::privilegedHelperPath(), request), duringPrompt);
  }
  int askWith(const std::vector<std::string>& command, const std::string& duringPrompt) {
    ::setenv("QUIVANE_TEST_DURING_PROMPT", duringPrompt.c_str(), 1);
    return platform::SystemScriptRunner().runAsAdministrator(command);
  }
  // The fixture's home with a .Trash that belongs to the fixture user, closed to others.
  void makeUsersTrash() {
    const Path trash = tree_.folder("home/.Trash");
    // The home and its Trash both have to belong to the fixture user. The assertion only leaves
    // this helper, not the test that called it.
    ASSERT_EQ(::chown(tree_.path("home").c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chown(trash.c_str(), kUser, kGroup), 0);
    ::chmod(trash.c_str(), 0700);
  }
  static std::pair<uid_t, gid_t> ownerOf(const Path& path) {
    struct stat st;
    // When the item is missing, both ids are -1, which no real owner has.
    return ::lstat(path.c_str(), &st) == 0 ? std::pair(st.st_uid, st.st_gid) : std::pair(uid_t(-1), gid_t(-1));
  }

  FixtureTree tree_;
  std::string savedPath_;
};

TEST_F(PrivilegedStep, ASwapDuringThePromptTouchesNothing) {
  const std::string q = "'";
  // Each swap puts something plausible at the same path: a link, a copied folder, a copied item or
  // a link in place of the base. Path and contents would pass, so only the recorded identities can
  // tell the difference.
  struct Case {
    const char* name;
    std::string swap;  // run with the fixture as working folder
  } cases[] = {
      {"a folder on the way swapped for a link", "mv home/Caches home/Caches.old && ln -s ../victim home/Caches"},
      {"a folder on the way swapped for another real one",
       "mv home/Caches home/Caches.old && mkdir -p home/Caches && cp -a victim/app home/Caches/app"},
      {"the item swapped for another", "mv home/Caches/app home/app.old && cp -a victim/app home/Caches/app"},
      {"the base swapped for a link", "mv home home.old && ln -s victim-home home"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // The old copies are deleted as well, since the next swap renames to the same names and would
    // otherwise fail or nest folders.
    for (const char* name : {"home", "home.old", "victim", "victim-home"})
      std::filesystem::remove_all(tree_.path(name), ec);
    tree_.file("home/Caches/app/blob", "cache");
    tree_.file("victim/app/blob", "precious");
    tree_.file("victim-home/Caches/app/blob", "precious too");
    const std::vector<std::string> victim = entriesBelow(tree_.path("victim"));
    const std::vector<std::string> victimHome = entriesBelow(tree_.path("victim-home"));
    platform::PrivilegedRequest request;
    // Pinned before the prompt, so the request carries the identities of the folders the user was
    // shown. No action is set; the default one removes the item.
    request.item = pinnedFrom(tree_.path("home"), tree_.path("home/Caches/app"));
    EXPECT_EQ(ask(request, "cd " + platform::shellQuote(tree_.root().native()) + " && " + c.swap), 1) << c.name;
    EXPECT_EQ(entriesBelow(tree_.path("victim")), victim) << c.name;
    EXPECT_EQ(entriesBelow(tree_.path("victim-home")), victimHome) << c.name;
    // After each swap the path still leads to a file, either the copied one or the one behind the
    // link, and that file must not have been removed.
    EXPECT_TRUE(std::filesystem::exists(tree_.path("home/Caches/app/blob"))) << c.name;
  }
  // Unchanged, the same request removes the item.
  std::filesystem::remove_all(tree_.path("home"));
  tree_.file("home/Caches/app/blob", "cache");
  platform::PrivilegedRequest request;
  // Pinned again because the folders were just made anew; the request from the loop would name
  // identities that no longer exist.
  request.item = pinnedFrom(tree_.path("home"), tree_.path("home/Caches/app"));
  EXPECT_EQ(ask(request, "true"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree_.path("home/Caches/app")));
}

TEST_F(PrivilegedStep, TheMoveIntoTheHomeTrashRefusesALinkAndReplacesNothing) {
  if (!withFixtureUser(std::to_string(kUser))) GTEST_SKIP() << "no mount namespace can be made here (needs root)";
  tree_.file("home/Applications/Tool.app/Contents/bin", "tool");
  tree_.folder("victim");
  ::chmod(tree_.path("victim").c_str(), 0700);
  ASSERT_EQ(::chown(tree_.path("victim").c_str(), kUser, kGroup), 0);
  platform::PrivilegedRequest request;
  request.action = platform::PrivilegedRequest::Action::moveToHomeTrash;
  // The bundle is pinned once and the same request is used twice. That works only because the
  // refused first attempt leaves the bundle where it was, with its identity.
  request.item = pinnedFrom(tree_.path("home"), tree_.path("home/Applications/Tool.app"));
  makeUsersTrash();
  // ~/.Trash swapped for a link to a private folder while the prompt shows.
  const std::string dir = platform::shellQuote(tree_.root().native());
  // The Trash was right when the step was asked for and becomes a link during the prompt. The
  // target is private and owned by the user, so being a link is the only ground for refusal.
  EXPECT_EQ(ask(request, "cd " + dir + " && rmdir home/.Trash && ln -s ../victim home/.Trash"), 1);
  EXPECT_TRUE(std::filesystem::is_empty(tree_.path("victim")));
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/Applications/Tool.app/Contents/bin")));
  // A real private .Trash holding the name already: the bundle gets the next name, and becomes the
  // user's whom pkexec names, in the group the password database gives.
  std::filesystem::remove(tree_.path("home/.Trash"));
  makeUsersTrash();
  // A plain file holding the wanted name. The number goes before the extension, so the bundle
  // becomes Tool (1).app and still is a package.
  tree_.file("home/.Trash/Tool.app", "occupied");
  EXPECT_EQ(ask(request, "true"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree_.path("home/Applications/Tool.app")));
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/.Trash/Tool (1).app/Contents/bin")));
  // The file deep inside is checked, not just the bundle's top folder: the change of owner has to
  // cover the whole tree.
  EXPECT_EQ(ownerOf(tree_.path("home/.Trash/Tool (1).app/Contents/bin")), std::pair(kUser, kGroup));
  // Nothing was put below the occupied name; the next check shows that its contents did not change
  // either.
  EXPECT_EQ(entriesBelow(tree_.path("home/.Trash/Tool.app")), std::vector<std::string>{});
  std::ifstream occupied(tree_.path("home/.Trash/Tool.app"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(occupied), {}), "occupied");
}

// Whom the step is for comes from pkexec alone: arguments naming a home and a user are not a
// request, a PKEXEC_UID beyond uid_t names nobody, and the user's home folder itself stays.
TEST_F(PrivilegedStep, TheUserAndTheHomeComeFromPkexecNotFromTheArguments) {
  tree_.file("home/Applications/Tool.app/Contents/bin", "tool");
  tree_.folder("other/.Trash");
  ::chmod(tree_.path("other/.Trash").c_str(), 0700);
  platform::PrivilegedRequest request;
  request.action = platform::PrivilegedRequest::Action::moveToHomeTrash;
  request.item = pinnedFrom(tree_.path("home"), tree_.path("home/Applications/Tool.app"));
  // Starts from a valid command and appends a home, a user and a group, as if the caller could
  // choose them.
  std::vector<std::string> naming = platform::privilegedCommand(testing_support::privilegedHelperPath(), request);
  for (const std::string& word : {tree_.path("other").native(), std::string("0"), std::string("0")})
    naming.push_back(word);
  // Status 64 is for arguments that do not form a request at all, while a request that is
  // understood but refused gives 1.
  EXPECT_EQ(askWith(naming, "true"), 64);
  EXPECT_TRUE(std::filesystem::is_empty(tree_.path("other/.Trash")));
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/Applications/Tool.app/Contents/bin")));

  if (!withFixtureUser("4294967296")) GTEST_SKIP() << "no mount namespace can be made here (needs root)";
  makeUsersTrash();
  // Cut to 32 bits, the first would become 0 and so root, and the last, 4,294,971,538, would
  // become 4242 and so the fixture user. The one in the middle is the uid_t value that stands for
  // no user. Each must be refused, not shortened.
  for (const std::string& uid :
       {std::string("4294967296"), std::string("4294967295"), std::to_string(uint64_t{kUser} + (uint64_t{1} << 32))}) {
    ::setenv("QUIVANE_TEST_PKEXEC_UID", uid.c_str(), 1);
    EXPECT_EQ(ask(request, "true"), 1) << uid;
    EXPECT_TRUE(std::filesystem::exists(tree_.path("home/Applications/Tool.app/Contents/bin"))) << uid;
    EXPECT_TRUE(std::filesystem::is_empty(tree_.path("home/.Trash"))) << uid;
  }
  ::setenv("QUIVANE_TEST_PKEXEC_UID", std::to_string(kUser).c_str(), 1);
  platform::PrivilegedRequest home;
  // Pinned from the folder above the home, so the trail is sound and the refusal can only come
  // from the item being the user's home.
  home.item = pinnedFrom(tree_.root(), tree_.path("home"));
  EXPECT_EQ(ask(home, "true"), 1);
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/Applications/Tool.app/Contents/bin")));
  // The original request still works after all the refusals, which shows that none of them moved
  // or replaced the item.
  EXPECT_EQ(ask(request, "true"), 0);
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/.Trash/Tool.app/Contents/bin")));
}

// The step refuses the targets the application's own steps refuse, for the user's home.
TEST_F(PrivilegedStep, TheHomeFolderItselfIsRefused) {
  tree_.file("home/kept", "k");
  const Path link = tree_.symlink(tree_.path("home").native(), "link-to-home");
  const struct {
    const char* name;
    platform::PrivilegedRequest::Action action;
    Path item;
  } cases[] = {
      {"removal of the home", platform::PrivilegedRequest::Action::remove, tree_.path("home")},
      {"move of the home", platform::PrivilegedRequest::Action::moveToHomeTrash, tree_.path("home")},
      {"removal of the home named with a slash", platform::PrivilegedRequest::Action::remove,
       Path(tree_.path("home").native() + "/")},
  };
  for (const auto& c : cases) {
    platform::PrivilegedRequest request;
    request.action = c.action;
    // Built by hand so the path can carry a trailing slash while the trail is still that of the
    // real home. The spelling must not hide which folder it is.
    request.item = ListedItem(c.item, pinnedFrom(tree_.root(), tree_.path("home")).trail);
    request.home = tree_.path("home");
    request.uid = ::getuid();
    request.gid = ::getgid();
    EXPECT_EQ(platform::runPrivilegedRequest(request), ActResult::refused) << c.name;
    EXPECT_TRUE(std::filesystem::exists(tree_.path("home/kept"))) << c.name;
  }
  // Named as the user's home through a link: the folder is refused all the same.
  platform::PrivilegedRequest request;
  request.item = pinnedFrom(tree_.root(), tree_.path("home"));
  // Here the item's path and the home's path have no text in common at the end, so the two must be
  // recognized as one folder by what they lead to.
  request.home = link;
  request.uid = ::getuid();
  request.gid = ::getgid();
  EXPECT_EQ(platform::runPrivilegedRequest(request), ActResult::refused);
  // A request with no user set is refused too.
  request.item = pinnedFrom(tree_.path("home"), tree_.path("home/kept"));
  // An empty home means that no user was set. The step refuses even an ordinary file then, though
  // user and group still hold values.
  request.home = Path();
  EXPECT_EQ(platform::runPrivilegedRequest(request), ActResult::refused);
  EXPECT_TRUE(std::filesystem::exists(tree_.path("home/kept")));
}

TEST(PrivilegedArguments, RoundTripAndRefusals) {
  platform::PrivilegedRequest request;
  request.action = platform::PrivilegedRequest::Action::moveToHomeTrash;
  // Quotes, a newline and a byte that is not UTF-8 have to arrive unchanged, since the words are
  // passed on as they are and never quoted for a shell.
  request.item = ListedItem(Path("/home/u/it's \"odd\"\n\xff"),
                            platform::ItemTrail{Path("/home/u"), {{1, 2}, {3, 4}}, platform::FileIdentity{5, 6}});
  request.home = "/home/u";
  request.uid = 1000;
  request.gid = 1001;
  // One word per argument, the program first; the user does not travel.
  const std::vector<std::string> command = platform::privilegedCommand("/opt/q/quivane-act", request);
  // The six words are the program, the action, the item's path, the base, the folder identities
  // and the item's identity.
  ASSERT_EQ(command.size(), 6u);
  EXPECT_EQ(command[0], "/opt/q/quivane-act");
  EXPECT_EQ(command[2], request.item.path.native());
  // The parser takes the arguments without the program's name, hence the start at the second word.
  const std::optional<platform::PrivilegedRequest> parsed =
      platform::parsePrivilegedArguments(std::vector<std::string>(command.begin() + 1, command.end()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->action, request.action);
  EXPECT_EQ(parsed->item.path, request.item.path);
  EXPECT_EQ(parsed->item.trail.base, request.item.trail.base);
  EXPECT_EQ(parsed->item.trail.folders, request.item.trail.folders);
  EXPECT_EQ(parsed->item.trail.item, request.item.trail.item);
  // Home and user come back at their defaults although the request had them set. They must be
  // filled in afterwards from the caller's identity.
  EXPECT_EQ(parsed->home, Path());
  EXPECT_EQ(parsed->uid, 0u);

  // Most rows depart in one point from the two accepted requests at the end of this test. The long
  // number exceeds 64 bits and has to be refused instead of wrapping to some other identity.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"remove", "/a/b", "/a", "1:2", ""},     // no item identity
      {"remove", "/a/b", "/a", "", "1:2"},     // no folder identity
      {"remove", "a/b", "/a", "1:2", "3:4"},   // relative item
      {"remove", "/a/b", "/a", "1:2", "3:x"},  // not a number
      {"remove", "/a/b", "/a", "1:2", "3:99999999999999999999"},
      {"erase", "/a/b", "/a", "1:2", "3:4"},
      {"remove", "/a/b", "/a", "1:2", "3:4", "extra"},
      {"move-to-home-trash", "/a/b", "/a", "1:2", "3:4", "/a", "1000"},
      {"move-to-home-trash", "/a/b", "/a", "1:2", "3:4", "/a", "1000", "1000"},  // a home and a user named
  };
  for (const auto& arguments : refused) EXPECT_FALSE(platform::parsePrivilegedArguments(arguments)) << arguments.size();
  // The counterpart to the refusals: five well-formed words are enough for either action.
  EXPECT_TRUE(platform::parsePrivilegedArguments({"remove", "/a/b", "/a", "1:2", "3:4"}));
  EXPECT_TRUE(platform::parsePrivilegedArguments({"move-to-home-trash", "/a/b", "/a", "1:2", "3:4"}));
}

TEST(PrivilegedArguments, TheUserIsPkexecsOrTheCallersOwn) {
  using Action = platform::PrivilegedRequest::Action;
  // A password database for the test alone. User 1000 has group 1001, so the two cannot be mixed
  // up unnoticed; 1002 has a home that is not absolute, and 4294967294 is the largest id that can
  // name a user.
  const platform::UserLookup lookup = [](uid_t uid) -> std::optional<platform::UserEntry> {
    if (uid == 0) return platform::UserEntry{0, Path("/root")};
    if (uid == 1000) return platform::UserEntry{1001, Path("/home/u")};
    if (uid == 1002) return platform::UserEntry{1002, Path("relative")};
    if (uid == 4294967294u) return platform::UserEntry{100, Path("/home/big")};
    return std::nullopt;
  };
  // When the real user is root, PKEXEC_UID decides and must be a plain decimal number within
  // range: no sign, space, suffix or hex. Without it root may only remove. When the real user is
  // not root the variable is ignored, so a user 1000 who claims to be 0 is still 1000.
  const struct {
    const char* pkexecUid;
    uid_t realUid;
    Action action;
    std::optional<uid_t> uid;  // nullopt: refused
    gid_t gid;
    const char* home;
  } cases[] = {
      {"1000", 0, Action::moveToHomeTrash, 1000, 1001, "/home/u"},
      {"1000", 0, Action::remove, 1000, 1001, "/home/u"},
      {"0", 0, Action::moveToHomeTrash, 0, 0, "/root"},
      {"4294967294", 0, Action::remove, 4294967294u, 100, "/home/big"},
      {"4294967296", 0, Action::moveToHomeTrash, std::nullopt, 0, ""},  // 2^32: not uid 0
      {"4294968296", 0, Action::moveToHomeTrash, std::nullopt, 0, ""},  // 2^32 + 1000
      {"4294967295", 0, Action::remove, std::nullopt, 0, ""},           // (uid_t)-1
      {"99999999999999999999999", 0, Action::remove, std::nullopt, 0, ""},
      {"-1", 0, Action::remove, std::nullopt, 0, ""},
      {"", 0, Action::remove, std::nullopt, 0, ""},
      {" 1000", 0, Action::remove, std::nullopt, 0, ""},
      {"1000x", 0, Action::remove, std::nullopt, 0, ""},
      {"0x3e8", 0, Action::remove, std::nullopt, 0, ""},
      {"2000", 0, Action::remove, std::nullopt, 0, ""},  // in no password database
      {"1002", 0, Action::remove, std::nullopt, 0, ""},  // a home that is not absolute
      {nullptr, 0, Action::remove, 0, 0, "/root"},       // root, run without pkexec
      {nullptr, 0, Action::moveToHomeTrash, std::nullopt, 0, ""},
      {"0", 1000, Action::moveToHomeTrash, 1000, 1001, "/home/u"},  // a user acts as itself
      {nullptr, 1000, Action::remove, 1000, 1001, "/home/u"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.pkexecUid ? c.pkexecUid : "(unset)") + " as " + std::to_string(c.realUid);
    platform::PrivilegedRequest request;
    request.action = c.action;
    const bool set = platform::setPrivilegedUser(request, c.pkexecUid, c.realUid, lookup);
    // An assertion, not an expectation, because the expected user is read from the optional
    // further down.
    ASSERT_EQ(set, c.uid.has_value()) << name;
    if (!set) {
      // After a refusal the home stays empty, and a request without a home is one the step itself
      // turns down.
      EXPECT_TRUE(request.home.empty()) << name;
      continue;
    }
    EXPECT_EQ(request.uid, *c.uid) << name;
    EXPECT_EQ(request.gid, c.gid) << name;
    EXPECT_EQ(request.home, Path(c.home)) << name;
  }
}
