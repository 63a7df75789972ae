/*
 * Checks the tree_edit functions on a five-node tree whose sizes and counts are typed in by hand,
 * so the expected totals follow by plain subtraction. Detaching changes the nodes in place, which
 * is why a test, or a table case that detaches, builds a Tree of its own. Results are compared as
 * node pointers rather than paths, so an equal path in a second tree does not count as a match.
 */
#include "app/tree_edit.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// root (100, 10 files) > a (60, 6) > b (40, 4) > c (25, 1); root > d (40, 4)
struct Tree {
  FileItemPtr root, a, b, c, d;
  Tree() {
    root = FileItem::make("/r", "r", true, 100, 10, FileCategory::other, FileItemList{});
    a = add(root, "a", 60, 6, true);
    b = add(a, "b", 40, 4, true);
    c = add(b, "c", 25, 1, false);
    d = add(root, "d", 40, 4, true);
  }
  // Links both ways: the new node gets its parent, and the parent's list gets the node at its end.
  // The ancestors' totals stay as they are, so a test that needs them to match must set them
  // itself. The parent must have been made as a folder, since a file has no list to append to.
  static FileItemPtr add(const FileItemPtr& parent, const std::string& name, int64_t size, int64_t count, bool folder) {
    auto node = FileItem::make(parent->url() / name, name, folder, size, count, FileCategory::other,
                               folder ? std::optional<FileItemList>(FileItemList{}) : std::nullopt, parent);
    parent->mutableChildren()->push_back(node);
    return node;
  }
};

}  // namespace

TEST(TreeEdit, DetachSubtractsFromEveryAncestor) {
  Tree t;
  ASSERT_TRUE(tree_edit::detachFromTree(t.c));
  EXPECT_TRUE(t.b->children()->empty());
  // c has size 25 and count 1: b goes to 40 - 25 = 15, a to 60 - 25 = 35, root to 100 - 25 = 75,
  // and each of their counts drops by one.
  EXPECT_EQ(t.b->size(), 15);
  EXPECT_EQ(t.a->size(), 35);
  EXPECT_EQ(t.root->size(), 75);
  EXPECT_EQ(t.b->fileCount(), 3);
  EXPECT_EQ(t.a->fileCount(), 5);
  EXPECT_EQ(t.root->fileCount(), 9);
  EXPECT_EQ(t.d->size(), 40);  // a sibling branch keeps its size
  EXPECT_EQ(t.c->parent(), t.b);  // the node keeps its own link
}

TEST(TreeEdit, DetachKeepsTheOrderOfTheOtherChildren) {
  Tree t;
  auto e = Tree::add(t.root, "e", 0, 0, false);
  ASSERT_TRUE(tree_edit::detachFromTree(t.d));
  ASSERT_EQ(t.root->children()->size(), 2u);
  EXPECT_EQ(t.root->children()->at(0), t.a);
  EXPECT_EQ(t.root->children()->at(1), e);
}

TEST(TreeEdit, SizesNeverGoBelowZero) {
  Tree t;
  // a now claims less than its child b holds: 10 - 40 and 2 - 4 would be negative, so both stop at
  // 0. Root still loses b's full 40 (100 - 40 = 60), not just the 10 that a had left to give.
  t.a->setSize(10);
  t.a->setFileCount(2);
  ASSERT_TRUE(tree_edit::detachFromTree(t.b));
  EXPECT_EQ(t.a->size(), 0);
  EXPECT_EQ(t.a->fileCount(), 0);
  EXPECT_EQ(t.root->size(), 60);
}

TEST(TreeEdit, NodesThatAreNotFoundChangeNothing) {
  Tree t;
  // A root, a node missing from its parent's list, and a parent without a children list.
  EXPECT_FALSE(tree_edit::detachFromTree(t.root));
  // Names root as its parent but is never put into root's list, so following the parent link alone
  // is not enough to subtract its size.
  auto stray = FileItem::make("/r/x", "x", false, 5, 1, FileCategory::other, std::nullopt, t.root);
  EXPECT_FALSE(tree_edit::detachFromTree(stray));
  auto collapsed = FileItem::make("/r/y", "y", true, 5, 1, FileCategory::other, std::nullopt, t.root);
  auto inner = FileItem::make("/r/y/z", "z", false, 5, 1, FileCategory::other, std::nullopt, collapsed);
  EXPECT_FALSE(tree_edit::detachFromTree(inner));
  EXPECT_FALSE(tree_edit::detachFromTree(nullptr));
  EXPECT_EQ(t.root->size(), 100);
  EXPECT_EQ(t.root->fileCount(), 10);
  EXPECT_EQ(t.root->children()->size(), 2u);
  EXPECT_EQ(collapsed->size(), 5);
}

