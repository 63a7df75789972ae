// Moves across volumes, checks after each rename, long names and paths, file systems without
// RENAME_NOREPLACE, and the administrator's move giving an item to its user.

#include "platform/file_manager.h"
#include "platform/item_actions.h"
#include "platform/trash.h"
#include "scoped_tmpfs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

using platform::ActResult;
using platform::ListedItem;
using platform::Path;
using testing_support::entriesBelow;
using testing_support::FixtureTree;
using testing_support::pinnedFrom;
using testing_support::ScopedHome;
using testing_support::ScopedTmpfs;

namespace {

std::string contentsOf(const Path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const Path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// An editor's save: the new text written to a temporary name, then renamed over the file.
void saveAtomically(const Path& path, const std::string& text) {
  const Path temporary = path.native() + ".saving";
  write(temporary, text);
  ::rename(temporary.c_str(), path.c_str());
}

platform::HeldFolder held(const Path& base, const Path& folder) {
  return platform::openFolderFrom(base, folder, false, std::nullopt);
}

struct stat statusOf(const Path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// What a test does from inside the module's steps: after each entry a copy made, and in place of
// each rename (the real one is ::renameat2).
std::function<void(const char*)> onCopied;
std::function<int(int, const char*, int, const char*, unsigned)> onRename;

void observe(const char* name) {
  if (onCopied) onCopied(name);
}

int renameStandIn(int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
  return onRename ? onRename(fromFd, from, toFd, to, flags) : ::renameat2(fromFd, from, toFd, to, flags);
}

// Installs the stand-ins for a test's lifetime.
struct Hooks {
  Hooks() {
    platform::setCopyObserverForTesting(observe);
    platform::setRenameCallForTesting(renameStandIn);
  }
  ~Hooks() {
    platform::setCopyObserverForTesting(nullptr);
    platform::setRenameCallForTesting(nullptr);
    onCopied = nullptr;
    onRename = nullptr;
  }
};

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A home fixture with a second volume mounted at "volume" (the source) and the destination held
// in the home: every move between them goes across volumes.
struct TwoVolumes {
  ScopedHome home;
  ScopedTmpfs volume{home.tree().folder("volume"), "64m"};
  Path dest = home.tree().folder("dest");
  bool ready() const { return volume.mounted(); }
  Path source(const std::string& relative) const { return home.home() / "volume" / relative; }
};

}  // namespace

// A change made to the source while it is copied across volumes is never lost: the copy is taken
// away, the source keeps the new data, and the move fails.
TEST(MoveAcrossVolumes, ASourceChangedWhileItIsCopiedKeepsItsNewDataAndTheMoveFails) {
  struct Case {
    const char* name;
    const char* item;     // below the volume
    const char* trigger;  // the entry after whose copy the change is made
    std::function<void(const Path& volume)> change;
  } cases[] = {
      {"a file made in a listed folder", "tree", "a.txt", [](const Path& v) { write(v / "tree/late.txt", "new"); }},
      {"a copied file saved anew", "tree", "a.txt", [](const Path& v) { saveAtomically(v / "tree/a.txt", "new a"); }},
      {"a file written in place", "tree", "a.txt", [](const Path& v) { write(v / "tree/a.txt", "rewritten a"); }},
      {"a single file replaced during its copy", "big.bin", "big.bin",
       [](const Path& v) { saveAtomically(v / "big.bin", "replacement"); }},
  };
  for (const Case& c : cases) {
    TwoVolumes t;
    if (!t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    const Path volume = t.source("");
    std::filesystem::create_directories(volume / "tree/sub");
    write(volume / "tree/a.txt", "old a");
    write(volume / "tree/sub/b.txt", "b");
    write(volume / "big.bin", std::string(1 << 20, 'x'));
    Hooks hooks;
    onCopied = [&](const char* name) {
      if (std::strcmp(name, c.trigger) == 0) {
        onCopied = nullptr;
        c.change(volume);
      }
    };
    const ListedItem item = pinnedFrom(volume, volume / c.item);
    const platform::HeldFolder into = held(t.home.home(), t.dest);
    const auto before = entriesBelow(volume);
    EXPECT_EQ(platform::moveItemInto(item, into, platform::NumberedNaming(c.item)), ActResult::failed) << c.name;
    EXPECT_EQ(entriesBelow(t.dest), std::vector<std::string>{}) << c.name << ": the copy stays behind";
    EXPECT_NE(entriesBelow(volume), before) << c.name << ": the change was not made";
    EXPECT_TRUE(std::filesystem::exists(volume / c.item)) << c.name;
    if (std::string(c.item) == "big.bin") {
      EXPECT_EQ(contentsOf(volume / "big.bin"), "replacement");
    }
  }
}

// The source is removed entry by entry, each only while it is what was copied: a file saved anew
// between the comparison and its removal stays, with the folders that hold it, and the move fails.
TEST(MoveAcrossVolumes, AFileSavedAtTheLastMomentStaysWithItsFolders) {
  TwoVolumes t;
  if (!t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const Path volume = t.source("");
  std::filesystem::create_directories(volume / "tree/sub");
  std::filesystem::create_directories(volume / "tree/other");
  write(volume / "tree/a.txt", "a");
  write(volume / "tree/sub/notes.txt", "old notes");
  write(volume / "tree/other/c.txt", "c");
  Hooks hooks;
  bool saved = false;
  onRename = [&](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
    // The copy being put in place: the comparison is over.
    if (!saved && startsWith(from, ".quivane-partial-")) {
      saved = true;
      saveAtomically(volume / "tree/sub/notes.txt", "new notes");
    }
    return ::renameat2(fromFd, from, toFd, to, flags);
  };
  const platform::HeldFolder into = held(t.home.home(), t.dest);
  EXPECT_EQ(platform::moveItemInto(pinnedFrom(volume, volume / "tree"), into, platform::NumberedNaming("tree")),
            ActResult::failed);
  ASSERT_TRUE(saved);
  EXPECT_EQ(entriesBelow(volume / "tree"), (std::vector<std::string>{"sub ", "sub/notes.txt new notes"}));
  EXPECT_EQ(contentsOf(t.dest / "tree/sub/notes.txt"), "old notes");
  EXPECT_EQ(contentsOf(t.dest / "tree/other/c.txt"), "c");
}

namespace {

// A POSIX ACL as the kernel stores it: the owner rw, user 1234 r, the group r, the mask r, others
// nothing.
std::string sampleAcl() {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  std::string blob(4, '\0');
  const uint32_t version = 2;
  std::memcpy(blob.data(), &version, 4);
  for (const Entry& e : entries) blob.append(reinterpret_cast<const char*>(&e), sizeof e);
  return blob;
}

std::string attribute(const Path& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

bool setAttribute(const Path& path, const char* name, const std::string& value) {
  return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}  // namespace

// A move across volumes keeps what the item holds: extended attributes and ACLs of files and
// folders, hard links within the item, modes and times. Where the destination cannot hold an
// attribute, the move fails with nothing changed.
TEST(MoveAcrossVolumes, KeepsAttributesAclsAndHardLinks) {
  TwoVolumes t;
  if (!t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const Path volume = t.source("");
  const Path tree = volume / "tree";
  std::filesystem::create_directories(tree / "sub");
  write(tree / "notes.txt", "notes");
  ASSERT_TRUE(setAttribute(tree / "notes.txt", "user.origin", "camera"));
  ASSERT_TRUE(setAttribute(tree / "notes.txt", "system.posix_acl_access", sampleAcl()));
  ASSERT_TRUE(setAttribute(tree / "sub", "user.tag", "folder"));
  write(tree / "one.bin", std::string(1 << 20, 'h'));
  ::link((tree / "one.bin").c_str(), (tree / "two.bin").c_str());
  ::link((tree / "one.bin").c_str(), (tree / "sub/three.bin").c_str());
  ::chmod((tree / "sub").c_str(), 0750);
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (tree / "notes.txt").c_str(), old, 0);
  const std::string acl = attribute(tree / "notes.txt", "system.posix_acl_access");

  // Into a file system without attributes of users: nothing changes.
  {
    ScopedTmpfs ramfs(t.home.tree().folder("plain"), "0", "ramfs");
    ASSERT_TRUE(ramfs.mounted());
    const auto before = entriesBelow(tree);
    EXPECT_EQ(platform::moveItemInto(pinnedFrom(volume, tree), held(t.home.home(), t.home.home() / "plain"),
                                     platform::NumberedNaming("tree")),
              ActResult::failed);
    EXPECT_EQ(entriesBelow(tree), before);
    EXPECT_TRUE(std::filesystem::is_empty(t.home.home() / "plain"));
  }

  EXPECT_EQ(
      platform::moveItemInto(pinnedFrom(volume, tree), held(t.home.home(), t.dest), platform::NumberedNaming("tree")),
      ActResult::done);
  EXPECT_FALSE(std::filesystem::exists(tree));
  const Path moved = t.dest / "tree";
  EXPECT_EQ(attribute(moved / "notes.txt", "user.origin"), "camera");
  EXPECT_EQ(attribute(moved / "notes.txt", "system.posix_acl_access"), acl);
  EXPECT_EQ(attribute(moved / "sub", "user.tag"), "folder");
  EXPECT_EQ(statusOf(moved / "sub").st_mode & 07777, 0750u);
  EXPECT_EQ(statusOf(moved / "notes.txt").st_mtim.tv_sec, 1000000000);
  const struct stat one = statusOf(moved / "one.bin");
  EXPECT_EQ(one.st_nlink, 3u);
  EXPECT_EQ(statusOf(moved / "two.bin").st_ino, one.st_ino);
  EXPECT_EQ(statusOf(moved / "sub/three.bin").st_ino, one.st_ino);
  EXPECT_TRUE(contentsOf(moved / "sub/three.bin") == std::string(1 << 20, 'h'));
}

// Every tree step holds a bounded number of descriptors, the copy across volumes included.
TEST(MoveAcrossVolumes, FourHundredLevelsMoveUnderSixtyFourDescriptors) {
  TwoVolumes t;
  if (!t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const Path chain = testing_support::makeFolderChain(t.source(""), "deep", 400, 10);
  const platform::HeldFolder into = held(t.home.home(), t.dest);
  {
    testing_support::ScopedDescriptorLimit limit(64);
    EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.source(""), chain), into, platform::NumberedNaming("deep")),
              ActResult::done);
  }
  EXPECT_FALSE(std::filesystem::exists(chain));
  int levels = 0;
  Path at = t.dest / "deep";
  while (std::filesystem::is_directory(at / "deep") && levels < 1000) {
    at /= "deep";
    ++levels;
  }
  EXPECT_EQ(levels, 399);
  testing_support::removeDeepTree(t.dest / "deep");
}

// A rename is checked right after it is made: whatever another program renamed over the listed
// name in the last moment is put back, and the step is refused. A removal for good renames its
// entry aside first, so it never removes what was swapped in.
TEST(ItemActions, WhatIsSwappedInAtTheLastMomentIsPutBack) {
  enum class Step { move, trash, remove };
  struct Case {
    const char* name;
    Step step;
    bool fifo;  // the swap puts a FIFO at the name; else an editor's save of new notes
  } cases[] = {{"a move, a FIFO", Step::move, true},      {"the Trash, a FIFO", Step::trash, true},
               {"a removal, a FIFO", Step::remove, true}, {"a move, a save", Step::move, false},
               {"the Trash, a save", Step::trash, false}, {"a removal, a save", Step::remove, false}};
  for (const Case& c : cases) {
    ScopedHome home;
    FixtureTree& t = home.tree();
    const Path notes = t.file("docs/notes.txt", "listed");
    t.folder("dest");
    const ListedItem item = pinnedFrom(t.root(), notes);
    Hooks hooks;
    bool swapped = false;
    onRename = [&](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
      if (!swapped && std::strcmp(from, "notes.txt") == 0) {
        swapped = true;
        ::rename(notes.c_str(), (t.path("docs/notes.old")).c_str());
        if (c.fifo) {
          ::mkfifo(notes.c_str(), 0600);
        } else {
          write(notes, "new notes");
        }
      }
      return ::renameat2(fromFd, from, toFd, to, flags);
    };
    bool acted = false;
    switch (c.step) {
      case Step::move:
        acted = platform::moveItemInto(item, held(t.root(), t.path("dest")), platform::NumberedNaming("notes.txt")) ==
                ActResult::done;
        break;
      case Step::trash:
        acted = platform::FreedesktopTrash().trashItem(item);
        break;
      case Step::remove:
        acted = platform::removeItemForGood(item) == ActResult::done;
        break;
    }
    ASSERT_TRUE(swapped) << c.name;
    EXPECT_FALSE(acted) << c.name;
    const struct stat now = statusOf(notes);
    EXPECT_EQ(S_ISFIFO(now.st_mode), c.fifo) << c.name;
    if (!c.fifo) {
      EXPECT_EQ(contentsOf(notes), "new notes") << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(t.path("dest"))) << c.name;
    const Path trash = platform::freedesktopHomeTrash();
    if (std::filesystem::exists(trash / "files")) {
      EXPECT_TRUE(std::filesystem::is_empty(trash / "files")) << c.name;
      EXPECT_TRUE(std::filesystem::is_empty(trash / "info")) << c.name;
    }
  }
}

// A name that is taken gets the next numbered one, shortened to fit a file name (never inside a
// UTF-8 sequence), its extension kept.
TEST(ItemActions, ATakenLongNameGetsAShortenedNumberedOne) {
  std::string umlauts;
  for (int i = 0; i < 124; ++i) umlauts += "\xc3\xa4";  // two bytes each
  struct Case {
    std::string name;
    std::string placed;
  } cases[] = {
      {std::string(251, 'a') + ".txt", std::string(247, 'a') + " (1).txt"},
      {std::string(255, 'b'), std::string(251, 'b') + " (1)"},
      {"cc" + umlauts + ".pdf", "cc" + umlauts.substr(0, 244) + " (1).pdf"},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.name.size(), 255u);
    FixtureTree t;
    t.file("from/" + c.name, "moved");
    t.file("into/" + c.name, "taken");
    std::string placed;
    ASSERT_EQ(platform::moveItemInto(pinnedFrom(t.root(), t.path("from/" + c.name)), held(t.root(), t.path("into")),
                                     platform::NumberedNaming(c.name), &placed),
              ActResult::done)
        << c.name.size();
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(contentsOf(t.path("into/" + c.name)), "taken");
    EXPECT_EQ(contentsOf(t.path("into") / placed), "moved");
  }
}

namespace {

// A file system that refuses RENAME_NOREPLACE, as NFS, many FUSE mounts and eCryptfs do.
int renameWithoutNoReplace(int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
  if (flags & RENAME_NOREPLACE) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(fromFd, from, toFd, to, flags);
}

}  // namespace

// Where RENAME_NOREPLACE is refused, folders still move (to a name found free, checked after the
// rename), nothing is replaced, and a removal for good still renames its entry aside.
TEST(ItemActions, FoldersMoveWhereTheFileSystemRefusesNoReplace) {
  ScopedHome home;
  FixtureTree& t = home.tree();
  t.file("docs/album/photo.jpg", "photo");
  t.file("dest/album/kept.jpg", "kept");
  t.file("docs/trashed/file.txt", "file");
  t.file("docs/removed/file.txt", "file");
  Hooks hooks;
  onRename = renameWithoutNoReplace;
  std::string placed;
  EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.root(), t.path("docs/album")), held(t.root(), t.path("dest")),
                                   platform::NumberedNaming("album"), &placed),
            ActResult::done);
  EXPECT_EQ(placed, "album (1)");
  EXPECT_EQ(contentsOf(t.path("dest/album/kept.jpg")), "kept");
  EXPECT_EQ(contentsOf(t.path("dest/album (1)/photo.jpg")), "photo");
  EXPECT_TRUE(platform::FreedesktopTrash().trashItem(pinnedFrom(t.root(), t.path("docs/trashed"))));
  EXPECT_EQ(contentsOf(platform::freedesktopHomeTrash() / "files/trashed/file.txt"), "file");
  EXPECT_EQ(platform::removeItemForGood(pinnedFrom(t.root(), t.path("docs/removed"))), ActResult::done);
  EXPECT_EQ(entriesBelow(t.path("docs")), std::vector<std::string>{});
}

