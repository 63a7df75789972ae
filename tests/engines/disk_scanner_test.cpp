/*
 * Checks the disk scanner on small trees with known sizes, against du, and against an independent
 * walk of the system's own files. Some cases drive a DiskScanner and spin the event loop until it
 * is idle; others call the walk functions directly, to choose the pool, the hand-off of subfolders
 * and the file manager themselves. Shared rules run through the expectations: hidden entries and
 * links are left out, a folder weighs what lies below it and nothing for itself, and a file with
 * several names weighs once. A file manager that can refuse or hold a folder makes failures,
 * cancelling and overlapping runs repeatable.
 */
#include "engines/disk_scanner.h"

#include "engines/disk_scanner_walk.h"
#include "platform/file_manager.h"
#include "platform/formatters.h"
#include "gate.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <climits>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using platform::Path;
using testing_support::FixtureTree;
using testing_support::waitUntil;

namespace {

// Refuses chosen folders and can hold one folder's readability test until released, so a run can
// be caught while it is under way.
class GatedFileManager : public platform::PosixFileManager {
 public:
  // Read by the scan's threads without a lock, as is `gated`, so both have to be set before the
  // scan starts.
  std::set<Path> refused;
  Path gated;

  bool isDirectoryListable(const Path& path) const override {
    // A refused folder returns before the gate. The gated path waits there and is then tested as
    // usual, so a release lets the scan go on with the real answer.
    if (refused.contains(path)) return false;
    if (path == gated) gate_.pass();
    return PosixFileManager::isDirectoryListable(path);
  }
  bool reached() const { return gate_.reached(); }
  void release() { gate_.open(); }

 private:
  mutable testing_support::Gate gate_{testing_support::Gate::Closed};
};

Environment environmentWith(const std::shared_ptr<platform::FileManager>& files) {
  // The home is just the temporary folder; what matters to the scanner tests is the file manager
  // put in below.
  Environment env = Environment::withHome(std::filesystem::temp_directory_path());
  env.fileManager = files;
  return env;
}

FileItemPtr scanAndWait(DiskScanner& scanner, const Path& path, int maxDepth = 4) {
  scanner.scan(path, maxDepth);
  // scan() either sets isScanning or has already failed when it returns, so the wait cannot end
  // too early. It is an EXPECT because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(waitUntil([&] { return !scanner.isScanning(); }, std::chrono::seconds(60)));
  return scanner.rootItem();
}

FileItemPtr child(const FileItemPtr& folder, const std::string& name) {
  // A missing folder or one without a children list gives null, so calls can be nested, as in
  // child(child(root, "l1"), "l2"), and a gap anywhere comes out as null at the end.
  if (!folder || !folder->children()) return nullptr;
  for (const FileItemPtr& c : *folder->children()) {
    if (c->name() == name) return c;
  }
  return nullptr;
}

std::vector<std::string> names(const FileItemPtr& folder) {
  std::vector<std::string> out;
  // Needs a folder that has a children list; a collapsed folder or a bundle has none to
  // dereference.
  for (const FileItemPtr& c : *folder->children()) out.push_back(c->name());
  return out;
}

// The folder's entries in the order the file system lists them.
std::vector<std::string> listingOrder(const Path& folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  while (struct dirent* e = ::readdir(d)) {
    // The dot test drops "." and ".." together with the hidden entries, which the scanner leaves
    // out too. The order is read anew on each call, so comparisons rest on the folder staying
    // unchanged after the scan.
    if (e->d_name[0] != '.') out.push_back(e->d_name);
  }
  ::closedir(d);
  return out;
}

void expectSameTree(const FileItem& a, const FileItem& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.url(), b.url());
  EXPECT_EQ(a.isDirectory(), b.isDirectory());
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(a.fileCount(), b.fileCount());
  EXPECT_EQ(a.category(), b.category());
  // These two ASSERTs guard the code below: without them the loop could dereference a missing list
  // or run past the end of the shorter one.
  ASSERT_EQ(a.children().has_value(), b.children().has_value());
  if (!a.children()) return;
  ASSERT_EQ(a.children()->size(), b.children()->size());
  for (size_t i = 0; i < a.children()->size(); ++i) {
    const FileItem& ca = *(*a.children())[i];
    const FileItem& cb = *(*b.children())[i];
    // The parent is checked within the first tree only, by address: the two trees are separate
    // objects and cannot share parents.
    EXPECT_EQ(ca.parent().get(), &a);
    expectSameTree(ca, cb, where + "/" + ca.name());
  }
}

class NullSink : public disk_scan::ProgressSink {
 public:
  void record(int64_t items, int64_t bytes, const Path&, std::string_view) override {
    count += items;
    total += bytes;
  }
  // Atomic because the walk may report from several pool threads at once.
  std::atomic<int64_t> count{0};
  std::atomic<int64_t> total{0};
};

// Names of one file inside and outside one folder and several in one folder, names inside a
// collapsed folder and a bundle, and a name whose file has its other name outside the target.
struct HardLinkFixture {
  FixtureTree tree;
  Path target;
  HardLinkFixture() {
    // x1 has three names spread over two folders and y1 two names in one folder, so both ways of
    // meeting a name again are covered.
    tree.fileOfSize("t/a/x1", 1000);
    link("t/a/x1", "t/a/x2");
    link("t/a/x1", "t/b/x3");
    tree.fileOfSize("t/b/y1", 300);
    link("t/b/y1", "t/b/y2");
    // Three separate empty files: they weigh 0 like a repeated name, and they tie with it when the
    // folder is sorted.
    for (const char* name : {"t/b/e1", "t/b/e2", "t/b/e3"}) tree.fileOfSize(name, 0);
    tree.fileOfSize("t/z", 50);
    // At the default depth of 4, the folders c, d, e and f are listed and g is collapsed, so z1
    // and z2 are both met inside a collapsed walk while t/z is met in the listed part.
    link("t/z", "t/c/d/e/f/g/z1");
    link("t/z", "t/c/d/e/f/g/h/z2");
    tree.fileOfSize("t/W.app/Contents/w", 70);
    link("t/W.app/Contents/w", "t/w");
    tree.fileOfSize("t/plain", 10);
    tree.fileOfSize("outside/o", 5);
    // The file has two names, but the walk meets one of them. Its 5 bytes have to count at t/o, so
    // the link count alone cannot decide what to leave out.
    link("outside/o", "t/o");
    target = tree.path("t");
  }
  void link(const std::string& from, const std::string& to) {
    tree.folder(Path(to).parent_path().native());
    ASSERT_EQ(::link(tree.path(from).c_str(), tree.path(to).c_str()), 0) << to;
  }
};