TEST(TreeEdit, ViewedFolderAfterTrash) {
  Tree t;
  // The rule behind the table: when the viewed folder is the trashed node or lies below it, the
  // view moves to the trashed node's parent; otherwise it stays. With c viewed and a trashed the
  // answer is root, not b, because b goes away with a. Root has no parent, so it stands in for
  // itself.
  struct Case {
    const char* what;
    FileItemPtr viewed, trashed, expected;
  } cases[] = {
      {"child of the viewed folder", t.a, t.b, t.a},
      {"the viewed folder itself", t.b, t.b, t.a},
      {"an ancestor of the viewed folder", t.c, t.a, t.root},
      {"another branch", t.d, t.c, t.d},
      {"the root while viewed", t.root, t.root, t.root},
      {"the root while viewing inside it", t.b, t.root, t.root},
      {"nothing viewed", nullptr, t.b, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree_edit::viewedFolderAfterTrash(c.viewed, c.trashed, t.root), c.expected) << c.what;
}

// root > a (60: b (40: c 25, c2 15), b2 20), d 40, e 30: every list largest first.
TEST(TreeEdit, EveryAncestorsChildrenStayLargestFirst) {
  using Names = std::vector<std::string>;
  const auto names = [](const FileItemPtr& folder) {
    Names out;
    for (const FileItemPtr& child : *folder->children()) out.push_back(child->name());
    return out;
  };
  // Sizes that decide the order: without c, b is 15 against b2's 20 and a is 35, between d's 40
  // and e's 30. Without b, a is 20 and drops behind e.
  const struct {
    const char* trashed;
    Names root, a, b;
  } cases[] = {
      {"c", {"d", "a", "e"}, {"b2", "b"}, {"c2"}},  // b and a both fall below a sibling
      {"c2", {"a", "d", "e"}, {"b", "b2"}, {"c"}},  // nothing falls below a sibling
      {"b2", {"a", "d", "e"}, {"b"}, {"c", "c2"}},  // a ties d: it stays first
      {"b", {"d", "e", "a"}, {"b2"}, {"c", "c2"}},  // a falls to the end
      {"d", {"a", "e"}, {"b", "b2"}, {"c", "c2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trashed);
    Tree t;
    auto c2 = Tree::add(t.b, "c2", 15, 1, false);
    auto b2 = Tree::add(t.a, "b2", 20, 1, false);
    auto e = Tree::add(t.root, "e", 30, 1, false);
    // add() leaves totals alone, so root is raised to 60 + 40 + 30 = 130; a and b already equal
    // the sum of their children.
    t.root->setSize(130);
    const std::map<std::string, FileItemPtr> nodes = {{"b", t.b}, {"c", t.c}, {"c2", c2}, {"b2", b2}, {"d", t.d}};
    ASSERT_EQ(names(t.root), (Names{"a", "d", "e"}));
    ASSERT_TRUE(tree_edit::detachFromTree(nodes.at(c.trashed)));
    EXPECT_EQ(names(t.root), c.root);
    EXPECT_EQ(names(t.a), c.a);
    EXPECT_EQ(names(t.b), c.b);
  }
}

TEST(TreeEdit, NodeAtPathAndMembershipOfATree) {
  Tree t;
  // Has the same paths as t but different nodes, which shows that membership goes by the node
  // itself.
  Tree other;
  // "/ra" begins with the characters of "/r" but is a different name, so paths have to match name
  // by name, not as text.
  const struct {
    const char* what;
    platform::Path path;
    FileItemPtr expected;
  } cases[] = {
      {"the root", "/r", t.root},
      {"a node three levels down", "/r/a/b/c", t.c},
      {"a trailing separator", "/r/a/", t.a},
      {"a name that is not there", "/r/a/x", nullptr},
      {"below a file", "/r/a/b/c/x", nullptr},
      {"outside the root", "/q/a", nullptr},
      {"above the root", "/", nullptr},
      {"a prefix of a name", "/ra", nullptr},
      {"nothing", "", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(tree_edit::nodeAtPath(t.root, c.path), c.expected) << c.what;
  EXPECT_EQ(tree_edit::nodeAtPath(nullptr, "/r"), nullptr);

  // A root counts as part of its own tree, but membership runs one way only: root is not inside a.
  EXPECT_TRUE(tree_edit::isInTree(t.c, t.root));
  EXPECT_TRUE(tree_edit::isInTree(t.root, t.root));
  EXPECT_FALSE(tree_edit::isInTree(other.c, t.root));  // the same path in another tree
  EXPECT_FALSE(tree_edit::isInTree(t.root, t.a));
  EXPECT_FALSE(tree_edit::isInTree(nullptr, t.root));
  EXPECT_FALSE(tree_edit::isInTree(t.c, nullptr));
}
