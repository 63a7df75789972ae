/*
 * Checks the treemap layout by feeding it lists of file sizes and a rectangle, then comparing the
 * returned nodes with geometry worked out by hand. The cases pin down which inputs yield nodes,
 * how entries are ordered and grouped into strips, and how extreme sizes behave. Later tests cover
 * what surrounds the geometry: fresh identifiers, agreement between the list overload and the
 * prepared input, and shared ownership of the items by the nodes.
 */
#include "storage_test_support.h"
#include "views/storage/treemap_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace storage_test;

namespace {

// The tolerance of 0.01 matches expected values written to two decimals, such as 171.43 for 300 *
// 4 / 7.
void expectRect(const QRectF& actual, double x, double y, double w, double h) {
  EXPECT_NEAR(actual.x(), x, 0.01);
  EXPECT_NEAR(actual.y(), y, 0.01);
  EXPECT_NEAR(actual.width(), w, 0.01);
  EXPECT_NEAR(actual.height(), h, 0.01);
}

}  // namespace

// The sizes add up to 24 over 240000 square points, so one unit is worth 10000. The two sixes fill
// a column 120000 / 400 = 300 wide. The rest is 300 x 400, so 4 and 3 form a row across its top,
// 70000 / 300 = 233.33 high. In the 300 x 166.67 left over, each of 2, 2 and 1 gets a column of
// its own, because stacking the two twos would make them 240 x 83.33, further from square than 120
// x 166.67.
TEST(TreemapLayout, WorkedExample) {
  const FileItemList items = filesOfSizes({6, 6, 4, 3, 2, 2, 1});
  const auto nodes = TreemapLayout::computeLayout(items, QRectF(0, 0, 600, 400));
  struct Expected {
    double x, y, w, h, percentage;
  };
  const Expected expected[] = {
      {0, 0, 300, 200, 0.25},           {0, 200, 300, 200, 0.25},          {300, 0, 171.43, 233.33, 0.1667},
      {471.43, 0, 128.57, 233.33, 0.125}, {300, 233.33, 120, 166.67, 0.0833}, {420, 233.33, 120, 166.67, 0.0833},
      {540, 233.33, 60, 166.67, 0.0417},
  };
  ASSERT_EQ(nodes.size(), std::size(expected));
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    // The sizes are given in descending order already, so sorting leaves node i on item i.
    EXPECT_EQ(nodes[i].item, items[i]);
    expectRect(nodes[i].rect, expected[i].x, expected[i].y, expected[i].w, expected[i].h);
    EXPECT_NEAR(nodes[i].percentage, expected[i].percentage, 0.0001);
  }
}

// A side must be greater than 10 and finite for anything to be laid out. Entries of size zero or
// less are dropped one by one, so {0, 7, -3, 2} still yields two nodes.
TEST(TreemapLayout, InputsThatAreNotLaidOut) {
  struct Case {
    const char* what;
    std::vector<int64_t> sizes;
    QRectF rect;
    size_t nodes;
  };
  const Case cases[] = {
      {"no items", {}, QRectF(0, 0, 100, 100), 0},
      {"width of 10", {5}, QRectF(0, 0, 10, 100), 0},
      {"height of 10", {5}, QRectF(0, 0, 100, 10), 0},
      {"width below 10", {5}, QRectF(0, 0, 3, 100), 0},
      {"just over 10", {5}, QRectF(0, 0, 10.5, 10.5), 1},
      {"all sizes 0", {0, 0, 0}, QRectF(0, 0, 100, 100), 0},
      {"zero and negative among others", {0, 7, -3, 2}, QRectF(0, 0, 100, 100), 2},
      {"infinite rectangle", {5}, QRectF(0, 0, std::numeric_limits<double>::infinity(), 100), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreemapLayout::computeLayout(filesOfSizes(c.sizes), c.rect).size(), c.nodes);
  }
}

