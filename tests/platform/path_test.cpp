/*
 * Checks how paths are resolved and which removal targets are refused, using a real temporary tree
 * with symbolic links. resolvedItemPath follows links in the folder part and keeps the last name,
 * while resolvedPath follows the last component as well. The refusal tests use the same kinds of
 * path, since a link or ".." can lead back to the home folder.
 */
#include "platform/path.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

using platform::Path;

// Traced for "link/../file": link leads to a/b/c, its parent is a/b, and the result is a/b/file.
// Cancelling "link/.." as text would give a file directly under the root instead.
TEST(ResolvedPaths, FolderPartResolvedLastComponentKept) {
  testing_support::FixtureTree tree;
  tree.folder("a/b/c");
  tree.file("a/b/file", "x");
  tree.symlink(tree.path("a/b/c").native(), "link");
  tree.symlink(tree.path("a/b/file").native(), "filelink");
  // The temporary folder may itself be reached through a link, so expected paths start from its
  // resolved form.
  const std::string root = platform::resolvedPath(tree.root())->native();
  struct Case {
    Path path;
    std::optional<std::string> expected;
  } cases[] = {
      {tree.path("link/../file"), root + "/a/b/file"},  // ".." of the link's target
      {tree.path("link"), root + "/link"},             // a final link names the link
      {tree.path("filelink"), root + "/filelink"},
      {tree.path("a/./b//file"), root + "/a/b/file"},
      {tree.path("a/b/c/"), root + "/a/b/c"},
      {tree.path("link/."), std::nullopt},
      {tree.path("a/.."), std::nullopt},
      {tree.path("missing/file"), std::nullopt},
      {Path("/"), "/"},
  };
  for (const Case& c : cases) {
    const std::optional<Path> resolved = platform::resolvedItemPath(c.path);
    if (!c.expected) {
      EXPECT_FALSE(resolved) << c.path;
    } else {
      ASSERT_TRUE(resolved) << c.path;
      EXPECT_EQ(resolved->native(), *c.expected) << c.path;
    }
  }
  EXPECT_EQ(platform::resolvedPath(tree.path("link/.."))->native(), root + "/a/b");

  // A relative path is taken against the working folder.
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(tree.path("a").c_str()), 0);
  // The working folder belongs to the whole process, so it is put back before the result is
  // asserted; a failure then leaves later tests unaffected.
  const std::optional<Path> relative = platform::resolvedItemPath("b/file");
  ASSERT_EQ(::chdir(cwd), 0);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->native(), root + "/a/b/file");
}

// A ".." in the middle is allowed: docslink leads to home/docs, so "home/docslink/../x" means
// home/x. A path that cannot be resolved, such as absent/x, is not refused either.
TEST(ResolvedPaths, RemovalTargetsThatAreRefused) {
  testing_support::FixtureTree tree;
  const Path home = tree.folder("home");
  tree.folder("home/docs");
  tree.symlink(home.native(), "homelink");
  tree.symlink(tree.path("home/docs").native(), "home/docslink");
  struct Case {
    Path path;
    bool refused;
  } cases[] = {
      {"/", true},
      {"//", true},
      {home, true},
      {Path(home.native() + "/"), true},
      {tree.path("homelink/docs/.."), true},   // ends in ".."
      {tree.path("home/docslink/../.."), true},
      {tree.path("home/docs/."), true},
      {tree.path("home/docs"), false},
      {tree.path("home/docslink"), false},    // the link itself
      {tree.path("homelink"), false},         // a link to the home folder, not the folder
      {tree.path("home/docslink/../x"), false},
      {tree.path("absent/x"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::isRefusedRemovalTarget(c.path, home), c.refused) << c.path;
  // The home folder named through a link is still the home folder.
  EXPECT_TRUE(platform::isRefusedRemovalTarget(home, tree.path("homelink")));
}
