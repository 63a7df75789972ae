/*
 * Compares what the treemap and rings canvases paint, pixel by pixel. The fixture holds one tree,
 * theme and selection; a test builds a canvas on them, grabs its card as an image, changes hover,
 * selection, theme or size, and grabs again. Hover and selection must vanish exactly, while a
 * resized picture may differ slightly from one painted afresh. The last test needs no widget: it
 * paints single treemap cells into images and compares them with the same shapes drawn from curved
 * paths.
 */
#include "storage_test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"
#include "views/storage/treemap_cell.h"
#include "widgets/colors.h"
#include "widgets/paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using namespace storage_test;

// The canvases paint from a cached picture with the hovered and selected pieces redrawn over it:
// the picture must come back exactly when the hover goes, and follow the theme.
namespace {

// grab renders the widget at once, so a test sees the effect of a change without running the event
// loop, and comparing two results compares their pixels.
QImage picture(QWidget* card) { return card->grab().toImage(); }

// The canvases get pointers to the theme and selection held here. Tests create them as locals, so
// they are destroyed before these members.
class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Docs adds up to 400, as large as movie.mp4, and song.mp3 has 200, so every piece is big
    // enough to be drawn and hit.
    root = build(folder("root", {folder("Docs", {file("a.pdf", 300, FileCategory::document), file("b.pdf", 100)}),
                                 file("movie.mp4", 400, FileCategory::video), file("song.mp3", 200, FileCategory::audio)}));
  }
  // Done here rather than at the end of a test, so that it also runs when a failed ASSERT leaves
  // the test early.
  void TearDown() override { theme.setCurrentThemeName(ThemeManager::kDefaultThemeName); }
  ThemeManager theme;
  ItemSelection selection;
  FileItemPtr root;
};

}  // namespace

TEST_F(Painting, TreemapHoverAndSelectionLeaveNoTrace) {
  TreemapCanvasView view(&theme, *root->children(), &selection, nullptr, nullptr);
  showSized(view, {500, 400});
  const QImage plain = picture(view.cardArea());
  // Node 1 is hovered and node 0 selected later, so two different cells are redrawn over the
  // cached picture and have to be restored.
  const QPointF inside = view.nodes()[1].rect.center();
  hover(view.cardArea(), inside);
  EXPECT_NE(picture(view.cardArea()), plain);
  leave(view.cardArea());
  EXPECT_EQ(picture(view.cardArea()), plain);
  // The selection changes through the shared object, not by a click, so the view has to follow its
  // changes.
  selection.setSelected(view.nodes()[0].item);
  EXPECT_NE(picture(view.cardArea()), plain);
  selection.setSelected(nullptr);
  EXPECT_EQ(picture(view.cardArea()), plain);
}

TEST_F(Painting, RingsHoverAndSelectionLeaveNoTrace) {
  ColorRingsCanvasView view(&theme, root, *root->children(), &selection, nullptr, nullptr);
  showSized(view, {500, 400});
  const QImage plain = picture(view.cardArea());
  const SunburstSector& docs = view.sectors().front();
  // Middle of the sector: the mean of its angles, turned from degrees to radians, at 0.43 of the
  // radius, which lies in the innermost ring. Docs is a direct child of the folder, so its sector
  // is there.
  const double angle = (docs.startAngle + docs.endAngle) / 2 * std::numbers::pi / 180, r = 0.43 * view.ringRadius();
  hover(view.cardArea(), view.ringCenter() + QPointF(r * std::cos(angle), r * std::sin(angle)));
  // Without a sector really under the pointer, the comparisons after it would say nothing about
  // hovering.
  ASSERT_TRUE(view.hoveredSector());
  EXPECT_NE(picture(view.cardArea()), plain);
  leave(view.cardArea());
  EXPECT_EQ(picture(view.cardArea()), plain);
  selection.setSelected(docs.item);
  EXPECT_NE(picture(view.cardArea()), plain);
  selection.setSelected(nullptr);
  EXPECT_EQ(picture(view.cardArea()), plain);
}

