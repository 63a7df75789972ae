#include "engines/removal.h"

#include "scoped_tmpfs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Path;
using testing_support::entriesBelow;
using testing_support::ScopedTmpfs;

namespace {

// A home folder that clears itself (QTemporaryDir cannot remove names that are not UTF-8).
struct Home : testing_support::ScopedHome {
  // Runs before the base class is torn down, so the path is still valid. The error code overload
  // keeps a failed clean-up from throwing out of a destructor.
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(home(), ec);
  }
  Path homeTrash() const { return home() / ".Trash"; }
  Path systemTrash() const { return home() / ".local/share/Trash/files"; }
};

// Counts its calls (from any thread); `afterwards`, when set, runs after each item it takes.
class CountingTrash : public platform::Trash {
 public:
  // With works false the real Trash is not called, yet the attempt is counted, so a test can tell
  // "tried and refused" from "not tried".
  explicit CountingTrash(bool works) : works_(works) {}
  bool trashItem(const platform::ListedItem& item) override {
    ++calls;
    const bool trashed = works_ && real_.trashItem(item);
    // The hook runs after a successful move and before the caller hears of it, the gap in which
    // another program could change the folder.
    if (trashed && afterwards) afterwards();
    return trashed;
  }
  // Atomic because some tests remove items from two threads through one environment.
  std::atomic<int> calls = 0;
  std::function<void()> afterwards;

 private:
  bool works_;
  platform::FreedesktopTrash real_;
};

// Records every program asked to run as the administrator (a script as one word). When it
// executes, it carries the helper's request out in this process for the fixture's user, as the
// helper does for the user pkexec names, with the helper's exit status (0 done); otherwise the
// prompt counts as dismissed. `afterwards`, when set, runs after each request done.
class AdministratorRunner : public platform::ScriptRunner {
 public:
  AdministratorRunner(bool executes, Path home) : executes_(executes), home_(std::move(home)) {}
  bool run(const std::string& source) override {
    scripts.push_back({source});
    return true;
  }
  int runAsAdministrator(const std::vector<std::string>& argv) override {
    // Recorded before any outcome is decided, so a dismissed prompt also counts as having been
    // asked.
    scripts.push_back(argv);
    // 126 is the status pkexec ends with when the user dismisses its dialog.
    if (!executes_) return 126;
    // Must come before the arguments are split below: begin() + 1 on an empty list would be past
    // its end.
    if (argv.empty()) return 64;
    // Skips the first word, the program's own path, and parses the rest with the function that
    // reads the helper's arguments, so a malformed command fails here as well.
    std::optional<platform::PrivilegedRequest> request =
        platform::parsePrivilegedArguments(std::vector<std::string>(argv.begin() + 1, argv.end()));
    if (!request) return 64;
    // Home and user are filled in here and not taken from the command, so the request acts inside
    // the fixture with the rights of the test process.
    request->home = home_;
    request->uid = ::getuid();
    request->gid = ::getgid();
    // Any result other than done, be it refused, denied or failed, becomes status 1.
    const int status = platform::runPrivilegedRequest(*request) == platform::ActResult::done ? 0 : 1;
    if (status == 0 && afterwards) afterwards();
    return status;
  }
  std::vector<std::vector<std::string>> scripts;
  std::function<void()> afterwards;

 private:
  bool executes_;
  Path home_;
};

// The POSIX file manager with single operations made to refuse or to lie.
class SubstituteFileManager : public platform::PosixFileManager {
 public:
  bool refusesRemove = false;  // as when permission is denied
  bool refusesMove = false;    // as when permission is denied
  // Shared by both operations below. It stays silent when the operation failed, so it marks a
  // change that really took place.
  std::function<void()> afterwards;  // runs after each removal or move done

  platform::ActResult removeItem(const platform::ListedItem& item) const override {
    // Returns before touching the disk. The denied result, unlike an item found gone, is what
    // sends the routines on to their next step.
    if (refusesRemove) return platform::ActResult::denied;
    const platform::ActResult result = PosixFileManager::removeItem(item);
    if (result == platform::ActResult::done && afterwards) afterwards();
    return result;
  }
  platform::ActResult moveItem(const platform::ListedItem& from, const platform::HeldFolder& into,
                               std::string* placed) const override {
    if (refusesMove) return platform::ActResult::denied;
    // The real move fills in placed with the name it chose; in the refusing case above it is left
    // as the caller had it.
    const platform::ActResult result = PosixFileManager::moveItem(from, into, placed);
    if (result == platform::ActResult::done && afterwards) afterwards();
    return result;
  }
};

// Keeps typed pointers to the very objects handed to the environment, so a test can change their
// behaviour and read their records after the routine has used them. Files refuse nothing at first;
// the Trash and the runner are set through the constructor.
struct Rig {
  Environment env;
  std::shared_ptr<SubstituteFileManager> files = std::make_shared<SubstituteFileManager>();
  std::shared_ptr<CountingTrash> trash;
  std::shared_ptr<AdministratorRunner> runner;

  Rig(const Path& home, bool trashWorks, bool scriptExecutes = true)
      : env(Environment::withHome(home)),
        trash(std::make_shared<CountingTrash>(trashWorks)),
        runner(std::make_shared<AdministratorRunner>(scriptExecutes, home)) {
    // Replaces the parts that act on the system. A test may swap one of these again later, after
    // which the matching pointer in Rig no longer describes what the routine uses.
    env.fileManager = files;
    env.trash = trash;
    env.scriptRunner = runner;
    env.privilegedHelper = testing_support::privilegedHelperPath();
  }
};

using Routine = std::function<bool(const Path&, const Environment&)>;