// What a du-style walk gives every name below `folder`: the names in listing order, depth first,
// a file's size at the first of its names met and 0 at the others, a folder what lies below it.
// Hidden entries and links aside, as the scanner has them.
int64_t firstNameWeights(const Path& folder, std::map<Path, int64_t>* weights,
                         std::set<std::pair<dev_t, ino_t>>* seen) {
  int64_t total = 0;
  for (const std::string& name : listingOrder(folder)) {
    const Path path = folder / name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    int64_t weight = 0;
    if (S_ISDIR(st.st_mode)) {
      // A folder is walked to its end before the next entry, so the first name met is the first in
      // depth-first listing order.
      weight = firstNameWeights(path, weights, seen);
    } else if (seen->insert({st.st_dev, st.st_ino}).second) {
      weight = st.st_size;
    }
    (*weights)[path] = weight;
    total += weight;
  }
  // The weight of `folder` itself is returned but not stored; the caller adds it to the map.
  return total;
}

// Every node weighs what `expected` gives its path, and every children list is in listing order
// sorted by those weights, larger first.
void expectWeights(const FileItemPtr& node, const std::function<int64_t(const Path&)>& expected) {
  EXPECT_EQ(node->size(), expected(node->url())) << node->url();
  if (!node->children()) return;
  // Every entry that is not hidden is expected as a child, so this suits trees without symbolic
  // links, which the scanner would leave out.
  std::vector<std::string> order = listingOrder(node->url());
  // A stable sort keeps equal weights in listing order, which is the scanner's own rule for ties.
  // With std::sort the expected order of the three empty files would be open.
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    return expected(node->url() / a) > expected(node->url() / b);
  });
  EXPECT_EQ(names(node), order) << node->url();
  for (const FileItemPtr& c : *node->children()) expectWeights(c, expected);
}

// The tree of the depth-rule cases, below one target.
struct DepthFixture {
  FixtureTree tree;
  DepthFixture() {
    // The sizes of the hidden files stand out, so a total that is too high by 5000 or by 1000
    // points to .cache or .hid having been entered.
    tree.fileOfSize("a.txt", 100);
    tree.fileOfSize("report.PDF", 40);
    tree.fileOfSize(".hidden", 50);
    tree.fileOfSize(".cache/big.bin", 5000);
    tree.symlink("a.txt", "link-to-file");
    tree.folder("l1");
    tree.symlink("l1", "link-to-folder");
    tree.fileOfSize("Foo.app/Contents/MacOS/tool", 300);
    tree.fileOfSize("Foo.app/Contents/.secret", 7);
    tree.symlink("Contents/MacOS/tool", "Foo.app/alias");
    tree.fileOfSize("Baz.APP/inner.bin", 10);
    tree.fileOfSize("l1/l2/l3/l4/f4.bin", 1);
    tree.fileOfSize("l1/l2/l3/l4/l5/f5.bin", 10);
    tree.fileOfSize("l1/l2/l3/l4/l5/.h5", 5);
    tree.fileOfSize("l1/l2/l3/l4/l5/deep/f6.bin", 20);
    tree.fileOfSize("l1/l2/l3/l4/l5/.hid/f7.bin", 1000);
    tree.symlink("../../../../../a.txt", "l1/l2/l3/l4/l5/deep/link");
    tree.folder("l1/l2/l3/l4/empty5");
    tree.folder("empty");
  }
};

}  // namespace