TEST_F(Painting, ThemeChangeRepaintsTheCards) {
  TreemapCanvasView treemap(&theme, *root->children(), &selection, nullptr, nullptr);
  ColorRingsCanvasView rings(&theme, root, *root->children(), &selection, nullptr, nullptr);
  showSized(treemap, {400, 300});
  showSized(rings, {400, 300});
  const QImage treemapBefore = picture(treemap.cardArea()), ringsBefore = picture(rings.cardArea());
  theme.setCurrentThemeName("Deep Ocean");
  // No events are processed after the switch, so the cached picture has to be dropped by the next
  // paint at the latest.
  EXPECT_NE(picture(treemap.cardArea()), treemapBefore);
  EXPECT_NE(picture(rings.cardArea()), ringsBefore);
}

namespace {

// Largest difference of one channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
  // One common format makes the channels comparable. With premultiplied alpha a nearly transparent
  // pixel has small colour values, so faint edges do not count as large colour differences. Both
  // images must have the same size, because the loops use the first one's.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

}  // namespace

TEST_F(Painting, SlowContentHoldsItsPictureUntilTheSizeRests) {
  // Factories rather than views: each pass needs a fresh canvas that has no picture from an
  // earlier pass.
  const std::function<std::unique_ptr<VisualizerFrame>()> canvases[] = {
      [&] { return std::make_unique<TreemapCanvasView>(&theme, *root->children(), &selection, nullptr, nullptr); },
      [&] {
        return std::make_unique<ColorRingsCanvasView>(&theme, root, *root->children(), &selection, nullptr, nullptr);
      },
  };
  for (const auto& make : canvases) {
    // The reference is shown at the final size straight away and so never goes through a resize.
    auto exact = make();
    showSized(*exact, {540, 410});
    const QImage atRest = picture(exact->cardArea());
    for (const bool slow : {false, true}) {
      SCOPED_TRACE(std::string(exact->metaObject()->className()) + (slow ? " slow" : " fast"));
      auto view = make();
      // A budget of 0 makes every paint count as slow and 1e9 none, so the outcome does not depend
      // on the speed of the machine.
      view->setFrameBudget(slow ? 0 : 1e9);
      showSized(*view, {500, 400});
      view->resize(520, 400);  // painted at a new size: the picture a resize holds
      QApplication::processEvents();
      // The second resize, right after the one to 520 by 400, is the one that may be answered with
      // the old picture.
      view->resize(540, 410);
      QApplication::processEvents();
      EXPECT_EQ(view->isHoldingPicture(), slow);
      const QImage during = picture(view->cardArea());
      if (slow) {
        EXPECT_GT(largestDifference(during, atRest), 32);  // the old picture stretched
        // Hit tests already follow the new size.
        if (auto* treemap = qobject_cast<TreemapCanvasView*>(view.get())) {
          // Only the picture lags behind: the cell rectangles must already equal those of the
          // canvas built at 540 by 410.
          EXPECT_EQ(treemap->nodes().front().rect, static_cast<TreemapCanvasView*>(exact.get())->nodes().front().rect);
        }
        // Nothing else is done to the view: the hold has to end by itself within two seconds once
        // the size stays put.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isHoldingPicture(); }, 2000));
      }
      // Slow or fast, the final picture must match the reference to within 2 of 255 per channel;
      // the small allowance is for rounding.
      EXPECT_LE(largestDifference(picture(view->cardArea()), atRest), 2);
    }
  }
}

TEST_F(Painting, AContentChangeEndsTheHold) {
  TreemapCanvasView view(&theme, *root->children(), &selection, nullptr, nullptr);
  // With no budget at all, the second resize is sure to start a hold.
  view.setFrameBudget(0);
  showSized(view, {500, 400});
  view.resize(520, 400);
  QApplication::processEvents();
  view.resize(540, 410);
  QApplication::processEvents();
  ASSERT_TRUE(view.isHoldingPicture());
  // The held picture shows cells of the old threshold, so it must go at once, without waiting for
  // the size to rest.
  view.setMinSizeThreshold(sizeThresholds()[1].bytes);
  EXPECT_FALSE(view.isHoldingPicture());
}