// Gives the five routines one signature, so a rule common to all of them can be checked in one
// loop. They take a listed item, and a plain path converts to it on the call. The two junk entries
// differ just in the flag that marks an item of the Trash group.
const std::vector<std::pair<const char*, Routine>>& allRoutines() {
  static const std::vector<std::pair<const char*, Routine>> routines = {
      {"junk", [](const Path& p, const Environment& e) { return removal::deleteItemSafely(p, false, e); }},
      {"junk trash group", [](const Path& p, const Environment& e) { return removal::deleteItemSafely(p, true, e); }},
      {"junk privileged", removal::deleteWithAdminPrivileges},
      {"uninstaller", removal::uninstallerMoveToTrash},
      {"duplicates", removal::duplicateMoveToTrash},
  };
  return routines;
}

// Holds quotes, a backslash, a variable, backquotes, a semicolon, spaces and a newline. If a
// command were pasted together as shell text, some part of it would be split or expanded. It has
// no dot, so a counter is added at its very end.
const std::string kAwkward = "it's \"q\" back\\slash $HOME `id` ${x} ; a b\nnew";

}  // namespace

TEST(CalculateSize, FileIsLogicalFolderIsAllocated) {
  Home h;
  platform::PosixFileManager fm;
  const Path sparse = h.tree().file("sparse");
  // Grows the file without writing data: its length is 1,000,000 bytes while it takes up hardly
  // any blocks. That separates logical from allocated size.
  std::filesystem::resize_file(sparse, 1000000);
  EXPECT_EQ(calculateSize(sparse, fm), 1000000);

  const Path folder = h.tree().folder("tree");
  h.tree().fileOfSize("tree/a", 5000);
  h.tree().fileOfSize("tree/.hidden/b", 3);
  h.tree().fileOfSize("tree/Tool.app/Contents/c", 1);
  h.tree().folder("tree/empty/deeper");
  std::filesystem::resize_file(h.tree().file("tree/sparse"), 1000000);
  // Summed from the four files alone, so folders add nothing of their own. st_blocks counts units
  // of 512 bytes whatever the block size of the file system.
  int64_t expected = 0;
  // Hidden folders and package contents belong to the sum, as removing the folder would free them
  // too.
  for (const char* rel : {"tree/a", "tree/.hidden/b", "tree/Tool.app/Contents/c", "tree/sparse"}) {
    struct stat st;
    ASSERT_EQ(::lstat(h.tree().path(rel).c_str(), &st), 0);
    expected += static_cast<int64_t>(st.st_blocks) * 512;
  }
  EXPECT_GE(expected, 3 * 4096);   // three small files, one block each at least
  EXPECT_LT(expected, 1000000);    // the sparse file counts by what it takes
  EXPECT_EQ(calculateSize(folder, fm), expected);
  // Holds an empty folder inside an empty one, and still measures zero.
  EXPECT_EQ(calculateSize(h.tree().path("tree/empty"), fm), 0);
}

TEST(CalculateSize, NonUtf8NameMissingItemAndLinks) {
  Home h;
  platform::PosixFileManager fm;
  // The bytes 0xfe and 0xff do not occur in UTF-8, so a detour of the name through decoded text
  // would lose them and the file would not be found.
  const Path bad = h.tree().fileOfSize("x\xfe\xff", 1234);
  EXPECT_EQ(calculateSize(bad, fm), 1234);
  EXPECT_EQ(calculateSize(h.tree().path("missing"), fm), 0);
  // A dangling link is an item of its own: its size is that of the link.
  EXPECT_EQ(calculateSize(h.tree().symlink("/nonexistent/target", "dangling"), fm),
            static_cast<int64_t>(std::strlen("/nonexistent/target")));
  h.tree().fileOfSize("big/file", 100000);
  const Path linkToFolder = h.tree().symlink(h.tree().path("big").native(), "linkToFolder");
  // Following the link would give at least the 100,000 bytes of the file behind it, far above this
  // bound.
  EXPECT_LT(calculateSize(linkToFolder, fm), 1000);  // the link itself, not what it points at
}