TEST(TreemapLayout, SingleItemCoversTheRectangle) {
  const auto nodes = TreemapLayout::computeLayout(filesOfSizes({42}), QRectF(5, 7, 300, 200));
  ASSERT_EQ(nodes.size(), 1u);
  expectRect(nodes[0].rect, 5, 7, 300, 200);
  EXPECT_DOUBLE_EQ(nodes[0].percentage, 1.0);
}

// Ties must keep the order of the input, so the sort has to be stable for equal sizes. Otherwise
// equal files could swap places between layouts.
TEST(TreemapLayout, EqualSizesKeepTheirGivenOrder) {
  const FileItemList items = filesOfSizes({1, 5, 5});
  const auto nodes = TreemapLayout::computeLayout({items[1], items[2]}, QRectF(0, 0, 200, 100));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].item, items[1]);
  EXPECT_EQ(nodes[1].item, items[2]);
  expectRect(nodes[0].rect, 0, 0, 100, 100);
  expectRect(nodes[1].rect, 100, 0, 100, 100);
  // Sorted largest first whatever the given order.
  const auto sorted = TreemapLayout::computeLayout(items, QRectF(0, 0, 200, 100));
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted.back().item, items[0]);
}

// With equal sides either direction would fit, and the rule picks a column: 3 of 4 takes 75 x 100
// at the left. A row across the top would give 100 x 75 instead.
TEST(TreemapLayout, SquareRemainderBecomesAColumnAtTheLeft) {
  const auto nodes = TreemapLayout::computeLayout(filesOfSizes({3, 1}), QRectF(0, 0, 100, 100));
  ASSERT_EQ(nodes.size(), 2u);
  expectRect(nodes[0].rect, 0, 0, 75, 100);
  expectRect(nodes[1].rect, 75, 0, 25, 100);
}

// Each entry is worth 5000 square points. One alone in the first column is 50 x 100, two are 100 x
// 50 each, and both have a ratio of 2, so a tie must extend the strip. A third would make the
// column 150 wide with cells 33.3 high, a ratio of 4.5, which closes it.
TEST(TreemapLayout, EqualWorstRatioGrowsTheRow) {
  // worst([a]) and worst([a, a]) are both exactly 2 here: the second entry joins the first column.
  const auto nodes = TreemapLayout::computeLayout(filesOfSizes({1, 1, 1, 1}), QRectF(0, 0, 200, 100));
  ASSERT_EQ(nodes.size(), 4u);
  expectRect(nodes[0].rect, 0, 0, 100, 50);
  expectRect(nodes[1].rect, 0, 50, 100, 50);
  expectRect(nodes[2].rect, 100, 0, 100, 50);
  expectRect(nodes[3].rect, 100, 50, 100, 50);
}