TEST(DiskScannerTree, DepthRuleBundlesHiddenEntriesAndLinks) {
  DepthFixture fx;
  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, fx.tree.root());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), platform::lastComponent(fx.tree.root()));
  EXPECT_EQ(root->url(), fx.tree.root());
  EXPECT_FALSE(root->parent());

  // Sorted by name because this check is about which entries appear, not about their order.
  std::vector<std::string> top = names(root);
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"Baz.APP", "Foo.app", "a.txt", "empty", "l1", "report.PDF"}));

  const FileItemPtr app = child(root, "Foo.app");
  // A bundle is a single leaf: not a directory, no children list, one file. Its 300 bytes are
  // those of the tool; the hidden 7-byte file and the alias add nothing.
  EXPECT_FALSE(app->isDirectory());
  EXPECT_EQ(app->category(), FileCategory::application);
  EXPECT_EQ(app->size(), 300);
  EXPECT_EQ(app->fileCount(), 1);
  EXPECT_FALSE(app->children());
  EXPECT_EQ(app->url(), fx.tree.path("Foo.app"));

  const FileItemPtr baz = child(root, "Baz.APP");
  // The bundle suffix is matched with its case here, so Baz.APP is an ordinary folder with its
  // contents listed.
  EXPECT_TRUE(baz->isDirectory());
  ASSERT_TRUE(baz->children());
  EXPECT_EQ(baz->size(), 10);

  EXPECT_EQ(child(root, "report.PDF")->category(), FileCategory::document);
  EXPECT_EQ(child(root, "a.txt")->category(), FileCategory::document);

  const FileItemPtr empty = child(root, "empty");
  // An empty list means the folder was listed and held nothing; no list at all, as on l5 below,
  // means the contents were not kept.
  ASSERT_TRUE(empty->children());
  EXPECT_TRUE(empty->children()->empty());
  EXPECT_EQ(empty->size(), 0);
  EXPECT_EQ(empty->fileCount(), 0);

  const FileItemPtr l4 = child(child(child(child(root, "l1"), "l2"), "l3"), "l4");
  ASSERT_TRUE(l4);
  ASSERT_TRUE(l4->children());
  const FileItemPtr l5 = child(l4, "l5");
  ASSERT_TRUE(l5);
  // With the default depth of 4, l1 to l4 are listed and l5 is the first folder beyond them, so it
  // is summed into one node.
  EXPECT_TRUE(l5->isDirectory());
  EXPECT_FALSE(l5->children());
  EXPECT_EQ(l5->category(), FileCategory::other);
  // 10 for f5.bin and 20 for f6.bin. The hidden .h5, the hidden folder .hid and the link are
  // passed over inside a collapsed folder as well.
  EXPECT_EQ(l5->size(), 30);
  EXPECT_EQ(l5->fileCount(), 2);
  EXPECT_EQ(l5->parent(), l4);
  EXPECT_EQ(l5->url(), fx.tree.path("l1/l2/l3/l4/l5"));
  const FileItemPtr empty5 = child(l4, "empty5");
  EXPECT_FALSE(empty5->children());
  EXPECT_EQ(empty5->size(), 0);
  EXPECT_EQ(empty5->fileCount(), 0);

  // Folders add no bytes: each listed folder is the sum of its children.
  EXPECT_EQ(l4->size(), 31);
  EXPECT_EQ(l4->fileCount(), 3);
  EXPECT_EQ(child(root, "l1")->size(), 31);
  EXPECT_EQ(root->size(), 100 + 40 + 300 + 10 + 31);
  EXPECT_EQ(root->fileCount(), 1 + 1 + 1 + 1 + 3);
  EXPECT_EQ(scanner.scannedBytes(), root->size());
  // Records: a.txt, report.PDF, the bundle, inner.bin, f4 and the two collapsed folders.
  EXPECT_EQ(scanner.scannedCount(), 7);
  // Entries met, hidden ones aside: 8 in the target, 4 in the bundle, 1 in Baz.APP, 1 in each of
  // l1 to l3, 3 in l4, 2 in l5 and 2 in deep.
  EXPECT_EQ(scanner.listedCount(), 23);
}

// Each node records the device and inode of what the scan listed at its place: the target, its
// folders and files, bundles, collapsed folders, and a bundle that cannot be read.
TEST(DiskScannerTree, EveryNodeRecordsTheIdentityOfWhatItListed) {
  DepthFixture fx;
  // A bundle that cannot be read still gets a node, and that node must carry an identity as well.
  fx.tree.fileOfSize("Locked.app/bin", 5);
  auto files = std::make_shared<GatedFileManager>();
  files->refused = {fx.tree.path("Locked.app")};
  DiskScanner scanner(environmentWith(files));
  const FileItemPtr root = scanAndWait(scanner, fx.tree.root());
  ASSERT_TRUE(root);
  std::vector<std::string> checked;
  // A std::function, so that the lambda can call itself by name.
  std::function<void(const FileItemPtr&)> check = [&](const FileItemPtr& node) {
    const std::string relative = node->url().lexically_relative(fx.tree.root()).native();
    checked.push_back(relative);
    struct stat st;
    // lstat and not stat: the identity is that of the entry itself, with no link followed.
    ASSERT_EQ(::lstat(node->url().c_str(), &st), 0) << relative;
    EXPECT_EQ(node->identity(), (platform::FileIdentity{st.st_dev, st.st_ino})) << relative;
    if (node->children()) {
      for (const FileItemPtr& c : *node->children()) check(c);
    }
  };
  check(root);
  std::sort(checked.begin(), checked.end());
  // The list of visited nodes shows that no node was missed by the recursion. Nothing below
  // Foo.app or l5 appears, as neither has children.
  EXPECT_EQ(checked, (std::vector<std::string>{".", "Baz.APP", "Baz.APP/inner.bin", "Foo.app", "Locked.app", "a.txt",
                                               "empty", "l1", "l1/l2", "l1/l2/l3", "l1/l2/l3/l4", "l1/l2/l3/l4/empty5",
                                               "l1/l2/l3/l4/f4.bin", "l1/l2/l3/l4/l5", "report.PDF"}));
}

// A file with several names weighs once, at its first name in listing order, whichever threads
// list the folders; its other names weigh nothing, and folders sum what their names weigh.
TEST(DiskScannerTree, HardLinkedFilesWeighOnceAtTheirFirstName) {
  HardLinkFixture fx;
  std::map<Path, int64_t> weights;
  std::set<std::pair<dev_t, ino_t>> seen;
  // The walk stores what lies below the target, so the target's own weight is put in by hand.
  weights[fx.target] = firstNameWeights(fx.target, &weights, &seen);
  const auto expected = [&weights](const Path& path) { return weights.at(path); };
  ASSERT_EQ(weights[fx.target], 1000 + 300 + 50 + 70 + 10 + 5);
  // Whether t/a or t/b holds the 1000 bytes of x1 depends on the listing order of the file system,
  // so only the sum of both is fixed: 1000 for x1 and 300 for y1.
  EXPECT_EQ(weights[fx.tree.path("t/a")] + weights[fx.tree.path("t/b")], 1300);
  EXPECT_EQ(weights[fx.tree.path("t/b/y1")] + weights[fx.tree.path("t/b/y2")], 300);

  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, fx.target);
  ASSERT_TRUE(root);
  expectWeights(root, expected);
  // Three names for x1, two for y1, three empty files, three names for z, then the bundle, w,
  // plain and o. Bytes are counted once, but names are counted each time.
  EXPECT_EQ(root->fileCount(), 15) << "every name is a file";
  EXPECT_EQ(scanner.scannedBytes(), root->size());

  std::atomic<bool> cancelled{false};
  for (int run = 0; run < 10; ++run) {
    disk_scan::WalkOptions options;
    // Handing off each subfolder makes the threads race for the first name of a file; the ten runs
    // give the race different outcomes, and the tree has to be the same in all of them.
    options.handOffEverySubfolder = true;
    platform::WorkQueue pool(QStringLiteral("test.links"), 8);
    NullSink sink;
    int64_t repeated = 0;
    const FileItemPtr walked = disk_scan::walkTree(fx.target, options, pool, cancelled, sink, nullptr, &repeated);
    SCOPED_TRACE("run " + std::to_string(run));
    expectWeights(walked, expected);
    // The sink is told of bytes while the walk runs, before it is settled which name comes first.
    // `repeated` is the part counted more than once, and without it the total would exceed the
    // tree.
    EXPECT_EQ(sink.total - repeated, walked->size());
  }
  // The collapsed walk on its own: z1 and z2 name one file.
  EXPECT_EQ(disk_scan::measureCollapsedFolder(fx.tree.path("t/c"), {}, cancelled).bytes, 50);
}