TEST(CalculateSize, TreesDeeperThanPathMaxAreMeasuredToTheirEnd) {
  Home h;
  // 3000 levels of "deep/" make a path of about 15,000 bytes, well over the 4096 of PATH_MAX, so
  // no single system call can take it whole.
  const Path chain = testing_support::makeFolderChain(h.home(), "deep", 3000, 100);
  struct stat st;
  {
    int fd = ::open(h.home().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Goes down one level at a time, since a stat with the full path would fail. The parent is
    // closed as soon as its child is open, which keeps two descriptors in use at most.
    for (int level = 0; level < 3000; ++level) {
      const int next = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      ASSERT_GE(next, 0);
      fd = next;
    }
    ASSERT_EQ(::fstatat(fd, "f", &st, 0), 0);
    ::close(fd);
  }
  {
    // 128 descriptors for 3000 levels: a measurement that kept one open per level would run out.
    // The limit ends with this block, before the chain is cleared away.
    testing_support::ScopedDescriptorLimit limit(128);
    EXPECT_EQ(calculateSize(chain, platform::PosixFileManager()), static_cast<int64_t>(st.st_blocks) * 512);
    // Rules out that the comparison above held merely because both sides were zero.
    EXPECT_GT(st.st_blocks, 0);
  }
  // Takes the chain away with the helper for deep trees before the fixture's own clean-up runs.
  testing_support::removeDeepTree(chain);
}

TEST(Removal, MissingPathCountsAsGoneUntouchedADanglingLinkIsRemoved) {
  for (const auto& [name, routine] : allRoutines()) {
    Home h;
    Rig s(h.home(), true);
    EXPECT_TRUE(routine(h.tree().path("missing"), s.env)) << name;
    // No call at all, not even a failed one: a missing item is noticed before the first step is
    // tried.
    EXPECT_EQ(s.trash->calls, 0) << name;
    EXPECT_TRUE(s.runner->scripts.empty()) << name;
    // Making the fallback .Trash is a side effect that must not happen when there is nothing to
    // move.
    EXPECT_FALSE(platform::PosixFileManager().fileExists(h.homeTrash())) << name;

    // Every relative link dangles once it lies in the Trash: it is there all the same.
    const Path dangling = h.tree().symlink("../nowhere", "dir/dangling");
    EXPECT_TRUE(routine(dangling, s.env)) << name;
    // Asks for the attributes of the entry itself. std::filesystem::exists follows links and would
    // report false for a dangling link still in place.
    EXPECT_FALSE(s.env.files().attributesOfItem(dangling)) << name;
    EXPECT_TRUE(std::filesystem::exists(h.tree().path("dir"))) << name;
  }
}

TEST(Removal, NonUtf8NameGoesThroughEveryScheme) {
  for (const auto& [name, routine] : allRoutines()) {
    Home h;
    Rig s(h.home(), true);
    // A lone 0xff is valid in a Linux file name though not in UTF-8. The name has to survive as
    // bytes through the Trash's records and the helper's arguments alike.
    const Path item = h.tree().fileOfSize("dir/n\xff" "me", 10);
    EXPECT_TRUE(routine(item, s.env)) << name;
    EXPECT_FALSE(s.env.files().attributesOfItem(item)) << name;
  }
}

TEST(JunkRemoval, TrashGroupIsRemovedForGoodOthersGoToSystemTrash) {
  Home h;
  Rig s(h.home(), true);
  const Path inTrash = h.tree().file(".Trash/old.txt", "x");
  EXPECT_TRUE(removal::deleteItemSafely(inTrash, true, s.env));
  // The Trash would have worked here, so zero calls shows that the flag chose the route, not a
  // failure.
  EXPECT_EQ(s.trash->calls, 0);
  EXPECT_FALSE(s.files->fileExists(inTrash));

  const Path cache = h.tree().file("Library/Caches/c.bin", "x");
  EXPECT_TRUE(removal::deleteItemSafely(cache, false, s.env));
  EXPECT_EQ(s.trash->calls, 1);
  // The second item takes the other route: one call to the Trash, and the file turns up there
  // under its own name.
  EXPECT_TRUE(s.files->fileExists(h.systemTrash() / "c.bin"));
  EXPECT_TRUE(s.runner->scripts.empty());
}

TEST(JunkRemoval, FailedTrashFallsBackToRemovalNeverToAHandMove) {
  Home h;
  Rig s(h.home(), false);
  const Path item = h.tree().file("Library/Logs/app/log.txt", "x");
  EXPECT_TRUE(removal::deleteItemSafely(h.tree().path("Library/Logs/app"), false, s.env));
  // The refusing Trash is asked once, then the folder is removed for good.
  EXPECT_EQ(s.trash->calls, 1);
  EXPECT_FALSE(s.files->fileExists(item));
  // A .Trash in the home would mean that the junk routine had used the fallback move of the other
  // two routines.
  EXPECT_FALSE(s.files->fileExists(h.homeTrash()));
  EXPECT_TRUE(s.runner->scripts.empty());
}

TEST(JunkRemoval, DeniedRemovalRunsTheHelperOnThePinnedTrail) {
  // Both flags end at the helper here: for ordinary junk the Trash fails and then the removal is
  // denied, while for the Trash group the removal is the first step.
  for (bool isTrashGroup : {false, true}) {
    Home h;
    Rig s(h.home(), false);
    s.files->refusesRemove = true;
    const Path victim = h.tree().file("Caches/" + kAwkward, "x");
    // "it's" is the awkward name up to its first space, so a command split at spaces would hit
    // this neighbour.
    const Path bystander = h.tree().file("Caches/it's", "keep");
    platform::PrivilegedRequest request;
    // Pinned before the call, because afterwards the item no longer exists. The action is left at
    // its default, which is the removal.
    request.item = platform::pinnedItem(victim).value();
    EXPECT_TRUE(removal::deleteItemSafely(victim, isTrashGroup, s.env));
    ASSERT_EQ(s.runner->scripts.size(), 1u);
    // Compares the whole argument list, so the routine must have pinned the same item and asked
    // for the same action.
    EXPECT_EQ(s.runner->scripts[0], platform::privilegedCommand(s.env.privilegedHelper, request));
    EXPECT_FALSE(s.files->fileExists(victim));
    EXPECT_TRUE(s.files->fileExists(bystander));
  }
}

TEST(JunkRemoval, APrivilegedRemovalTheUserCancelsEndsFalse) {
  Home h;
  const Path item = h.tree().file("stuck", "x");
  Rig cancelled(h.home(), false, /*scriptExecutes=*/false);
  cancelled.files->refusesRemove = true;
  EXPECT_FALSE(removal::deleteItemSafely(item, true, cancelled.env));
  // The prompt was shown once and is not repeated after the user dismisses it.
  EXPECT_EQ(cancelled.runner->scripts.size(), 1u);
  EXPECT_TRUE(cancelled.files->fileExists(item));
}

// The step that acted tells whether it is done, even when the item's folder is swapped for a link
// right afterwards (to a folder holding an item of the same name): nothing else is tried.
TEST(Removal, AStepsOwnDoneDecidesThoughItsFolderIsSwappedForALinkAfterwards) {
  enum class Step { trash, removal, fallbackMove, helper };
  const struct {
    const char* name;
    bool (*routine)(const platform::ListedItem&, const Environment&);
    Step step;
    int trashCalls;
  } cases[] = {
      {"junk, the Trash",
       [](const platform::ListedItem& i, const Environment& e) { return removal::deleteItemSafely(i, false, e); },
       Step::trash, 1},
      {"junk, removal for good",
       [](const platform::ListedItem& i, const Environment& e) { return removal::deleteItemSafely(i, true, e); },
       Step::removal, 0},
      {"junk, the helper's removal", removal::deleteWithAdminPrivileges, Step::helper, 0},
      {"uninstaller, the Trash", removal::uninstallerMoveToTrash, Step::trash, 1},
      {"uninstaller, the home .Trash", removal::uninstallerMoveToTrash, Step::fallbackMove, 1},
      {"uninstaller, the helper's move", removal::uninstallerMoveToTrash, Step::helper, 1},
      {"duplicates, the Trash", removal::duplicateMoveToTrash, Step::trash, 1},
      {"duplicates, the home .Trash", removal::duplicateMoveToTrash, Step::fallbackMove, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home h;
    // The Trash works just for the cases that are to end there. In the others it refuses, or is
    // not asked at all.
    Rig s(h.home(), c.step == Step::trash);
    // For the uninstaller this closes the second step too, leaving the helper as the one that
    // acts.
    s.files->refusesMove = c.step == Step::helper;
    const Path item = h.tree().file("Library/Caches/app/data.bin", "x");
    const Path decoy = h.tree().file("decoy/data.bin", "decoy");
    // Moves the real folder aside and puts a link to the decoy's folder in its place. The old path
    // then resolves to decoy/data.bin, so a routine that looked again by path would believe its
    // item was still there.
    const auto swap = [&] {
      std::filesystem::rename(item.parent_path(), h.tree().path("Library/Caches/app.old"));
      std::filesystem::create_directory_symlink(decoy.parent_path(), item.parent_path());
    };
    // The same hook goes to all three, but it fires in the one whose step succeeded. A second
    // firing would mean a further step had acted.
    s.trash->afterwards = swap;
    s.files->afterwards = swap;
    s.runner->afterwards = swap;
    EXPECT_TRUE(c.routine(item, s.env));
    EXPECT_EQ(s.trash->calls, c.trashCalls);
    EXPECT_EQ(s.runner->scripts.size(), c.step == Step::helper ? 1u : 0u);
    // Looks in the renamed folder, where the item would still be if the step had reported success
    // without acting.
    EXPECT_FALSE(std::filesystem::exists(h.tree().path("Library/Caches/app.old/data.bin")));
    // Five bytes is the length of "decoy": the file behind the link is neither removed nor
    // altered.
    EXPECT_EQ(s.files->attributesOfItem(decoy)->size, 5);
  }
}

TEST(MoveToTrash, SystemTrashFirst) {
  for (auto routine : {removal::uninstallerMoveToTrash, removal::duplicateMoveToTrash}) {
    Home h;
    Rig s(h.home(), true);
    const Path item = h.tree().file("Applications/Tool.app/Contents/x", "x");
    // The package folder is handed over, not the file in it, and must arrive with its contents in
    // one piece.
    EXPECT_TRUE(routine(h.tree().path("Applications/Tool.app"), s.env));
    EXPECT_TRUE(s.files->fileExists(h.systemTrash() / "Tool.app/Contents/x"));
    EXPECT_FALSE(s.files->fileExists(item));
    EXPECT_FALSE(s.files->fileExists(h.homeTrash()));
  }
}

TEST(MoveToTrash, FailedTrashMovesIntoHomeTrashUnderAFreeName) {
  for (auto routine : {removal::uninstallerMoveToTrash, removal::duplicateMoveToTrash}) {
    Home h;
    Rig s(h.home(), false);
    const Path first = h.tree().file("a/report.pdf", "first");
    EXPECT_TRUE(routine(first, s.env));  // .Trash is made on the way
    // With report.pdf already moved in and "report (1).pdf" occupied here, the next free name for
    // the second file is "report (2).pdf".
    h.tree().file(".Trash/report (1).pdf", "occupied");
    EXPECT_TRUE(routine(h.tree().file("b/report.pdf", "second"), s.env));
    h.tree().folder("c/Notes");
    EXPECT_TRUE(routine(h.tree().folder("c/Notes"), s.env));
    h.tree().folder(".Trash/Notes");
    // The name Notes is taken by the folder moved just before, so this one becomes "Notes (1)".
    EXPECT_TRUE(routine(h.tree().folder("d/Notes"), s.env));
    auto listing = s.files->contentsOfDirectory(h.homeTrash(), false);
    ASSERT_TRUE(listing);
    std::vector<std::string> names;
    for (const auto& e : *listing) names.push_back(e.name);
    // The list is in byte order, where a space sorts before a dot, so "report (1).pdf" comes ahead
    // of "report.pdf".
    EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Notes (1)", "report (1).pdf", "report (2).pdf",
                                               "report.pdf"}));
    // Six bytes is the length of "second", so the counted name holds the later file and the
    // earlier one was not replaced.
    EXPECT_EQ(platform::PosixFileManager().attributesOfItem(h.homeTrash() / "report (2).pdf")->size, 6);
    EXPECT_TRUE(s.runner->scripts.empty());
  }
}