// The proportional area of the small entry would be about 0.00000001 square points, so its area is
// raised to 1. The percentage comes from the sizes, not from the raised area.
TEST(TreemapLayout, TinyShareGetsOneSquarePointButKeepsItsPercentage) {
  const int64_t huge = 1'000'000'000'000;
  const auto nodes = TreemapLayout::computeLayout(filesOfSizes({huge, 1}), QRectF(0, 0, 100, 100));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_NEAR(nodes[1].rect.width() * nodes[1].rect.height(), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(nodes[1].percentage, 1.0 / (double(huge) + 1));
}

// Checks properties instead of exact rectangles: coordinates are finite, widths and heights are
// not negative, and the percentages still add up to 1.
TEST(TreemapLayout, GeometryStaysFiniteWhateverTheSizes) {
  struct Case {
    const char* what;
    std::vector<int64_t> sizes;
    QRectF rect;
  };
  // The huge entry alone claims nearly all of the 10000 square points. With the minimum of 1 for
  // each of the 5000 tiny ones, the areas ask for about 15000, so the free space runs out before
  // the entries do.
  std::vector<int64_t> hugeAndTiny{1'000'000'000'000'000};
  hugeAndTiny.insert(hugeAndTiny.end(), 5000, 1);
  std::vector<int64_t> manyEqual(3000, 7);
  const int64_t max = std::numeric_limits<int64_t>::max();
  const Case cases[] = {
      {"one huge item beside thousands of tiny ones", hugeAndTiny, QRectF(0, 0, 100, 100)},
      {"thousands of items in a narrow strip", manyEqual, QRectF(0, 0, 11, 900)},
      {"sizes whose sum overflows 64 bits", {max, max, max, 1}, QRectF(0, 0, 300, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto nodes = TreemapLayout::computeLayout(filesOfSizes(c.sizes), c.rect);
    ASSERT_EQ(nodes.size(), c.sizes.size());
    double percentages = 0;
    for (const TreemapNode& node : nodes) {
      ASSERT_TRUE(std::isfinite(node.rect.x()) && std::isfinite(node.rect.y()));
      ASSERT_TRUE(std::isfinite(node.rect.width()) && std::isfinite(node.rect.height()));
      ASSERT_GE(node.rect.width(), 0);
      ASSERT_GE(node.rect.height(), 0);
      ASSERT_TRUE(std::isfinite(node.percentage));
      percentages += node.percentage;
    }
    EXPECT_NEAR(percentages, 1.0, 1e-9);
  }
}

// Identifiers differ within a layout and between two layouts of the same input, so they can't be
// used to match a node with its counterpart in an earlier result.
TEST(TreemapLayout, EveryLayoutDrawsFreshIdentifiers) {
  const FileItemList items = filesOfSizes({3, 2});
  const auto first = TreemapLayout::computeLayout(items, QRectF(0, 0, 100, 100));
  const auto second = TreemapLayout::computeLayout(items, QRectF(0, 0, 100, 100));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].id, first[1].id);
  EXPECT_NE(first[0].id, second[0].id);
  EXPECT_FALSE(first[0].id.isNull());
}

TEST(TreemapLayout, PreparedInputLaysOutAsTheListDoesAtEverySize) {
  std::vector<int64_t> many;
  // Five sizes from 100000 up dominate the other 495, which lie below 1000. Since 7919 and 1000
  // share no factor, the sizes are all different and the order doesn't depend on ties.
  for (int i = 0; i < 500; ++i) many.push_back((i * 7919) % 1000 + (i < 5 ? 100000 : 0));
  const std::vector<std::vector<int64_t>> lists = {{6, 6, 4, 3, 2, 2, 1}, {0, 7, -3, 2}, {1, 5, 5}, many, {}};
  const QRectF rects[] = {QRectF(0, 0, 600, 400), QRectF(5, 7, 11, 900), QRectF(0, 0, 10, 100), QRectF(0, 0, 333.3, 217.9)};
  for (const auto& sizes : lists) {
    const SharedItems items = shareItems(filesOfSizes(sizes));
    // Prepared once and then used for four rectangles, so a layout must not alter the input. The
    // 10 x 100 rectangle is too narrow and has to give no nodes by either route.
    const TreemapInput input(items);
    for (const QRectF& rect : rects) {
      SCOPED_TRACE(testing::Message() << sizes.size() << " items in " << rect.width() << "x" << rect.height());
      const auto expected = TreemapLayout::computeLayout(*items, rect);
      const auto actual = TreemapLayout::computeLayout(input, rect);
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].item, expected[i].item);
        EXPECT_EQ(actual[i].item, input.item(i));  // the index-th node shows the index-th entry
        EXPECT_EQ(actual[i].rect, expected[i].rect);  // exactly, not nearly
        EXPECT_EQ(actual[i].percentage, expected[i].percentage);
      }
    }
  }
}

// The list goes out of scope before the nodes are read, so the nodes must share ownership of their
// items. The weak pointer watches without keeping the item alive itself, and once the nodes are
// cleared nothing else may still hold it.
TEST(TreemapLayout, NodesKeepTheirItemsAliveAfterTheList) {
  std::vector<TreemapNode> nodes;
  std::weak_ptr<FileItem> watched;
  {
    const FileItemList items = filesOfSizes({3, 2, 1});
    watched = items[1];
    nodes = TreemapLayout::computeLayout(items, QRectF(0, 0, 100, 100));
  }
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(nodes[1].item->size(), 2);
  nodes.clear();
  EXPECT_TRUE(watched.expired());
}