// The home Trash is closed to group and others: folders of the user's that are open are closed
// before anything is moved in.
TEST(FreedesktopTrash, TheHomeTrashIsMadePrivateBeforeItIsUsed) {
  ScopedHome home;
  const Path trash = platform::freedesktopHomeTrash();
  std::filesystem::create_directories(trash / "files");
  std::filesystem::create_directories(trash / "info");
  for (const char* folder : {"", "files", "info"}) ::chmod((trash / folder).c_str(), 0777);
  const Path item = home.tree().file("report.txt", "report");
  EXPECT_TRUE(platform::FreedesktopTrash().trashItem(pinnedFrom(home.home(), item)));
  for (const char* folder : {"", "files", "info"}) EXPECT_EQ(statusOf(trash / folder).st_mode & 0777, 0700u) << folder;
  EXPECT_EQ(contentsOf(trash / "files/report.txt"), "report");
}

// An item on a volume without a usable Trash is copied into the home Trash with its info record,
// where the desktop's tools restore it.
TEST(FreedesktopTrash, AnItemOfAVolumeWithoutATrashIsRestorableFromTheHomeTrash) {
  if (std::system("command -v trash-restore >/dev/null 2>&1") != 0) GTEST_SKIP() << "trash-cli is not installed";
  TwoVolumes t;
  if (!t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  const std::string uid = std::to_string(::geteuid());
  std::filesystem::create_directory_symlink(t.source(""), t.source(".Trash-" + uid));  // no usable Trash there
  const Path item = t.source("docs/report.txt");
  std::filesystem::create_directories(item.parent_path());
  write(item, "report");
  ASSERT_TRUE(platform::FreedesktopTrash().trashItem(pinnedFrom(t.source(""), item)));
  EXPECT_FALSE(std::filesystem::exists(item));
  const std::string command = "cd / && echo 0 | HOME='" + t.home.home().native() + "' XDG_DATA_HOME='" +
                              (platform::freedesktopHomeTrash().parent_path()).native() + "' trash-restore '" +
                              item.parent_path().native() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(contentsOf(item), "report");
}

namespace {

// A long chain of folders whose names make every path below its top longer than the system names,
// with a folder bind-mounted at its bottom (mounted through the descriptor: the path is too long).
struct LongPathMount {
  Path top;
  int bottomFd = -1;
  bool mounted = false;

  LongPathMount(const Path& parent, const Path& victim) {
    top = testing_support::makeFolderChain(parent, std::string(200, 'p'), 30, 4);
    Path at = top;
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 1; i < 30 && fd >= 0; ++i) {
      const int next = ::openat(fd, std::string(200, 'p').c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) return;
    ::mkdirat(fd, "mnt", 0755);
    bottomFd = ::openat(fd, "mnt", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    const std::string target = "/proc/self/fd/" + std::to_string(bottomFd);
    mounted = ::mount(victim.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~LongPathMount() {
    if (mounted) {
      // The mount hides the folder the descriptor holds: the mounted root is reached through the
      // descriptor's path.
      const std::string target = "/proc/self/fd/" + std::to_string(bottomFd);
      ::umount2(target.c_str(), MNT_DETACH);
    }
    if (bottomFd >= 0) ::close(bottomFd);
    testing_support::removeDeepTree(top);
  }
};

}  // namespace

// A mount inside an item is found at any path length: an item whose path is longer than the system
// names is neither removed nor moved, and nothing of it is touched.
TEST(ItemActions, AMountIsFoundInsideAnItemAtAnyPathLength) {
  FixtureTree t;
  t.file("victim/data.txt", "victim");
  const LongPathMount chain(t.path("long"), t.path("victim"));
  if (!chain.mounted) GTEST_SKIP() << "no bind mount can be made here (needs root)";
  // The item: the chain's tenth folder, whose path passes 2,000 bytes; its own files beside the mount.
  Path item = chain.top;
  for (int i = 1; i < 21; ++i) item /= std::string(200, 'p');
  ASSERT_GT(item.native().size(), 4096u);
  const ListedItem listed = pinnedFrom(t.root(), item);
  EXPECT_EQ(platform::removeItemForGood(listed), ActResult::refused);
  EXPECT_EQ(platform::moveItemInto(listed, held(t.root(), t.folder("dest")), platform::NumberedNaming("p")),
            ActResult::refused);
  EXPECT_EQ(contentsOf(t.path("victim/data.txt")), "victim");
  EXPECT_TRUE(std::filesystem::is_empty(t.path("dest")));
  EXPECT_EQ(platform::ReachedParent::reach(listed).state(), platform::ItemState::present);
}

// ---- The administrator's move: the moved item given to its user ----

namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

// Every file below `folder` that is root's and has a set-ID bit.
std::vector<std::string> rootSetIdFilesBelow(const Path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const struct stat st = statusOf(it->path());
    if (st.st_uid == 0 && (st.st_mode & (S_ISUID | S_ISGID)) && !S_ISDIR(st.st_mode)) found.push_back(it->path());
  }
  return found;
}

// A bundle owned by root with a root set-ID program, and one set-ID program of the user's.
void makeBundle(const Path& bundle) {
  std::filesystem::create_directories(bundle / "bin");
  write(bundle / "bin/tool", "#!/bin/sh\n");
  ::chmod((bundle / "bin/tool").c_str(), 04755);
  write(bundle / "bin/users-own", "#!/bin/sh\n");
  ::chown((bundle / "bin/users-own").c_str(), kUser, kGroup);
  ::chmod((bundle / "bin/users-own").c_str(), 04755);
}

// The user's private .Trash in a home of theirs.
platform::HeldFolder usersTrash(ScopedHome& home) {
  ::chown(home.home().c_str(), kUser, kGroup);
  const Path trash = home.tree().folder(".Trash");
  ::chown(trash.c_str(), kUser, kGroup);
  ::chmod(trash.c_str(), 0700);
  return platform::openHomeFallbackTrash(home.home(), kUser);
}

}  // namespace

// What root moves into the user's .Trash is the user's before the user can reach it: no root
// set-ID file ever stands where the user can reach it, on the same volume or across volumes, and
// a set-ID bit stays only on a file the user owned.
TEST(PrivilegedMove, TheUserNeverReachesARootSetIdFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const bool across : {false, true}) {
    TwoVolumes t;
    if (across && !t.ready()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const Path base = across ? t.source("") : t.home.tree().folder("Applications");
    const Path bundle = base / "Tool.app";
    makeBundle(bundle);
    const platform::HeldFolder trash = usersTrash(t.home);
    ASSERT_TRUE(trash.isOpen());
    Hooks hooks;
    std::vector<std::string> reachable;
    auto look = [&] {
      // What the user can reach: ~/.Trash, less folders the user cannot enter.
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(t.home.home() / ".Trash", ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const struct stat st = statusOf(it->path());
        if (S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 07) == 0) {
          it.disable_recursion_pending();
          continue;
        }
        if (!S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & (S_ISUID | S_ISGID))) {
          reachable.push_back(it->path());
        }
      }
    };
    onCopied = [&](const char*) { look(); };
    onRename = [&](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
      look();
      const int r = ::renameat2(fromFd, from, toFd, to, flags);
      look();
      return r;
    };
    std::string placed;
    EXPECT_EQ(platform::moveItemGivingItTo(pinnedFrom(base, bundle), trash, platform::NumberedNaming("Tool.app"), kUser,
                                           kGroup, &placed),
              ActResult::done)
        << across;
    EXPECT_EQ(reachable, std::vector<std::string>{}) << across;
    const Path moved = t.home.home() / ".Trash" / placed;
    EXPECT_FALSE(std::filesystem::exists(bundle)) << across;
    EXPECT_EQ(rootSetIdFilesBelow(moved), std::vector<std::string>{}) << across;
    for (const char* entry : {"", "bin", "bin/tool", "bin/users-own"}) {
      EXPECT_EQ(statusOf(moved / entry).st_uid, kUser) << entry << across;
    }
    EXPECT_EQ(statusOf(moved / "bin/tool").st_mode & 07777, 0755u) << across;
    EXPECT_EQ(statusOf(moved / "bin/users-own").st_mode & 07777, 04755u) << across;
    // Nothing of the step is left in the Trash.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.home.home() / ".Trash"), {}), 1) << across;
  }
}

