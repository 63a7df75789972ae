/*
 * Tests how a list of sized items becomes the coloured ring sectors of a sunburst chart, how a
 * point is matched to a sector, and how a sector's outline is drawn. The layout tests build a
 * small item tree, pass the root's children and size to computeSunburstSectors, and check the flat
 * list it returns, where a parent stands directly before its descendants. Angles are in degrees
 * there and in the hit test, but in radians for the drawn shape. They start at the right and grow
 * clockwise, because y points down.
 */
#include "storage_test_support.h"
#include "views/storage/sunburst_sectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace storage_test;

namespace {

// The colour comes in by value, so the palette entry stays as it is. The opacity multiplies the
// alpha already there instead of replacing it.
QColor atOpacity(QColor color, double opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

// The tolerance absorbs rounding in QColor's integer channels, yet is only about half of an 8-bit
// step (1/255 is roughly 0.0039), so a channel that is one such step off still fails.
void expectColor(const QColor& actual, const QColor& expected) {
  EXPECT_NEAR(actual.redF(), expected.redF(), 0.002);
  EXPECT_NEAR(actual.greenF(), expected.greenF(), 0.002);
  EXPECT_NEAR(actual.blueF(), expected.blueF(), 0.002);
  EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.002);
}

}  // namespace

// Shares are of the whole 1000, not of the parent: a1x has 200/1000 = 0.2 although it fills two
// thirds of a1. C gets its ring-1 sector from the size given to it, but no ring 2, since its only
// child has size 0.
TEST(SunburstSectors, ThreeLevelTree) {
  // A (600: a1 (a1x 200, a1y 100), a2 200, a3 100), B 300, C (100, children of size 0).
  const FileItemPtr root = build(folder("root", {
                                                    folder("A", {folder("a1", {file("a1x", 200), file("a1y", 100)}),
                                                                 file("a2", 200), file("a3", 100)}),
                                                    file("B", 300),
                                                    folder("C", {file("c0", 0)}, 100),
                                                }));
  const auto sectors = computeSunburstSectors(*root->children(), root->size());
  const auto& palette = ringColorPalette();
  struct Expected {
    const char* name;
    int64_t level;
    double start, end, percentage;
    QColor color;
  };
  // A takes 600/1000 of 360 = 216 degrees, less 0.5 at each end, so its children divide 215. a1 is
  // half of A: 107.5 degrees from 0.5 to 108, trimmed by 0.3 at each end to 0.8 and 107.7. Its
  // children divide the remaining 106.9 and are trimmed by 0.2, so a1x ends near 71.87.
  const double aSpan = 215, a1Sweep = 107.5, a1Span = 107.7 - 0.8;
  // Descendants keep the palette colour of their ring-1 ancestor; only the opacity varies with the
  // ring and the position among siblings.
  const Expected expected[] = {
      {"A", 1, 0.5, 215.5, 0.6, palette[0]},
      {"a1", 2, 0.8, 107.7, 0.3, atOpacity(palette[0], 0.85)},
      {"a1x", 3, 1.0, 0.8 + a1Span * 2 / 3 - 0.2, 0.2, atOpacity(palette[0], 0.7)},
      {"a1y", 3, 0.8 + a1Span * 2 / 3 + 0.2, 0.8 + a1Span - 0.2, 0.1, atOpacity(palette[0], 0.9)},
      {"a2", 2, 0.5 + a1Sweep + 0.3, 0.5 + a1Sweep + aSpan / 3 - 0.3, 0.2, palette[0]},
      {"a3", 2, 0.5 + a1Sweep + aSpan / 3 + 0.3, 0.5 + aSpan - 0.3, 0.1, atOpacity(palette[0], 0.85)},
      {"B", 1, 216.5, 323.5, 0.3, palette[1]},
      {"C", 1, 324.5, 359.5, 0.1, palette[2]},
  };
  // This has to be fatal: the loop runs to sectors.size() and would read past the table if there
  // were more sectors than rows.
  ASSERT_EQ(sectors.size(), std::size(expected));
  for (size_t i = 0; i < sectors.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(sectors[i].item->name(), e.name);
    EXPECT_EQ(sectors[i].level, e.level);
    EXPECT_NEAR(sectors[i].startAngle, e.start, 1e-9);
    EXPECT_NEAR(sectors[i].endAngle, e.end, 1e-9);
    EXPECT_NEAR(sectors[i].percentage, e.percentage, 1e-12);
    const RingGeometry& ring = ringGeometry(int(e.level));
    EXPECT_DOUBLE_EQ(sectors[i].innerRadiusRatio, ring.innerRadiusRatio);
    EXPECT_DOUBLE_EQ(sectors[i].outerRadiusRatio, ring.outerRadiusRatio);
    expectColor(sectors[i].color, e.color);
  }
}