// The same figures as du's apparent sizes, per name, less the folders' own sizes (du counts them,
// the scanner does not).
TEST(DiskScannerTree, HardLinkedTotalsAgreeWithDu) {
  HardLinkFixture fx;
  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, fx.target);
  ASSERT_TRUE(root);
  QProcess du;
  // -a lists files as well as folders, and -b gives apparent sizes in bytes. The path comes from
  // the root node, so the paths du prints match those of the nodes.
  du.start(QStringLiteral("du"), {QStringLiteral("-ab"), QString::fromStdString(root->url().native())});
  if (!du.waitForStarted()) GTEST_SKIP() << "no du on this machine";
  ASSERT_TRUE(du.waitForFinished());
  ASSERT_EQ(du.exitCode(), 0);
  std::map<Path, int64_t> listed;  // du lists a file at its first name only
  for (const QByteArray& line : du.readAllStandardOutput().split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    // Each line is a size, a tab and a path. The empty piece after the last newline has no tab and
    // is skipped.
    if (tab > 0) listed[Path(line.mid(tab + 1).toStdString())] = line.left(tab).toLongLong();
  }
  const auto expected = [&listed](const Path& path) -> int64_t {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
      // A file that du does not list is a later name of one it has already counted, hence 0.
      return listed.contains(path) ? listed.at(path) : 0;
    }
    struct stat st;
    ::lstat(path.c_str(), &st);
    // du's figure for a folder holds the folder's own size and that of each folder below it, so
    // all of these are added up here and taken off.
    int64_t folders = st.st_size;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      if (entry.is_directory() && !entry.is_symlink() && ::lstat(entry.path().c_str(), &st) == 0) folders += st.st_size;
    }
    return listed.at(path) - folders;
  };
  expectWeights(root, expected);
  EXPECT_EQ(root->size(), 1000 + 300 + 50 + 70 + 10 + 5);
}

TEST(DiskScannerTree, DepthLimitOneStillListsTheTargetsSubfolders) {
  DepthFixture fx;
  DiskScanner scanner;
  // With a limit of 1 the target's subfolder l1 is still listed, and l2 is the first to be
  // collapsed: 1 + 10 + 20 = 31 bytes in three files.
  const FileItemPtr root = scanAndWait(scanner, fx.tree.root(), 1);
  const FileItemPtr l1 = child(root, "l1");
  ASSERT_TRUE(l1 && l1->children());
  const FileItemPtr l2 = child(l1, "l2");
  EXPECT_FALSE(l2->children());
  EXPECT_EQ(l2->size(), 31);
  EXPECT_EQ(l2->fileCount(), 3);
  EXPECT_EQ(root->size(), 100 + 40 + 300 + 10 + 31);
}

TEST(DiskScannerTree, BundleInsideABundleTargetIsAFolder) {
  FixtureTree tree;
  tree.fileOfSize("Outer.app/Inner.app/x.bin", 5);
  DiskScanner scanner;
  // When the target is itself a bundle, its contents are listed, and a bundle inside it is opened
  // as a folder and not closed into a leaf.
  const FileItemPtr root = scanAndWait(scanner, tree.path("Outer.app"));
  const FileItemPtr inner = child(root, "Inner.app");
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->isDirectory());
  ASSERT_TRUE(inner->children());
  EXPECT_EQ(inner->size(), 5);
}

TEST(DiskScannerTree, LargestFirstAndEqualSizesInListingOrder) {
  FixtureTree tree;
  // Four files of 7 bytes and two of 3 give ties on both sides of an unequal neighbour.
  const std::map<std::string, int> sizes = {{"p", 7}, {"q", 3}, {"r", 7}, {"s", 7}, {"t", 9}, {"u", 3}, {"v", 7}};
  for (const auto& [name, size] : sizes) tree.fileOfSize("sub/" + name, size);
  DiskScanner scanner;
  const FileItemPtr sub = child(scanAndWait(scanner, tree.root()), "sub");
  ASSERT_TRUE(sub);
  std::vector<std::string> expected;
  // Going through the sizes from large to small, and through the listing for each, builds the
  // expected order without using a sort.
  for (int size : {9, 7, 3}) {
    for (const std::string& name : listingOrder(tree.path("sub"))) {
      if (sizes.at(name) == size) expected.push_back(name);
    }
  }
  EXPECT_EQ(names(sub), expected);
}

TEST(DiskScannerTree, UnreadableFoldersAreLeftOutAndUnreadableBundlesWeighNothing) {
  FixtureTree tree;
  tree.fileOfSize("ok/a", 10);
  tree.fileOfSize("locked/a", 1000);
  tree.fileOfSize("ok/deeper/locked/b", 1000);
  tree.fileOfSize("ok/deeper/c", 4);
  tree.fileOfSize("ok/Tool.app/bin", 500);
  auto files = std::make_shared<GatedFileManager>();
  files->refused = {tree.path("locked"), tree.path("ok/deeper/locked"), tree.path("ok/Tool.app")};
  DiskScanner scanner(environmentWith(files));
  const FileItemPtr root = scanAndWait(scanner, tree.root());
  ASSERT_TRUE(root);
  EXPECT_FALSE(child(root, "locked"));
  const FileItemPtr ok = child(root, "ok");
  EXPECT_FALSE(child(child(ok, "deeper"), "locked"));
  // An unreadable folder vanishes from the tree, but an unreadable bundle stays as a leaf of 0
  // bytes that counts as one file.
  const FileItemPtr app = child(ok, "Tool.app");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->size(), 0);
  EXPECT_EQ(app->fileCount(), 1);
  // 10 for ok/a and 4 for ok/deeper/c; the files are these two and the bundle.
  EXPECT_EQ(root->size(), 14);
  EXPECT_EQ(root->fileCount(), 3);
}