// The owner changes on what was placed, never on a name: a root file the user renames into the
// placed name in the last moment stays root's.
TEST(PrivilegedMove, ARootFileSwappedInForThePlacedItemStaysRoots) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ScopedHome home;
  const Path bundle = home.tree().folder("Applications") / "Tool.app";
  makeBundle(bundle);
  const Path secret = home.tree().file("secret", "root only");
  ::chmod(secret.c_str(), 0600);
  const platform::HeldFolder trash = usersTrash(home);
  Hooks hooks;
  onRename = [&](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
    const int r = ::renameat2(fromFd, from, toFd, to, flags);
    if (r == 0 && std::strcmp(to, "Tool.app") == 0) {
      // The user renames the placed bundle away and the root file into its name.
      const Path placed = home.home() / ".Trash/Tool.app";
      ::rename(placed.c_str(), (home.home() / ".Trash/mine").c_str());
      ::rename(secret.c_str(), placed.c_str());
    }
    return r;
  };
  platform::moveItemGivingItTo(pinnedFrom(home.home() / "Applications", bundle), trash,
                               platform::NumberedNaming("Tool.app"), kUser, kGroup);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home.home(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && contentsOf(it->path()) == "root only") {
      EXPECT_EQ(statusOf(it->path()).st_uid, 0u) << it->path();
      EXPECT_EQ(statusOf(it->path()).st_mode & 07777, 0600u) << it->path();
    }
  }
}