TEST(MoveToTrash, TheUninstallersLastResortIsTheHelpersMoveTheDuplicatesHasNone) {
  Home h;
  Rig s(h.home(), false);
  s.files->refusesMove = true;
  const Path victim = h.tree().file("src/" + kAwkward, "payload");
  const Path bystander = h.tree().file("src/it's", "keep");
  h.tree().file(".Trash/" + kAwkward, "occupied");
  ::chmod(h.homeTrash().c_str(), 0700);
  // Trash and move both refuse, and the duplicates routine stops there. The item is left in place,
  // so the uninstaller can be tried on it next.
  EXPECT_FALSE(removal::duplicateMoveToTrash(victim, s.env));
  EXPECT_TRUE(s.runner->scripts.empty());

  platform::PrivilegedRequest request;
  // The helper is asked for a move and not for the default removal, so the item can still be
  // recovered.
  request.action = platform::PrivilegedRequest::Action::moveToHomeTrash;
  request.item = platform::pinnedItem(victim).value();
  EXPECT_TRUE(removal::uninstallerMoveToTrash(victim, s.env));
  ASSERT_EQ(s.runner->scripts.size(), 1u);
  EXPECT_EQ(s.runner->scripts[0], platform::privilegedCommand(s.env.privilegedHelper, request));
  // The name has no dot, so the counter goes to the end. The plain name is taken by the occupied
  // file made earlier.
  const Path destination = h.homeTrash() / (kAwkward + " (1)");
  EXPECT_FALSE(s.files->fileExists(victim));
  // Seven bytes is "payload", the moved file, and eight on the next line is "occupied", the one
  // that was there before.
  EXPECT_EQ(s.files->attributesOfItem(destination)->size, 7);
  EXPECT_EQ(s.files->attributesOfItem(h.homeTrash() / kAwkward)->size, 8);
  EXPECT_TRUE(s.files->fileExists(bystander));
  struct stat st;
  ASSERT_EQ(::lstat(destination.c_str(), &st), 0);
  // An item moved with privileges must still belong to the user, who could otherwise not manage it
  // in the Trash.
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST(MoveToTrash, ScriptThatLeavesTheItemEndsFalse) {
  Home h;
  Rig s(h.home(), false, /*scriptExecutes=*/false);
  s.files->refusesMove = true;
  const Path item = h.tree().file("kept", "x");
  EXPECT_FALSE(removal::uninstallerMoveToTrash(item, s.env));
  // The helper was asked and did nothing, so the result has to be false, not true for merely
  // having asked.
  EXPECT_EQ(s.runner->scripts.size(), 1u);
  EXPECT_TRUE(s.files->fileExists(item));
}

TEST(MoveToTrash, ImmutableFlagIsClearedByMoveSchemesOnly) {
  Home h;
  const Path item = h.tree().file("locked", "x");
  const int fd = ::open(item.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // Reads the flags first and adds one bit, so the file's other flags are written back unchanged.
  // The comma expression sets the bit between the two calls and runs only if the first succeeded.
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  ::close(fd);
  // Setting this flag needs a privilege that ordinary users lack, and support from the file
  // system, so the test is skipped where either is absent.
  if (!set) GTEST_SKIP() << "immutable flag not settable here (needs root and a supporting file system)";
  // Declared after the home, so it is destroyed first: the flag is cleared before the home is
  // emptied, even when an expectation has failed.
  struct Unlock {
    Path path;
    ~Unlock() { platform::PosixFileManager().clearFileFlags(path); }
  } unlock{item};

  // The Trash is a working one, but an immutable file can be neither renamed nor deleted. With the
  // prompt dismissed, the junk routine runs out of steps.
  Rig junk(h.home(), true, /*scriptExecutes=*/false);
  EXPECT_FALSE(removal::deleteItemSafely(item, false, junk.env));
  EXPECT_TRUE(junk.files->fileExists(item));

  Rig s(h.home(), true);
  // The same file with the same kind of Trash now succeeds, which shows that the uninstaller
  // clears the flag before it moves.
  EXPECT_TRUE(removal::uninstallerMoveToTrash(item, s.env));
  EXPECT_FALSE(s.files->fileExists(item));
  EXPECT_TRUE(s.files->fileExists(h.systemTrash() / "locked"));
}

TEST(HomeFallbackMove, NamesFollowTheCountedPatternAndNothingIsReplaced) {
  Home h;
  platform::PosixFileManager fm;
  // The counter goes before the last extension only, so "archive.tar.gz" becomes "archive.tar
  // (1).gz". A folder such as "Mail.app" is named by the same rule.
  struct Case {
    std::string item;
    std::vector<std::string> occupied;
    std::string expected;
  } cases[] = {
      {"report.pdf", {}, "report.pdf"},
      {"report.pdf", {"report.pdf"}, "report (1).pdf"},
      {"report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"Notes", {"Notes"}, "Notes (1)"},
      {"Mail.app", {"Mail.app"}, "Mail (1).app"},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, as its moved file would occupy names that this case
    // expects to be free.
    std::filesystem::remove_all(h.homeTrash());
    // Makes the .Trash folder when it is missing and returns it open. The moves below go into this
    // held folder and not into a path looked up again.
    const platform::HeldFolder trash = platform::openHomeFallbackTrash(h.home(), ::geteuid());
    ASSERT_TRUE(trash.isOpen());
    for (const auto& name : c.occupied) h.tree().file(".Trash/" + name, "occupied");
    const Path item = h.tree().file("src/" + c.item, "moved");
    std::string placed;
    EXPECT_EQ(fm.moveItem(item, trash, &placed), platform::ActResult::done) << c.item;
    EXPECT_EQ(placed, c.expected) << c.item;
    // Eight bytes is the length of "occupied": a move that replaced a file would leave the five of
    // "moved".
    for (const auto& name : c.occupied) EXPECT_EQ(fm.attributesOfItem(h.homeTrash() / name)->size, 8) << c.item;
  }
  // A dangling link takes its name too.
  const platform::HeldFolder trash = platform::openHomeFallbackTrash(h.home(), ::geteuid());
  h.tree().symlink("/nonexistent", ".Trash/dangling");
  std::string placed;
  EXPECT_EQ(fm.moveItem(h.tree().file("src/dangling", "x"), trash, &placed), platform::ActResult::done);
  // The link points nowhere, so a test for existence that follows links would call the name free.
  // The name counts as taken nonetheless.
  EXPECT_EQ(placed, "dangling (1)");
}

TEST(Removal, DotSegmentsTheHomeFolderAndTheRootAreRefusedUntouched) {
  Home h;
  h.tree().file("sub/inner/keep.txt", "k");
  h.tree().file("top.txt", "t");
  h.tree().symlink(h.tree().path("sub/inner").native(), "link");
  // Paths that end in a dot segment, or name the home or the root. "link/.." is included because
  // the system resolves it from the link's target, so it is a different folder from the one its
  // text suggests.
  const std::vector<Path> refused = {h.tree().path("sub/."), h.tree().path("sub/.."), h.tree().path("sub/inner/.."),
                                     h.tree().path("link/.."), h.tree().path("sub/../"), h.home(),
                                     Path(h.home().native() + "/"), Path("/")};
  for (const auto& [name, routine] : allRoutines()) {
    for (const Path& path : refused) {
      // The Trash would take anything it is given, so the zero calls below prove that the refusal
      // comes before the first step.
      Rig s(h.home(), true, /*scriptExecutes=*/false);
      EXPECT_FALSE(routine(path, s.env)) << name << " " << path;
      EXPECT_EQ(s.trash->calls, 0) << name << " " << path;
      EXPECT_TRUE(s.runner->scripts.empty()) << name << " " << path;
    }
  }
  platform::PosixFileManager fm;
  // The file manager refuses by itself as well, so the rule holds for callers that do not come
  // through the routines.
  EXPECT_EQ(fm.removeItem(h.tree().path("sub/.")), platform::ActResult::refused);
  EXPECT_EQ(fm.removeItem(h.home()), platform::ActResult::refused);
  const platform::HeldFolder into = platform::openFolderFrom(h.home(), h.tree().folder("moved"), false, std::nullopt);
  EXPECT_EQ(fm.moveItem(h.tree().path("sub/inner/.."), into), platform::ActResult::refused);
  EXPECT_TRUE(fm.fileExists(h.tree().path("sub/inner/keep.txt")));
  EXPECT_TRUE(fm.fileExists(h.tree().path("top.txt")));
  EXPECT_TRUE(std::filesystem::is_empty(h.tree().path("moved")));
}

TEST(Removal, APathThroughALinkRemovesWhatTheSystemFindsThere) {
  // "link/../x" is x beside the link's target, not x beside the link.
  Home h;
  h.tree().file("far/away/x", "far");
  h.tree().folder("far/away/target");
  h.tree().file("x", "near");
  h.tree().symlink(h.tree().path("far/away/target").native(), "link");
  for (const auto& [name, routine] : allRoutines()) {
    if (name == std::string("junk privileged")) continue;
    // Made anew for each routine, as the one before has taken it away.
    h.tree().file("far/away/x", "far");
    Rig s(h.home(), true);
    // Shortening the path as text would turn "link/../x" into "x" and take the near file, which
    // the last check of the loop guards.
    EXPECT_TRUE(routine(h.tree().path("link/../x"), s.env)) << name;
    EXPECT_FALSE(s.files->fileExists(h.tree().path("far/away/x"))) << name;
    EXPECT_TRUE(s.files->fileExists(h.tree().path("x"))) << name;
  }
}

TEST(JunkRemoval, ANameTooLongForTheTrashBookkeepingGoesToTheTrashNotForGood) {
  Home h;
  Rig s(h.home(), true);
  // 254 bytes fit the usual limit of 255 for a name, but the Trash's record adds ".trashinfo", ten
  // more, and would not fit.
  const std::string name = std::string(250, 'n') + ".log";
  const Path item = h.tree().file("Library/Logs/" + name, "log");
  EXPECT_TRUE(removal::deleteItemSafely(item, false, s.env));
  auto trashed = s.files->contentsOfDirectory(h.systemTrash(), false);
  ASSERT_TRUE(trashed);
  // The entry is found by listing the folder, not by name, since the name it gets in the Trash may
  // differ. The three bytes checked next are "log".
  ASSERT_EQ(trashed->size(), 1u);
  EXPECT_EQ(platform::PosixFileManager().attributesOfItem(trashed->front().path)->size, 3);
}

namespace {

// Another removal of the same item wins the race: it takes the item away just before this file
// manager's own removal runs.
class OvertakenFileManager : public platform::PosixFileManager {
 public:
  platform::ActResult removeItem(const platform::ListedItem& item) const override {
    std::error_code ec;
    // Ignores errors, as the item may already be gone. The real removal then starts on a missing
    // item, which is the moment a race would produce.
    std::filesystem::remove_all(item.path, ec);
    return PosixFileManager::removeItem(item);
  }
};

}  // namespace

TEST(Removal, TwoRemovalsOfOneItemAtOnceAskForNoPrivileges) {
  // The losing removal finds the item gone: that is success, never a privileged rm -rf.
  {
    Home h;
    Rig s(h.home(), false, /*scriptExecutes=*/false);
    // Replaces the manager in the environment only. The Trash still refuses, so both flags lead to
    // the overtaken removal.
    s.env.fileManager = std::make_shared<OvertakenFileManager>();
    for (bool isTrashGroup : {true, false}) {
      const Path item = h.tree().file("Library/Caches/app/blob", "x").parent_path();
      // If the missing item were taken for a failure, the routine would go on to the helper. There
      // the prompt is dismissed, so the result would be false.
      EXPECT_TRUE(removal::deleteItemSafely(item, isTrashGroup, s.env)) << isTrashGroup;
      EXPECT_TRUE(s.runner->scripts.empty()) << isTrashGroup;
    }
  }
  // Two threads removing one large folder.
  for (int round = 0; round < 5; ++round) {
    Home h;
    Rig s(h.home(), false, /*scriptExecutes=*/false);
    // 400 files spread over 20 folders give the two threads time to overlap, each meeting entries
    // that the other has just deleted.
    for (int i = 0; i < 400; ++i)
      h.tree().file("Library/Caches/big/d" + std::to_string(i % 20) + "/f" + std::to_string(i));
    const Path item = h.tree().path("Library/Caches/big");
    bool results[2] = {false, false};
    // The threads write to separate elements, and the results are read after the join, so the
    // plain bools need no lock.
    std::thread other([&] { results[1] = removal::deleteItemSafely(item, true, s.env); });
    results[0] = removal::deleteItemSafely(item, true, s.env);
    other.join();
    EXPECT_TRUE(results[0] && results[1]) << round;
    EXPECT_TRUE(s.runner->scripts.empty()) << round;
    EXPECT_FALSE(s.files->attributesOfItem(item)) << round;
  }
}

TEST(Removal, PrivilegedStepsTakeTheTrailPinnedBeforeTheyAsk) {
  Home h;
  h.tree().file("real/folder/victim", "x");
  // The path leads through a link, which could be pointed elsewhere while the user is still
  // looking at the prompt.
  const Path linked = h.tree().symlink(h.tree().path("real/folder").native(), "link") / "victim";
  Rig junk(h.home(), false, /*scriptExecutes=*/false);
  junk.files->refusesRemove = true;
  platform::PrivilegedRequest request;
  request.item = platform::pinnedItem(linked).value();
  // The pin holds one folder and, as the next line checks, the item itself, so the helper can tell
  // whether it still meets the same ones.
  EXPECT_EQ(request.item.trail.folders.size(), 1u);
  EXPECT_TRUE(request.item.trail.item);
  // False because the prompt is dismissed. The item stays, which the second half of the test
  // relies on.
  EXPECT_FALSE(removal::deleteItemSafely(linked, false, junk.env));
  ASSERT_EQ(junk.runner->scripts.size(), 1u);
  EXPECT_EQ(junk.runner->scripts[0], platform::privilegedCommand(junk.env.privilegedHelper, request));

  // An item found gone by the plain steps is not handed to them.
  Rig gone(h.home(), false, /*scriptExecutes=*/false);
  gone.env.fileManager = std::make_shared<OvertakenFileManager>();
  EXPECT_TRUE(removal::deleteItemSafely(linked, true, gone.env));
  EXPECT_TRUE(gone.runner->scripts.empty());
}

// A Trash entry with another file system mounted inside it: the removal for good is refused with
// nothing touched, the privileged removal is not asked for; the entry counts as not removed.
TEST(JunkRemoval, NoRemovalCrossesIntoAFileSystemMountedInside) {
  // Two kinds of mount are tried because a bind mount from the same file system has the same
  // device number as its surroundings. A removal that compared device numbers alone would walk
  // straight into it.
  for (bool bind : {false, true}) {
    Home h;
    Rig s(h.home(), false);
    const Path entry = h.tree().folder(".local/share/Trash/files/mounted");
    h.tree().file(".local/share/Trash/files/mounted/own.txt", "x");
    const Path mountPoint = h.tree().folder(".local/share/Trash/files/mounted/inside");
    h.tree().file("victim/kept.txt", "keep");
    // Declared after the home and so ended before it: the mount is gone when the home's destructor
    // deletes the tree.
    std::optional<ScopedTmpfs> tmpfs;
    std::optional<testing_support::ScopedBindMount> bound;
    if (bind) {
      bound.emplace(h.tree().path("victim"), mountPoint);
      if (!bound->mounted()) GTEST_SKIP() << "no bind mount can be made here (needs root)";
    } else {
      tmpfs.emplace(mountPoint, "1m");
      if (!tmpfs->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
      // Written after mounting, so that it lies on the mounted file system. A file made earlier
      // would be hidden beneath the mount.
      h.tree().file(".local/share/Trash/files/mounted/inside/kept.txt", "keep");
    }
    const Path kept = mountPoint / "kept.txt";
    EXPECT_FALSE(removal::deleteItemSafely(entry, true, s.env)) << bind;
    EXPECT_TRUE(std::filesystem::exists(kept)) << bind;
    // Even the entry's own file remains, so the mount must have been noticed before the first
    // deletion.
    EXPECT_TRUE(std::filesystem::exists(h.tree().path(".local/share/Trash/files/mounted/own.txt"))) << bind;
    EXPECT_TRUE(s.runner->scripts.empty()) << bind;
  }
}

// A program that makes its folder again at once (as running programs do with their caches): the
// listed folder is in the Trash, so the step is done.
TEST(Removal, AnItemMadeAgainRightAfterItsMoveCountsAsMoved) {
  class RecreatingTrash : public platform::Trash {
   public:
    bool trashItem(const platform::ListedItem& item) override {
      const bool moved = real.trashItem(item);
      // Puts an empty folder at the old path before the routine regains control. A routine that
      // judged success by the path being free would take the move for a failure.
      std::filesystem::create_directory(item.path);
      return moved;
    }
    platform::FreedesktopTrash real;
  };
  for (const auto& [name, routine] : allRoutines()) {
    // Leaves out the two routines that do not use the Trash and so would not meet the folder made
    // again.
    if (name == std::string("junk trash group") || name == std::string("junk privileged")) continue;
    Home h;
    Rig s(h.home(), true);
    s.env.trash = std::make_shared<RecreatingTrash>();
    const Path item = h.tree().file("Library/Caches/app/blob", "x").parent_path();
    EXPECT_TRUE(routine(item, s.env)) << name;
    // The content went with the old folder, while the empty one at the old path is a different
    // folder and must not be removed.
    EXPECT_TRUE(std::filesystem::exists(h.systemTrash() / "app/blob")) << name;
    EXPECT_TRUE(std::filesystem::is_empty(item)) << name;  // the program's new folder stays
  }
}

// Two same-named items moved at once while the system Trash cannot take them: each lands in the
// home folder's .Trash under a name of its own.
TEST(MoveToTrash, SameNamedFallbackMovesAtOnceLoseNothing) {
  Home h;
  Rig s(h.home(), false, /*scriptExecutes=*/false);
  // Each side moves 200 files, all called same.jpg, so nearly every move has to find a free
  // counted name while the other side does the same.
  constexpr int kRounds = 200;
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < kRounds; ++i) {
      h.tree().file("src" + std::to_string(side) + "/" + std::to_string(i) + "/same.jpg",
                    QByteArray::number(side * kRounds + i));
    }
  }
  auto mover = [&](int side, bool (*routine)(const platform::ListedItem&, const Environment&)) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_TRUE(routine(h.tree().path("src" + std::to_string(side) + "/" + std::to_string(i) + "/same.jpg"), s.env));
    }
  };
  // The two routines share the fallback, so running one on each side also shows that they do not
  // overwrite each other's files.
  std::thread other(mover, 1, removal::uninstallerMoveToTrash);
  mover(0, removal::duplicateMoveToTrash);
  other.join();
  // 400 entries for 400 moves. If two moves had picked the same name, one file would have replaced
  // the other and the count would be lower.
  EXPECT_EQ(entriesBelow(h.homeTrash()).size(), 2u * kRounds);
  EXPECT_TRUE(s.runner->scripts.empty());
}