TEST(DiskScannerTree, CollapsedWalkPassesOverUnreadableFolders) {
  FixtureTree tree;
  tree.fileOfSize("c/a", 3);
  tree.fileOfSize("c/x/b", 4);
  tree.fileOfSize("c/x/locked/d", 100);
  tree.fileOfSize("c/.h/e", 100);
  auto files = std::make_shared<GatedFileManager>();
  files->refused = {tree.path("c/x/locked")};
  std::atomic<bool> cancelled{false};
  disk_scan::WalkOptions options;
  options.fileManager = files.get();
  const disk_scan::Totals totals = disk_scan::measureCollapsedFolder(tree.path("c"), options, cancelled);
  // 3 for a and 4 for x/b; x/locked is refused and .h is hidden.
  EXPECT_EQ(totals.bytes, 7);
  EXPECT_EQ(totals.files, 2);
  // With no file manager nothing refuses x/locked, and its 100 bytes join in. The sum is 107 and
  // not 207, since hidden folders are passed over regardless.
  options.fileManager = nullptr;
  EXPECT_EQ(disk_scan::measureCollapsedFolder(tree.path("c"), options, cancelled).bytes, 107);
}

// A collapsed folder deeper than PATH_MAX is summed to its end, as du does.
TEST(DiskScannerTree, CollapsedFoldersDeeperThanPathMaxAreCounted) {
  FixtureTree tree;
  tree.folder("l1/l2/l3/l4");
  // 3000 levels of "/c" make a path of about 6000 bytes, more than PATH_MAX, so the deepest
  // folders cannot be opened by their full path.
  const Path chain = testing_support::makeFolderChain(tree.path("l1/l2/l3/l4"), "c", 3000, 4321);
  std::atomic<bool> cancelled{false};
  {
    // With at most 256 descriptors for 3000 levels, a walk that kept one open for each level would
    // run out long before the end.
    testing_support::ScopedDescriptorLimit limit(256);
    const disk_scan::Totals totals = disk_scan::measureCollapsedFolder(chain, {}, cancelled);
    EXPECT_EQ(totals.bytes, 4321);
    EXPECT_EQ(totals.files, 1);
    DiskScanner scanner;
    // l4 is the last listed level, so the whole chain is collapsed and its single file is counted
    // there.
    const FileItemPtr root = scanAndWait(scanner, tree.root());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->size(), 4321);
    EXPECT_EQ(root->fileCount(), 1);
  }
  testing_support::removeDeepTree(chain);
}

// Listed folders are opened relative to their parent too: a target a little short of PATH_MAX
// keeps its whole tree, though the paths of its deeper folders are longer than PATH_MAX.
TEST(DiskScannerTree, ListedFoldersBeyondPathMaxAreListed) {
  FixtureTree tree;
  // 250 bytes fit in one file name, and 13 such levels take about 3260 bytes: the target can still
  // be opened by its path, but four levels further down the path has passed 4096.
  const std::string longName(250, 'n');
  const Path top = testing_support::makeFolderChain(tree.root(), longName, 13, 0);
  Path target = top;
  // makeFolderChain gave back the first folder of the chain, so twelve more names lead to the last
  // one.
  for (int i = 1; i < 13; ++i) target /= longName;
  ASSERT_LT(target.native().size(), 4000u);
  testing_support::makeFolderChain(target, longName, 5, 4321);  // four listed levels, one collapsed
  {
    DiskScanner scanner;
    const FileItemPtr root = scanAndWait(scanner, target);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->size(), 4321);
    EXPECT_EQ(root->fileCount(), 2);  // the target's own empty "f" and the deep one
    FileItemPtr level = root;
    for (int depth = 1; depth <= 4 && level; ++depth) {
      level = child(level, longName);
      ASSERT_TRUE(level) << "level " << depth;
      ASSERT_TRUE(level->children()) << "level " << depth;
    }
    // Makes sure that the case is really reached: a longer limit or a shorter temporary path would
    // let the test pass without proving anything.
    EXPECT_GT(level->url().native().size(), size_t{PATH_MAX});
    const FileItemPtr collapsed = child(level, longName);
    ASSERT_TRUE(collapsed);
    EXPECT_FALSE(collapsed->children());
    EXPECT_EQ(collapsed->size(), 4321);
    EXPECT_EQ(collapsed->fileCount(), 1);
  }
  testing_support::removeDeepTree(top);
}