// An item holding a file with a name outside the item is refused: re-owning it would give those
// names away too.
TEST(PrivilegedMove, AnItemHoldingAHardLinkToAFileOutsideIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ScopedHome home;
  const Path bundle = home.tree().folder("Applications") / "Tool.app";
  makeBundle(bundle);
  const Path shadow = home.tree().file("etc/shadow", "root's");
  ::chmod(shadow.c_str(), 0600);
  ASSERT_EQ(::link(shadow.c_str(), (bundle / "bin/linked").c_str()), 0);
  const platform::HeldFolder trash = usersTrash(home);
  const auto before = entriesBelow(bundle);
  EXPECT_EQ(platform::moveItemGivingItTo(pinnedFrom(home.home() / "Applications", bundle), trash,
                                         platform::NumberedNaming("Tool.app"), kUser, kGroup),
            ActResult::refused);
  EXPECT_EQ(entriesBelow(bundle), before);
  EXPECT_EQ(statusOf(shadow).st_uid, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(home.home() / ".Trash"));
}

// A destination that fills up during the copy takes nothing: the copy is taken away, the source
// stays whole, and the move fails.
TEST(MoveAcrossVolumes, AFullDestinationTakesNothing) {
  ScopedHome home;
  FixtureTree& t = home.tree();
  ScopedTmpfs small(t.folder("small"), "1m");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  t.file("src/tree/a/first.txt", "first");
  t.fileOfSize("src/tree/b/large.bin", 3 * 1024 * 1024, 'l');
  t.file("src/tree/c/last.txt", "last");
  const auto before = entriesBelow(t.path("src"));
  EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.root(), t.path("src/tree")), held(t.root(), t.path("small")),
                                   platform::NumberedNaming("tree")),
            ActResult::failed);
  EXPECT_EQ(entriesBelow(t.path("src")), before);
  EXPECT_TRUE(std::filesystem::is_empty(t.path("small")));
}