TEST(MoveToTrash, AMoveOntoAFullFileSystemLeavesNoPartialCopyAndTheOriginalWhole) {
  Home h;
  const Path small = h.tree().folder("small");
  ScopedTmpfs tmpfs(small, "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  // A file and a folder, each larger than the file system that would take them.
  const Path file = h.tree().fileOfSize("src/big.bin", 3 * 1024 * 1024, 'f');
  // Each of the two files fits into 1 MiB alone, but together they need 1200 KiB. The copy
  // therefore gets partly done before it fails and leaves something to clean up.
  h.tree().fileOfSize("src/tree/a", 600 * 1024, 'a');
  h.tree().fileOfSize("src/tree/sub/b", 600 * 1024, 'b');
  const Path tree = h.tree().path("src/tree");
  const std::vector<std::string> before = entriesBelow(h.tree().path("src"));

  platform::PosixFileManager fm;
  const platform::HeldFolder into = platform::openFolderFrom(h.home(), small, false, std::nullopt);
  ASSERT_TRUE(into.isOpen());
  // Source and target are on different file systems, so a plain rename is impossible and the data
  // has to be copied, which runs out of space.
  EXPECT_EQ(fm.moveItem(file, into), platform::ActResult::failed);
  EXPECT_EQ(fm.moveItem(tree, into), platform::ActResult::failed);
  EXPECT_TRUE(entriesBelow(small).empty());
  // The originals may go only after a complete copy, so a failed move has to leave the source
  // listing as it was.
  EXPECT_EQ(entriesBelow(h.tree().path("src")), before);

  // The schemes with their last resorts, the home (and so its .Trash) on the small file system.
  struct Case {
    const char* name;
    bool (*routine)(const platform::ListedItem&, const Environment&);
  } cases[] = {{"uninstaller", removal::uninstallerMoveToTrash}, {"duplicates", removal::duplicateMoveToTrash}};
  for (const Case& c : cases) {
    for (const Path& item : {file, tree}) {
      // The small file system serves as the home here, which puts both the fallback .Trash and the
      // helper's target on it.
      Rig s(small, false);  // the scripts run, with the user's rights
      EXPECT_FALSE(c.routine(item, s.env)) << c.name << " " << item;
      // Covers the uninstaller's last step too: a helper that fails must not leave part of a copy
      // behind.
      EXPECT_EQ(entriesBelow(small / ".Trash"), std::vector<std::string>{}) << c.name << " " << item;
      EXPECT_EQ(entriesBelow(h.tree().path("src")), before) << c.name << " " << item;
    }
  }
}

TEST(MoveToTrash, AcrossVolumesOnlyThePrivilegedLastResortCopiesAndItLeavesNoStagingBehind) {
  Home h;
  const Path roomy = h.tree().folder("roomy");
  ScopedTmpfs tmpfs(roomy, "16m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  h.tree().fileOfSize("src/tree/a", 600 * 1024, 'a');
  h.tree().fileOfSize("src/tree/sub/b", 600 * 1024, 'b');
  const Path tree = h.tree().path("src/tree");
  const std::vector<std::string> before = entriesBelow(tree);

  // The home is the mounted file system while the item lies outside it, so reaching .Trash means
  // crossing volumes. 16 MiB is ample for the 1200 KiB tree, so space is not what decides here.
  Rig duplicates(roomy, false);
  duplicates.files->refusesMove = true;
  EXPECT_FALSE(removal::duplicateMoveToTrash(tree, duplicates.env));
  EXPECT_TRUE(duplicates.runner->scripts.empty());  // a copy by mv could be left half-done
  EXPECT_EQ(entriesBelow(tree), before);

  Rig uninstaller(roomy, false);
  uninstaller.files->refusesMove = true;
  EXPECT_TRUE(removal::uninstallerMoveToTrash(tree, uninstaller.env));
  EXPECT_EQ(uninstaller.runner->scripts.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(tree));
  // The listings are relative to the folder given, so equality means the whole tree arrived with
  // the same structure.
  EXPECT_EQ(entriesBelow(roomy / ".Trash/tree"), before);
  auto trashed = uninstaller.files->contentsOfDirectory(roomy / ".Trash", false);
  ASSERT_TRUE(trashed);
  // Counts entries at the top of .Trash: the tree itself and nothing else.
  EXPECT_EQ(trashed->size(), 1u);  // no staging copy left
}

// The junk scheme tells whether an item went by removal for good rather than into the Trash.
TEST(JunkRemoval, TellsWhetherTheItemWasRemovedForGood) {
  // The last two columns separate the outcomes: an item that was missing also ends in success, but
  // it does not count as removed for good.
  const struct {
    const char* what;
    bool trashWorks;
    bool isTrashGroup;
    bool present;
    bool removedForGood;
  } cases[] = {
      {"the Trash takes it", true, false, true, false},
      {"the Trash refuses it", false, false, true, true},
      {"a Trash-group item", true, true, true, true},
      {"nothing there", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home h;
    Rig s(h.home(), c.trashWorks);
    const Path item = c.present ? h.tree().file("Library/Caches/c.bin", "x") : h.tree().path("Library/Caches/none");
    // Starts as the opposite of the expected answer, so a routine that left the output unset would
    // fail the check.
    bool removedForGood = !c.removedForGood;
    EXPECT_TRUE(removal::deleteItemSafely(item, c.isTrashGroup, s.env, &removedForGood));
    EXPECT_EQ(removedForGood, c.removedForGood);
    EXPECT_FALSE(s.files->fileExists(item));
  }
}