// Subfolders handed to other threads join in listing order: the tree equals a one-thread walk.
TEST(DiskScannerTree, ParallelWalkBuildsTheSameTreeAsOneThread) {
  FixtureTree tree;
  int n = 0;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 3; ++c) {
        const std::string folder = "t" + std::to_string(a) + "/m" + std::to_string(b) + "/d" + std::to_string(c);
        // The sizes run from 0 to 12 in scattered order, so the order by size differs from the
        // order of creation.
        for (int f = 0; f < 5; ++f) tree.fileOfSize(folder + "/f" + std::to_string(f) + ".txt", (n++ * 7) % 13);
        tree.fileOfSize(folder + "/x/y/z.bin", b + c);
      }
      tree.fileOfSize("t" + std::to_string(a) + "/m" + std::to_string(b) + "/B.app/c", 11);
    }
    tree.fileOfSize("t" + std::to_string(a) + "/top.bin", 5);
  }
  tree.fileOfSize("root.bin", 5);
  std::atomic<bool> cancelled{false};
  // At depth 2 the folders d0 to d2 are collapsed; at depth 4 they are listed and the collapsed
  // one is y. The join of results is thus tested with both small and large parts.
  for (int depth : {2, 4}) {
    disk_scan::WalkOptions sequential;
    sequential.maxDepth = depth;
    // One thread gives the reference tree, as nothing can finish out of order.
    platform::WorkQueue one(QStringLiteral("test.one"), 1);
    NullSink oneSink;
    int64_t oneListed = 0;
    const FileItemPtr expected = disk_scan::walkTree(tree.root(), sequential, one, cancelled, oneSink, &oneListed);

    disk_scan::WalkOptions split = sequential;
    split.handOffEverySubfolder = true;
    platform::WorkQueue many(QStringLiteral("test.many"), 8);
    NullSink manySink;
    int64_t manyListed = 0;
    const FileItemPtr actual = disk_scan::walkTree(tree.root(), split, many, cancelled, manySink, &manyListed);
    // Also compares the order of the children, which would differ if results were joined as
    // threads finish.
    expectSameTree(*actual, *expected, "depth " + std::to_string(depth));
    EXPECT_EQ(manySink.count, oneSink.count);
    EXPECT_EQ(manyListed, oneListed);
    // No file here has a second name, so what the sink was told equals the size of the tree with
    // nothing to take off.
    EXPECT_EQ(manySink.total, expected->size());
  }
}

// A warm walk runs one pool item per core; one whose listings wait (as on a cold disk; here the
// readability test sleeps) widens to all the pool's threads.
TEST(DiskScannerTree, AWalkWhoseListingsWaitRunsOnAllThePoolsThreads) {
  class SlowFileManager : public platform::PosixFileManager {
   public:
    bool isDirectoryListable(const Path& path) const override {
      // Sleeping uses no processor time, like waiting for a disk, which is what the walk has to
      // notice.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return PosixFileManager::isDirectoryListable(path);
    }
  };
  FixtureTree tree;
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) tree.folder("t" + std::to_string(a) + "/m" + std::to_string(b));
  }
  // The options hold a plain pointer to this object, so it has to outlive the walk.
  const SlowFileManager files;
  disk_scan::WalkOptions options;
  options.fileManager = &files;
  // Twice as many threads as cores, so that there is room to widen beyond one item per core.
  platform::WorkQueue pool(QStringLiteral("test.widen"), 2 * static_cast<int>(std::thread::hardware_concurrency()));
  std::atomic<bool> cancelled{false};
  NullSink sink;
  int64_t listed = 0;
  const FileItemPtr root = disk_scan::walkTree(tree.root(), options, pool, cancelled, sink, &listed);
  ASSERT_TRUE(root);
  // The 20 outer and 400 inner folders; the target itself is not an entry of any listing.
  EXPECT_EQ(listed, 20 + 20 * 20);
  EXPECT_EQ(pool.concurrency(), pool.threadCount());
}

// The root size equals an independent walk over a tree nobody here wrote.
TEST(DiskScannerTree, SystemTreeSizeMatchesAnIndependentWalk) {
  const Path target("/usr/share");
  namespace fs = std::filesystem;
  int64_t bytes = 0;
  int64_t files = 0;
  std::set<std::pair<dev_t, ino_t>> seen;  // a file's bytes once, whatever its names
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(target, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const fs::file_status status = it->symlink_status(ec);
    if (name.starts_with(".")) {
      // Leaving out the hidden folder's own entry is not enough: the iterator would still go into
      // it on the next step.
      if (fs::is_directory(status)) it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(status) && name.ends_with(".app")) {
      // The scanner would count a bundle as one file where this walk counts its contents, so the
      // two could not be compared.
      ADD_FAILURE() << "bundle in the system tree: " << it->path();
    } else if (fs::is_regular_file(status)) {
      struct stat st;
      // The bytes count once for each file, the file count below goes up for each name, just as in
      // the scanner.
      if (::lstat(it->path().c_str(), &st) == 0 && seen.insert({st.st_dev, st.st_ino}).second) bytes += st.st_size;
      ++files;
    }
  }
  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, target);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->size(), bytes);
  EXPECT_EQ(root->fileCount(), files);
  EXPECT_EQ(scanner.scannedBytes(), bytes);
}

// Kernel pseudo file systems mounted below the target are not entered (scanning "/" would
// otherwise count /proc and /sys).
TEST(DiskScannerTree, KernelPseudoFileSystemsAreNotEntered) {
  QFile mounts("/proc/self/mounts");
  // The spaces make this match whole fields, the mount point followed by the type, and not part of
  // a longer path.
  if (!mounts.open(QIODevice::ReadOnly) || !mounts.readAll().contains(" /dev/pts devpts ")) {
    GTEST_SKIP() << "no devpts at /dev/pts";
  }
  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, Path("/dev"));
  ASSERT_TRUE(root && root->children());
  // Such a mount below the target gets no node at all, whereas a target of this kind, in the next
  // case, gets an empty one.
  EXPECT_FALSE(child(root, "pts"));
}

// A target that is itself a kernel pseudo file system weighs nothing (/proc/kcore alone would
// report the size of the address space).
TEST(DiskScannerTree, PseudoFileSystemTargetIsAnEmptyListing) {
  QFile mounts("/proc/self/mounts");
  if (!mounts.open(QIODevice::ReadOnly) || !mounts.readAll().contains(" /proc proc ")) {
    GTEST_SKIP() << "no proc at /proc";
  }
  DiskScanner scanner;
  const FileItemPtr root = scanAndWait(scanner, Path("/proc"), 1);
  // The target still gets a root with an empty list, so the result looks like an empty folder and
  // not like a failure.
  ASSERT_TRUE(root && root->children());
  EXPECT_TRUE(root->children()->empty());
  EXPECT_EQ(root->size(), 0);
  EXPECT_EQ(root->fileCount(), 0);
}