// The bounds are fractions of the chart radius. They leave empty bands from 0.58 to 0.61 and from
// 0.84 to 0.86 between the rings.
TEST(SunburstSectors, RingBoundsAndPalette) {
  const double bounds[3][2] = {{0.28, 0.58}, {0.61, 0.84}, {0.86, 0.98}};
  for (int level = 1; level <= 3; ++level) {
    EXPECT_DOUBLE_EQ(ringGeometry(level).innerRadiusRatio, bounds[level - 1][0]);
    EXPECT_DOUBLE_EQ(ringGeometry(level).outerRadiusRatio, bounds[level - 1][1]);
  }
  const auto& palette = ringColorPalette();
  expectColor(palette[0], QColor::fromRgbF(1.0f, 0.28f, 0.38f));
  expectColor(palette[4], QColor::fromRgbF(0.3f, 0.55f, 1.0f));
  expectColor(palette[11], QColor::fromRgbF(0.85f, 0.4f, 0.65f));
}

// A total of zero or less gives nothing even when the items have sizes. Items that add up to 0
// give nothing even under a positive total, as no shares can be formed from them.
TEST(SunburstSectors, NothingToDraw) {
  EXPECT_TRUE(computeSunburstSectors(filesOfSizes({5, 3}), 0).empty());
  EXPECT_TRUE(computeSunburstSectors(filesOfSizes({5, 3}), -1).empty());
  EXPECT_TRUE(computeSunburstSectors(filesOfSizes({0, 0}), 100).empty());
  EXPECT_TRUE(computeSunburstSectors({}, 100).empty());
}

TEST(SunburstSectors, TotalSizeOnlyGatesTheRings) {
  // Angles and shares come from the items themselves, not from the folder size passed in.
  const auto sectors = computeSunburstSectors(filesOfSizes({1, 1}), 999);
  // Two equal items get 180 degrees each, so the second starts at 180 plus the 0.5 trim. Dividing
  // by 999 would have made each share about 0.001.
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_DOUBLE_EQ(sectors[0].percentage, 0.5);
  EXPECT_DOUBLE_EQ(sectors[1].startAngle, 180.5);
}

// Colours go by position, so reordering items of equal size would also swap their colours.
TEST(SunburstSectors, EqualSizesKeepOrderAndColours) {
  const FileItemList items = filesOfSizes({5, 5, 5});
  const auto sectors = computeSunburstSectors(items, 15);
  ASSERT_EQ(sectors.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sectors[i].item, items[i]);
    expectColor(sectors[i].color, ringColorPalette()[i]);
  }
}

TEST(SunburstSectors, NarrowItemsAreWidenedOrSkipped) {
  // X 358.56 degrees; Y 1.08 degrees, drawn 0.5 wide, whose children share a span of 0.5 degrees,
  // too narrow for any of them; a sliver of 0.36 degrees gets no sector.
  const FileItemPtr root = build(folder("root", {file("X", 996), folder("Y", {file("y0", 2), file("y1", 1)}),
                                                 file("tiny", 1)}));
  // Y covers 358.56 to 359.64. Trimming 0.5 at both ends would leave 0.08 degrees, so the trimmed
  // start is kept and the end is set 0.5 after it, at 359.56.
  const auto sectors = computeSunburstSectors(*root->children(), root->size());
  ASSERT_EQ(sectors.size(), 2u);
  EXPECT_EQ(sectors[1].item->name(), "Y");
  EXPECT_NEAR(sectors[1].startAngle, 358.56 + 0.5, 1e-9);
  EXPECT_NEAR(sectors[1].endAngle, sectors[1].startAngle + 0.5, 1e-9);
  expectColor(sectors[1].color, ringColorPalette()[1]);
}

TEST(SunburstSectors, RingThreeNeedsAChildSweepAboveSixDegrees) {
  // One ring-1 folder spans 359 degrees for its children.
  struct Case {
    int64_t small, large;
    size_t ring3;
  };
  // The sizes add up to 359 and 35900, so one unit is one degree in the first case and a hundredth
  // in the second. The limit itself is excluded: 6.0 gives no ring 3, 6.01 does.
  const Case cases[] = {{6, 353, 0}, {601, 35299, 1}};  // sweeps of exactly 6.0 and of 6.01
  for (const Case& c : cases) {
    SCOPED_TRACE(c.small);
    // "large" is a file, so "g" is the only item that can reach ring 3. The explicit size of
    // "small" sets its sweep, whatever the size of "g".
    const FileItemPtr root = build(folder("root", {folder("A", {folder("small", {file("g", 10)}, c.small),
                                                                file("large", c.large)})}));
    const auto sectors = computeSunburstSectors(*root->children(), root->size());
    size_t ring3 = 0;
    for (const auto& s : sectors) ring3 += s.level == 3;
    EXPECT_EQ(ring3, c.ring3);
  }
}

