/*
 * Checks the records for cleanable junk: the enum of junk kinds with its labels and icons, single
 * items, and groups that add up their items. Items and groups get a generated id at construction,
 * and item equality follows it. A group derives its total, selected size and selection state from
 * the items it was given.
 */
#include "model/junk_records.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(JunkType, TableOfNamesAndSymbolsInDeclarationOrder) {
  struct Row {
    JunkType type;
    const char* name;
    const char* icon;
  };
  const Row rows[] = {
      {JunkType::xcode, "Xcode & Developer", "hammer.fill"},
      {JunkType::nodeModules, "node_modules Bloat", "cube.box.fill"},
      {JunkType::userCaches, "User Caches", "sparkles"},
      {JunkType::logs, "System & App Logs", "doc.plaintext.fill"},
      {JunkType::trash, "Trash", "trash.fill"},
      {JunkType::orphaned, "Orphaned App Residue", "puzzlepiece.extension.fill"},
  };
  // The loop reads allCases() by row number, so a difference in length has to end the test first.
  ASSERT_EQ(junk_type::allCases().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(junk_type::allCases()[i], rows[i].type);
    EXPECT_EQ(junk_type::rawValue(rows[i].type), QString::fromUtf8(rows[i].name));
    // The id is the display label itself, so changing a label changes the id as well.
    EXPECT_EQ(junk_type::id(rows[i].type), QString::fromUtf8(rows[i].name));
    EXPECT_EQ(junk_type::icon(rows[i].type), QString::fromUtf8(rows[i].icon));
    EXPECT_EQ(junk_type::fromRawValue(QString::fromUtf8(rows[i].name)), rows[i].type);
  }
}

TEST(JunkType, FromRawValueIsExactAndCaseSensitive) {
  // Spaces are not trimmed and case is not folded, so even a leading or trailing space makes the
  // lookup return nullopt.
  for (const char* text : {"trash", "TRASH", "Trash ", " Trash", "Tras", "", "macOS Trash"}) {
    EXPECT_EQ(junk_type::fromRawValue(QString::fromUtf8(text)), std::nullopt) << text;
  }
}

TEST(JunkItem, DefaultsAndIdentity) {
  const JunkItem a("Logs", "/home/u/Library/Logs/x", 42, "detail");
  EXPECT_TRUE(a.isSelected);
  EXPECT_FALSE(a.isPermissionLocked);
  EXPECT_TRUE(a.canClean);
  EXPECT_FALSE(a.id.isNull());

  const JunkItem b("Logs", "/home/u/Library/Logs/x", 42, "detail");
  EXPECT_NE(a.id, b.id);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == JunkItem(a));
  // The list holds a twice and b once. Both copies of a share one id while b has its own, so two
  // entries remain.
  EXPECT_EQ(std::unordered_set<JunkItem>({a, b, a}).size(), 2u);

  const JunkItem locked("Cache", "/c", 1, "d", false, true);
  EXPECT_FALSE(locked.isSelected);
  EXPECT_TRUE(locked.isPermissionLocked);
  // The lock flag does not feed into canClean at construction, so a locked item still starts with
  // it true.
  EXPECT_TRUE(locked.canClean);
}

TEST(JunkItem, FormattedSizeUsesFileStyle) {
  EXPECT_EQ(JunkItem("a", "/a", 0, "").formattedSize(), "Zero KB");
  EXPECT_EQ(JunkItem("a", "/a", 1'500'000, "").formattedSize(), "1.5 MB");
}

TEST(JunkGroup, SelectionFigures) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, bool>> items;  // size, selected
    int64_t total, selected;
    bool all, some;
  };
  // An empty group is neither fully nor partly selected, though a plain test of all items would
  // hold for an empty list. Both flags go by selection and not by bytes, so one selected item of
  // size 0 makes them true with 0 bytes selected. The last row adds up to 10,000,000,000, which a
  // 32-bit sum could not hold.
  const Case cases[] = {
      {"empty", {}, 0, 0, false, false},
      {"all selected", {{100, true}, {250, true}}, 350, 350, true, true},
      {"one unselected", {{100, true}, {250, false}}, 350, 100, false, true},
      {"none selected", {{100, false}, {250, false}}, 350, 0, false, false},
      {"zero-size selected", {{0, true}}, 0, 0, true, true},
      {"beyond 32 bits", {{5'000'000'000, true}, {5'000'000'000, true}}, 10'000'000'000, 10'000'000'000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<JunkItem> items;
    for (auto [size, selected] : c.items) items.emplace_back("t", "/p", size, "d", selected);
    const JunkGroup group(JunkType::logs, "Logs", "About logs", items);
    EXPECT_EQ(group.totalSize(), c.total);
    EXPECT_EQ(group.selectedSize(), c.selected);
    EXPECT_EQ(group.allSelected(), c.all);
    EXPECT_EQ(group.hasSomeSelected(), c.some);
  }
}

TEST(JunkGroup, FieldsIdentityAndFormattedTotals) {
  // Only a is selected, as b passes false: the total is 2,000,000 + 500,000, or 2.5 MB, and the
  // selected part is 2 MB.
  const JunkGroup group(JunkType::trash, "Trash", "Items",
                        {JunkItem("a", "/a", 2'000'000, "d"), JunkItem("b", "/b", 500'000, "d", false)});
  EXPECT_EQ(group.type, JunkType::trash);
  EXPECT_EQ(group.title, "Trash");
  EXPECT_EQ(group.description, "Items");
  EXPECT_EQ(group.items[0].title, "a");
  EXPECT_EQ(group.formattedTotalSize(), "2.5 MB");
  EXPECT_EQ(group.formattedSelectedSize(), "2 MB");
  EXPECT_NE(group.id, JunkGroup(JunkType::trash, "Trash", "Items", {}).id);
}