// A target is made absolute and resolved once: "link/.." is the parent of the link's target,
// and every node names the file the system finds there.
TEST(DiskScannerTree, TheTargetIsResolvedAsTheSystemResolvesIt) {
  FixtureTree tree;
  tree.fileOfSize("a/b/x.bin", 30);
  tree.folder("a/b/c");
  tree.fileOfSize("decoy.bin", 7);
  tree.symlink(tree.path("a/b/c").native(), "link");
  // Resolved here too, because the temporary folder may itself lie behind a link.
  const Path real = platform::resolvedPath(tree.path("a/b")).value();
  DiskScanner scanner;
  // Folding the text "link/.." would give the folder that holds the link, where decoy.bin lies.
  // The system goes to a/b/c first and then up to a/b, where x.bin is.
  const FileItemPtr root = scanAndWait(scanner, tree.path("link/.."));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->url(), real);
  EXPECT_EQ(root->name(), "b");
  const FileItemPtr x = child(root, "x.bin");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->url(), real / "x.bin");
  EXPECT_FALSE(child(root, "decoy.bin"));

  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(tree.path("a").c_str()), 0);
  scanner.scan("b");
  // The working directory is put back as soon as scan() returns, with the run perhaps still under
  // way. The relative "b" therefore has to be made absolute inside scan(), not later on a worker.
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  ASSERT_TRUE(scanner.rootItem());
  EXPECT_EQ(scanner.rootItem()->url(), real);
}

TEST(DiskScannerStatus, LinesOfARunAndItsProgress) {
  FixtureTree tree;
  tree.fileOfSize("first.bin", 1000);
  tree.fileOfSize("gate/a.bin", 2000);
  tree.fileOfSize("gate/b.bin", 500);
  auto files = std::make_shared<GatedFileManager>();
  files->gated = tree.path("gate");
  DiskScanner scanner(environmentWith(files));
  QStringList lines;
  // Connected before the scan starts, since the first line is set inside scan() itself.
  QObject::connect(&scanner, &DiskScanner::progressTextChanged, [&] { lines << scanner.progressText(); });
  QStringList paths;
  QObject::connect(&scanner, &DiskScanner::currentPathChanged, [&] { paths << scanner.currentPath(); });

  scanner.scan(tree.root());
  EXPECT_TRUE(scanner.isScanning());
  const QString name = platform::displayName(platform::lastComponent(tree.root()));
  EXPECT_EQ(scanner.progressText(), "Fast scanning " + name + "...");
  EXPECT_EQ(scanner.currentPath(), platform::displayPath(tree.root()));
  ASSERT_TRUE(waitUntil([&] { return files->reached(); }));
  testing_support::spin(std::chrono::milliseconds(150));  // past the progress interval
  files->release();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));

  // A slow machine may show the root's own file first; the gated folder's records come last.
  ASSERT_GE(lines.size(), 3) << lines.join(" | ").toStdString();
  const qsizetype n = lines.size();
  // The last line is the summary, so the line before it is the final progress report: 1000 + 2000
  // + 500 bytes.
  EXPECT_EQ(lines[n - 2], "Scanning: 3 items (" + platform::formatFileBytes(3500) + ")");
  // Time and rate depend on the machine, so only their form is fixed. The size is escaped because
  // its text may hold characters with a meaning in a pattern.
  EXPECT_TRUE(QRegularExpression("^Scanned 3 items \\(" + QRegularExpression::escape(platform::formatFileBytes(3500)) +
                                 "\\) in \\d+\\.\\d\\ds \\(\\d+ items/s\\)$")
                  .match(lines[n - 1])
                  .hasMatch())
      << lines[n - 1].toStdString();
  ASSERT_GE(paths.size(), 3);
  const qsizetype m = paths.size();
  // Either file may be reported last, as the listing order within the folder is not fixed.
  EXPECT_TRUE(paths[m - 2] == platform::displayPath(tree.path("gate/a.bin")) ||
              paths[m - 2] == platform::displayPath(tree.path("gate/b.bin")));
  EXPECT_EQ(paths[m - 1], QString());
  EXPECT_EQ(scanner.scannedCount(), 3);
  EXPECT_EQ(scanner.scannedBytes(), 3500);
}

TEST(DiskScannerStatus, EmptyAndUnreadableTargets) {
  FixtureTree tree;
  tree.folder("empty");
  tree.fileOfSize("full/a", 10);
  DiskScanner scanner;
  const FileItemPtr first = scanAndWait(scanner, tree.path("full"));
  ASSERT_TRUE(first);

  const FileItemPtr root = scanAndWait(scanner, tree.path("empty"));
  ASSERT_TRUE(root);
  // `first` still holds the earlier tree, so the new root cannot have the same address by reuse of
  // memory.
  EXPECT_NE(root, first);
  EXPECT_EQ(root->size(), 0);
  EXPECT_EQ(root->fileCount(), 0);
  ASSERT_TRUE(root->children());
  EXPECT_TRUE(root->children()->empty());
  EXPECT_TRUE(scanner.progressText().startsWith("Scanned 0 items (" + platform::formatFileBytes(0) + ") in "));

  scanner.scan(tree.path("missing"));
  // A target that cannot be scanned fails inside scan() itself, so there is nothing to wait for.
  // The result of the earlier scan is cleared too: no root, and both counters at 0.
  EXPECT_FALSE(scanner.isScanning());
  EXPECT_FALSE(scanner.rootItem());
  EXPECT_EQ(scanner.scannedCount(), 0);
  EXPECT_EQ(scanner.scannedBytes(), 0);
  EXPECT_EQ(scanner.currentPath(), QString());
  // A target that does not exist is not said to be refused; nor is a link to nothing.
  EXPECT_EQ(scanner.progressText(), "'missing' does not exist.");
  std::filesystem::create_symlink(tree.path("gone"), tree.path("dangling"));
  scanner.scan(tree.path("dangling"));
  EXPECT_FALSE(scanner.rootItem());
  EXPECT_EQ(scanner.progressText(), "'dangling' does not exist.");

  // A refused folder is refused as a target too.
  auto files = std::make_shared<GatedFileManager>();
  files->refused = {tree.path("full")};
  DiskScanner refusing(environmentWith(files));
  refusing.scan(tree.path("full"));
  EXPECT_FALSE(refusing.isScanning());
  EXPECT_EQ(refusing.progressText(), "Access not allowed for 'full'. Permission was denied.");
}