// The sizes rise from 100 to 109, so the largest come last in the input but must come first in the
// ring.
TEST(SunburstSectors, RingThreeShowsAtMostTheEightLargest) {
  std::vector<Node> grandchildren;
  for (int i = 0; i < 10; ++i) grandchildren.push_back(file("g" + std::to_string(i), 100 + i));
  const FileItemPtr root = build(folder("root", {folder("A", {folder("wide", grandchildren)})}));
  const auto sectors = computeSunburstSectors(*root->children(), root->size());
  std::vector<std::string> ring3;
  double end = 0;
  for (const auto& s : sectors)
    if (s.level == 3) ring3.push_back(s.item->name()), end = s.endAngle;
  ASSERT_EQ(ring3.size(), 8u);
  EXPECT_EQ(ring3.front(), "g9");
  EXPECT_EQ(ring3.back(), "g2");
  // The share of the two left out stays empty at the end of the parent's span.
  EXPECT_LT(end, sectors[1].endAngle - 30);
}

// Each item has a third of the circle, so width is not what keeps ring 2 away: one is a file, one
// has children adding up to 0, and one has no child list.
TEST(SunburstSectors, FilesAndEmptyFoldersHaveNoRingTwo) {
  const FileItemPtr root = build(folder("root", {file("f", 50), folder("zeros", {file("z", 0)}, 50),
                                                 collapsed("unread", 50)}));
  const auto sectors = computeSunburstSectors(*root->children(), root->size());
  ASSERT_EQ(sectors.size(), 3u);
  for (const auto& s : sectors) EXPECT_EQ(s.level, 1);
}

// With a radius of 100 the ratios read as distances: 0.28 to 0.58 is 28 to 58 from the centre.
// Both radii and both angles of a sector count as inside it, and the result is an index into the
// list or -1.
TEST(SunburstSectors, HitTestAtRingAndAngleBounds) {
  const FileItemPtr item = build(file("x", 1));
  const std::vector<SunburstSector> sectors = {
      {QUuid(), item, 1, 0, 90, 0.28, 0.58, Qt::red, 0.5},
      {QUuid(), item, 2, 180, 270, 0.61, 0.84, Qt::red, 0.5},
  };
  const QPointF c(0, 0);
  struct Case {
    const char* what;
    QPointF point;
    int hit;
  };
  const Case cases[] = {
      {"start angle on the inner edge", {28, 0}, 0},
      {"start angle on the outer edge", {58, 0}, 0},
      {"just outside the outer edge", {58.01, 0}, -1},
      {"just inside the centre gap", {27.99, 0}, -1},
      {"end angle, straight down", {0, 40}, 0},
      {"below right lies in the sector", {30, 30}, 0},
      {"above right does not", {30, -30}, -1},
      {"ring 2 from 180 degrees", {-70, 0}, 1},
      {"ring 2 to 270 degrees, straight up", {0, -70}, 1},
      {"between the rings", {-59.5, 0}, -1},
      {"outside ring 3", {0, 99}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(hitTestSectors(sectors, c, 100, k.point), k.hit);
  }
  // Without a positive radius nothing is hit, not even the centre point.
  EXPECT_EQ(hitTestSectors(sectors, c, 0, {0, 0}), -1);
  EXPECT_EQ(hitTestSectors(sectors, c, -5, {-1, 0}), -1);
}

TEST(SunburstSectors, ShapeRunsClockwiseOnScreen) {
  const double pi = std::numbers::pi;
  const QRectF area(0, 0, 200, 200);  // centre (100, 100)
  // The radii are plain distances here, not ratios. (140, 140) is about 56.6 from the centre,
  // (105, 105) about 7.1 and (170, 170) about 99, so each miss below has a single cause.
  const QPainterPath quarter = AnnularSectorShape{0, pi / 2, 20, 80}.path(area);
  EXPECT_TRUE(quarter.contains(QPointF(140, 140)));   // below right
  EXPECT_FALSE(quarter.contains(QPointF(140, 60)));   // above right
  EXPECT_FALSE(quarter.contains(QPointF(105, 105)));  // inside the inner radius
  EXPECT_FALSE(quarter.contains(QPointF(170, 170)));  // beyond the outer radius
  // An inner radius of 0 gives a pie slice whose inner arc has radius 1.
  const QPainterPath pie = AnnularSectorShape{0, pi / 2, 0, 80}.path(area);
  // This point is about 4.2 from the centre, just past the small inner arc. An inner arc running
  // the long way round would move the left edge to 99.
  EXPECT_TRUE(pie.contains(QPointF(103, 103)));
  EXPECT_NEAR(pie.boundingRect().left(), 100, 1e-6);
}
