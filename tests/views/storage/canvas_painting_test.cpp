#include "storage_test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

using namespace storage_test;

// The canvases paint from a cached picture with the hovered and selected pieces redrawn over it:
// the picture must come back exactly when the hover goes, and follow the theme.
namespace {

QImage picture(QWidget* card) { return card->grab().toImage(); }

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    root = build(folder("root", {folder("Docs", {file("a.pdf", 300, FileCategory::document), file("b.pdf", 100)}),
                                 file("movie.mp4", 400, FileCategory::video), file("song.mp3", 200, FileCategory::audio)}));
  }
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
  const QPointF inside = view.nodes()[1].rect.center();
  hover(view.cardArea(), inside);
  EXPECT_NE(picture(view.cardArea()), plain);
  leave(view.cardArea());
  EXPECT_EQ(picture(view.cardArea()), plain);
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
  const double angle = (docs.startAngle + docs.endAngle) / 2 * std::numbers::pi / 180, r = 0.43 * view.ringRadius();
  hover(view.cardArea(), view.ringCenter() + QPointF(r * std::cos(angle), r * std::sin(angle)));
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
  EXPECT_NE(picture(treemap.cardArea()), treemapBefore);
  EXPECT_NE(picture(rings.cardArea()), ringsBefore);
}