// A cell's fill and outline are polygons standing in for the rounded rectangle: they must cover what
// the curved path covers, at both pixel ratios, for large, small and thin cells and every pen.
TEST(TreemapCellPainting, PolygonCornersCoverWhatTheCurvesCover) {
  const auto item = build(file("a.pdf", 10, FileCategory::document));
  const TreemapNode node(item, QRectF(0, 0, 60, 40), 1);
  // The painter cuts the curves of a small cell coarsely, so there the two differ more.
  struct Case {
    QRectF frame;
    double fillTolerance, outlineTolerance;
  };
  // The positions are fractional so that edges cross pixels and antialiasing is compared too. In
  // the second and third frames the radius of 6 is more than half a side, so the corners take up
  // the full width.
  const Case cases[] = {{QRectF(3.3, 2.7, 40.6, 30.2), 0.02, 0.06},
                        {QRectF(2.2, 1.7, 5.5, 3.1), 0.06, 0.2},
                        {QRectF(2.5, 2.5, 1.5, 20), 0.06, 0.2}};
  const QPen pens[] = {TreemapNodeCell::outlinePen(false, false, QColor()),
                       TreemapNodeCell::outlinePen(false, true, Qt::blue),
                       TreemapNodeCell::outlinePen(true, false, QColor())};
  for (const qreal ratio : {1.0, 2.0})
    for (const auto& [frame, fillTolerance, outlineTolerance] : cases) {
      SCOPED_TRACE(
          QStringLiteral("ratio %1, frame %2x%3").arg(ratio).arg(frame.width()).arg(frame.height()).toStdString());
      // Paints into a fresh transparent image, 60 by 40 in logical points whatever the ratio, so
      // both versions of a shape are drawn under equal conditions.
      const auto draw = [&](const std::function<void(QPainter&)>& paint) {
        QImage image = ui::transparentImage(QSize(60, 40), ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        return image;
      };
      // Sums the alpha of all device pixels, a measure of painted area: 100 opaque pixels give
      // 25500, and 200 half-covered ones about the same.
      const auto coverage = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
        return sum;
      };
      const QImage fill = draw([&](QPainter& p) { TreemapNodeCell::paintFill(p, node, frame, false); });
      const QImage curvedFill = draw([&](QPainter& p) {
        // The expected fill, built independently: the category colour running diagonally from 65%
        // to 45% opacity. A change to the cell's gradient or radius has to be repeated here.
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        const QColor color = file_category::color(FileCategory::document);
        gradient.setColorAt(0, ui::withAlpha(color, 0.65));
        gradient.setColorAt(1, ui::withAlpha(color, 0.45));
        p.fillPath(ui::roundedRect(frame, 6), gradient);
      });
      // The two checks complement each other. The sum finds area missing or added overall, by 2%
      // at most for the large frame, and the per-pixel limit finds a local gap that the sum would
      // hide.
      EXPECT_NEAR(coverage(fill), coverage(curvedFill), fillTolerance * coverage(curvedFill));
      EXPECT_LE(largestDifference(fill, curvedFill), 48);
      // Strokes follow the same scheme with wider tolerances, since a thin line is nearly all edge
      // and small differences weigh more.
      for (const QPen& pen : pens) {
        SCOPED_TRACE(pen.widthF());
        const QImage outline = draw([&](QPainter& p) { TreemapNodeCell::paintOutline(p, frame, pen); });
        const QImage curved = draw([&](QPainter& p) { p.strokePath(ui::roundedRect(frame, 6), pen); });
        EXPECT_NEAR(coverage(outline), coverage(curved), outlineTolerance * coverage(curved));
        EXPECT_LE(largestDifference(outline, curved), 96);
      }
    }
}