TEST(DiskScannerRun, RequestWhileScanningIsIgnored) {
  FixtureTree tree;
  tree.fileOfSize("one/a", 10);
  tree.fileOfSize("two/b", 20);
  DiskScanner scanner;
  scanner.scan(tree.path("one"));
  const QString line = scanner.progressText();
  // The event loop does not turn between the two requests, so the first run is still the current
  // one here.
  scanner.scan(tree.path("two"));
  EXPECT_EQ(scanner.progressText(), line);
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  ASSERT_TRUE(scanner.rootItem());
  EXPECT_EQ(scanner.rootItem()->url(), tree.path("one"));
  // Gives a second run, had one been queued after all, the time to replace the root.
  testing_support::spin(std::chrono::milliseconds(50));
  EXPECT_EQ(scanner.rootItem()->url(), tree.path("one"));
}

TEST(DiskScannerRun, CancelShowsAtOnceThenThePartialTree) {
  FixtureTree tree;
  tree.fileOfSize("gate/a", 10);
  tree.fileOfSize("b.bin", 5);
  auto files = std::make_shared<GatedFileManager>();
  files->gated = tree.path("gate");
  DiskScanner scanner(environmentWith(files));
  scanner.scan(tree.root());
  ASSERT_TRUE(waitUntil([&] { return files->reached(); }));
  scanner.cancel();
  // A worker is still held at the gate, so the idle state has to come without waiting for it. The
  // root stays null until that worker is let go.
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  EXPECT_EQ(scanner.progressText(), "Scan cancelled");
  EXPECT_FALSE(scanner.rootItem());
  files->release();
  ASSERT_TRUE(waitUntil([&] { return scanner.rootItem() != nullptr; }));
  // The partial tree arrives afterwards and its summary replaces "Scan cancelled". b.bin is the
  // one item, since the gated folder was not listed.
  EXPECT_TRUE(scanner.progressText().startsWith("Scanned 1 item ("));
  const FileItemPtr root = scanner.rootItem();
  EXPECT_TRUE(child(root, "b.bin"));
  // The folder may be missing or present without files; both are accepted, as long as its file was
  // not counted.
  EXPECT_FALSE(child(root, "gate") && child(root, "gate")->fileCount() > 0) << "listing stops on cancel";
}

TEST(DiskScannerRun, SupersededRunPublishesNothing) {
  FixtureTree tree;
  tree.fileOfSize("old/gate/a", 10);
  tree.fileOfSize("new/b", 20);
  auto files = std::make_shared<GatedFileManager>();
  files->gated = tree.path("old/gate");
  DiskScanner scanner(environmentWith(files));
  int roots = 0;
  // Connected before the first scan, so a root published by either run is counted.
  QObject::connect(&scanner, &DiskScanner::rootItemChanged, [&] { ++roots; });

  scanner.scan(tree.path("old"));
  ASSERT_TRUE(waitUntil([&] { return files->reached(); }));
  testing_support::spin(std::chrono::milliseconds(100));
  scanner.cancel();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  // The old run is still held at its gate while the new one starts, so two runs overlap inside one
  // scanner.
  scanner.scan(tree.path("new"));
  EXPECT_TRUE(scanner.isScanning());
  QStringList lines;
  QObject::connect(&scanner, &DiskScanner::progressTextChanged, [&] { lines << scanner.progressText(); });
  files->release();
  ASSERT_TRUE(waitUntil([&] { return !scanner.isScanning(); }));
  testing_support::spin(std::chrono::milliseconds(50));
  // A cancelled run normally publishes its partial tree, as the case above shows; one that has
  // been followed by another must not.
  EXPECT_EQ(roots, 1);
  ASSERT_TRUE(scanner.rootItem());
  EXPECT_EQ(scanner.rootItem()->url(), tree.path("new"));
  EXPECT_EQ(scanner.rootItem()->size(), 20);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.back().startsWith("Scanned 1 item (")) << lines.back().toStdString();
  for (const QString& line : lines.mid(0, lines.size() - 1)) {
    // The old run's file has 10 bytes and the new one's 20, so a line from the wrong run would
    // show a different size.
    EXPECT_EQ(line, "Scanning: 1 item (" + platform::formatFileBytes(20) + ")") << "only the new run reports";
  }
}

TEST(DiskScannerRun, DestroyedWhileScanning) {
  auto scanner = std::make_unique<DiskScanner>();
  scanner->scan(Path("/usr"));
  EXPECT_TRUE(scanner->isScanning());
  scanner.reset();  // cancels and joins; pending posts die with it
  // A call left behind for the destroyed scanner would run during this spin and not go unnoticed
  // until a later test.
  testing_support::spin(std::chrono::milliseconds(20));
}

TEST(DiskScannerReadability, Cases) {
  FixtureTree tree;
  tree.fileOfSize("file", 1);
  tree.folder("folder");
  tree.symlink("folder", "link-to-folder");
  tree.symlink("nowhere", "dangling");
  const struct {
    const char* name;
    bool expected;
  } cases[] = {{"file", true}, {"folder", true}, {"link-to-folder", true}, {"dangling", false}, {"missing", false}};
  // A link is judged by what it leads to, so the one to a folder is readable and the dangling one
  // gives the same answer as a missing path.
  for (const auto& c : cases) {
    EXPECT_EQ(DiskScanner::isPathAccessibleAndReadable(tree.path(c.name)), c.expected) << c.name;
  }
  GatedFileManager refusing;
  refusing.refused = {tree.path("folder")};
  // The given file manager decides here: the same folder was readable in the loop above.
  EXPECT_FALSE(DiskScanner::isPathAccessibleAndReadable(tree.path("folder"), refusing));
}