// Where RENAME_NOREPLACE is refused, a file moves by a second name and then loses the first; a file
// saved over the first name in between is never unlinked.
TEST(ItemActions, AFileSavedOverItsNameWhileItMovesByLinkIsKept) {
  ScopedHome home;
  FixtureTree& t = home.tree();
  const Path notes = t.file("docs/notes.txt", "listed");
  t.folder("dest");
  Hooks hooks;
  bool saved = false;
  onRename = [&](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
    if (flags & RENAME_NOREPLACE) {
      errno = EINVAL;
      return -1;
    }
    if (!saved && std::strcmp(from, "notes.txt") == 0) {
      saved = true;
      saveAtomically(notes, "new notes");
    }
    return ::renameat2(fromFd, from, toFd, to, flags);
  };
  EXPECT_EQ(platform::moveItemInto(pinnedFrom(t.root(), notes), held(t.root(), t.path("dest")),
                                   platform::NumberedNaming("notes.txt")),
            ActResult::done);
  ASSERT_TRUE(saved);
  EXPECT_EQ(contentsOf(notes), "new notes");
  EXPECT_EQ(contentsOf(t.path("dest/notes.txt")), "listed");
  EXPECT_EQ(entriesBelow(t.path("docs")), std::vector<std::string>{"notes.txt new notes"});
}
