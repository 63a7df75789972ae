/*
 * Tests the treemap view through real widget events, and the pure helpers that place, label and
 * describe its cells. The fixture shows a view over a small tree and aims clicks, hovers and menus
 * at cell centres taken from the view's own layout. Results are read from the shared selection,
 * the hovered item, and the lists filled by the drill and trash callbacks. Clicks act late, since
 * a single click must first be ruled out as half of a double click, so tests wait before checking
 * them.
 */
#include "storage_test_support.h"
#include "test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/treemap_canvas_view.h"
#include "views/storage/treemap_cell.h"

#include <gtest/gtest.h>

using namespace storage_test;
using testing_support::waitUntil;

namespace {

// root > big (folder with children), empty (folder without entries), unread (never listed), doc.txt
class Treemap : public ::testing::Test {
 protected:
  // "empty" has a child list with nothing in it, while "unread" has no list at all. The view must
  // be shown and its events processed before nodes() is useful; a failed assertion here skips the
  // test body.
  void SetUp() override {
    root = build(folder("root", {folder("big", {file("inner", 500)}), folder("empty", {}, 300), collapsed("unread", 200),
                                 file("my doc.txt", 100, FileCategory::document)}));
    view = std::make_unique<TreemapCanvasView>(
        &theme, *root->children(), &selection, [this](const FileItemPtr& item) { drilled.push_back(item); },
        [this](const FileItemPtr& item) { trashed.push_back(item); });
    showSized(*view, {640, 460});
    ASSERT_FALSE(view->nodes().empty());
  }
  // Node rectangles are in the coordinates of cardArea(), so the events must be sent to that
  // widget and not to the view.
  QPoint centreOf(const std::string& name) const {
    for (const TreemapNode& node : view->nodes())
      if (node.item->name() == name) return node.rect.center().toPoint();
    ADD_FAILURE() << "no node " << name;
    return {};
  }
  FileItemPtr child(const std::string& name) const { return childNamed(root, name); }

  // Declared first, so the short interval is already set when SetUp creates the view and is
  // restored after the view is gone.
  ScopedDoubleClickInterval interval;
  ThemeManager theme;
  ItemSelection selection;
  FileItemPtr root;
  // Declared after the theme, selection and tree that it is given, so it is destroyed before them.
  std::unique_ptr<TreemapCanvasView> view;
  FileItemList drilled, trashed;
};

}  // namespace

// The cells have to tile the card: their areas add up to the card's area, with no gap left between
// node rectangles. The visible gutter comes only from the smaller frame drawn inside each one.
TEST_F(Treemap, LaysOutTheFilteredItemsInTheCard) {
  const QSize card = view->cardArea()->size();
  double area = 0;
  for (const TreemapNode& node : view->nodes()) {
    EXPECT_GE(node.rect.left(), -1e-9);
    EXPECT_LE(node.rect.right(), card.width() + 1e-9);
    area += node.rect.width() * node.rect.height();
  }
  EXPECT_NEAR(area, double(card.width()) * card.height(), 1e-6);
  EXPECT_EQ(view->nodes().front().item, child("big"));
  // No item here is larger than 500 bytes, so this threshold filters them all out and the empty
  // state appears.
  view->setMinSizeThreshold(sizeThresholds()[1].bytes);
  EXPECT_TRUE(view->nodes().empty());
  EXPECT_TRUE(view->isShowingEmptyState());
}

// Items without size still pass the filter, so the view is not in its empty state, but they have
// no area to lay out.
TEST_F(Treemap, ZeroSizedItemsGiveACardWithoutCellsOrEmptyState) {
  view->setItems(filesOfSizes({0, 0}));
  EXPECT_FALSE(view->isShowingEmptyState());
  EXPECT_TRUE(view->nodes().empty());
  EXPECT_EQ(view->nodeIndexAt(QPointF(50, 50)), -1);
}

TEST_F(Treemap, SingleClickSelectsOnceTheDoubleClickTimeHasPassed) {
  QTest::mouseClick(view->cardArea(), Qt::LeftButton, Qt::NoModifier, centreOf("my doc.txt"));
  EXPECT_EQ(selection.selected(), nullptr);  // could still become a double click
  // Waiting on the selection works only because it starts out null.
  ASSERT_TRUE(waitUntil([&] { return selection.selected() != nullptr; }));
  EXPECT_EQ(selection.selected(), child("my doc.txt"));
  // Clicking the selected cell keeps it selected.
  QTest::mouseClick(view->cardArea(), Qt::LeftButton, Qt::NoModifier, centreOf("my doc.txt"));
  // The selection is already set by now, so waiting for a non-null value would return before the
  // second click had acted.
  ASSERT_TRUE(clicksSettled(view.get()));
  EXPECT_EQ(selection.selected(), child("my doc.txt"));
}

TEST_F(Treemap, DoubleClickDrillsIntoAFolderWithChildrenOnce) {
  doubleClick(view->cardArea(), centreOf("big"));
  ASSERT_TRUE(clicksSettled(view.get()));
  // Comparing the whole list also catches a folder that is drilled into twice.
  EXPECT_EQ(drilled, FileItemList{child("big")});
  EXPECT_EQ(selection.selected(), nullptr);  // neither click selected
}

// Covers a folder with an empty child list, one whose list is absent, and a file. One wait after
// the loop is enough, because it lasts until no click is pending.
TEST_F(Treemap, DoubleClickThatDoesNothing) {
  for (const char* name : {"empty", "unread", "my doc.txt"}) {
    SCOPED_TRACE(name);
    doubleClick(view->cardArea(), centreOf(name));
  }
  ASSERT_TRUE(clicksSettled(view.get()));
  EXPECT_TRUE(drilled.empty());
  EXPECT_EQ(selection.selected(), nullptr);
}

TEST_F(Treemap, HoverFollowsThePointer) {
  hover(view->cardArea(), centreOf("big"));
  EXPECT_EQ(view->hoveredItem(), child("big"));
  // The gutter between cells belongs to no cell.
  const TreemapNode& first = view->nodes().front();
  // A cell's frame is inset by 1 on each side, so a point 0.5 from the right edge is inside the
  // node rectangle but outside the frame.
  hover(view->cardArea(), QPointF(first.rect.right() - 0.5, first.rect.center().y()));
  EXPECT_EQ(view->hoveredItem(), nullptr);
  hover(view->cardArea(), centreOf("my doc.txt"));
  EXPECT_EQ(view->hoveredItem(), child("my doc.txt"));
  leave(view->cardArea());
  EXPECT_EQ(view->hoveredItem(), nullptr);
  // A hover stays through new input; it marks nothing that is not shown.
  hover(view->cardArea(), centreOf("big"));
  view->setItems({});
  EXPECT_EQ(view->hoveredItem(), child("big"));
}

// The workspace object records copied and revealed paths, so these actions can be checked by
// value. Each step opens a new menu, as trigger() closes the one it used.
TEST_F(Treemap, ContextMenuEntriesAndActions) {
  ScopedWorkspace workspace;
  ItemContextMenu* menu = openContextMenu(view->cardArea(), view.get(), centreOf("my doc.txt"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu), fileMenu());
  trigger(menu, "Copy Path");
  // The path is copied as it is, with its space neither quoted nor escaped.
  EXPECT_EQ(workspace->copied, std::vector<QString>{"/t/root/my doc.txt"});

  menu = openContextMenu(view->cardArea(), view.get(), centreOf("big"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu), folderMenu());
  trigger(menu, "Show in File Manager");
  EXPECT_EQ(workspace->revealed, std::vector<platform::Path>{"/t/root/big"});

  menu = openContextMenu(view->cardArea(), view.get(), centreOf("big"));
  trigger(menu, "Zoom into Folder");
  EXPECT_EQ(drilled, FileItemList{child("big")});

  // Zooming into a folder without children does what a double click does: nothing.
  menu = openContextMenu(view->cardArea(), view.get(), centreOf("empty"));
  trigger(menu, "Zoom into Folder");
  // The one entry is still the earlier zoom into "big".
  EXPECT_EQ(drilled.size(), 1u);

  menu = openContextMenu(view->cardArea(), view.get(), centreOf("unread"));
  trigger(menu, "Move to Trash");
  // The menu only hands the item to the trash callback. Opening menus on cells has not selected
  // anything either.
  EXPECT_EQ(trashed, FileItemList{child("unread")});
  EXPECT_EQ(selection.selected(), nullptr);
}

TEST_F(Treemap, TinyCardShowsNoCell) {
  // Subtracting the card's height leaves what the rest of the view needs, so adding 10 leaves the
  // card about 10 high.
  view->setFixedHeight(view->height() - view->cardArea()->height() + 10);
  QApplication::processEvents();
  ASSERT_LE(view->cardArea()->height(), 10);
  EXPECT_TRUE(view->nodes().empty());
  // The items are still there and merely have no room, which is different from having none to
  // show.
  EXPECT_FALSE(view->isShowingEmptyState());
}

TEST(TreemapCell, LabelBlockAndPlacement) {
  struct Case {
    QRectF rect;
    TreemapLabel label;
  };
  // The limits are exclusive, and both sides must pass: a name needs more than 50 by 35, the
  // detail more than 80 by 55. So 81x55 and 80x100 stay at the name alone.
  const Case cases[] = {
      {QRectF(0, 0, 50, 200), TreemapLabel::none},   {QRectF(0, 0, 200, 35), TreemapLabel::none},
      {QRectF(0, 0, 50.5, 35.5), TreemapLabel::name}, {QRectF(0, 0, 81, 55), TreemapLabel::name},
      {QRectF(0, 0, 80, 100), TreemapLabel::name},    {QRectF(0, 0, 81, 55.5), TreemapLabel::detail},
  };
  for (const Case& c : cases) EXPECT_EQ(treemapLabelFor(c.rect), c.label) << c.rect.width() << "x" << c.rect.height();
  EXPECT_EQ(treemapCellFrame(QRectF(10, 10, 100, 50)), QRectF(11, 11, 98, 48));
  // An inset of 1 per side would make a width of 1.5 negative (-0.5). It becomes 0 instead, and
  // the frame keeps the cell's centre at 10 + 0.75.
  const QRectF sliver = treemapCellFrame(QRectF(10, 10, 1.5, 40));
  EXPECT_EQ(sliver.width(), 0);
  EXPECT_DOUBLE_EQ(sliver.center().x(), 10.75);
}

// Sizes count in thousands and are rounded, so 1500 bytes reads 2 KB; with 1024 it would read 1
// KB. A share of 0.0004 is 0.04 percent and shows as 0.0%. The markup characters in the name must
// come through unchanged in both lines.
TEST(TreemapCell, ToolTipLines) {
  const FileItemPtr item = build(file("a <b> & c", 1500));
  struct Case {
    double percentage;
    const char* text;
  };
  const Case cases[] = {{0.12345, "a <b> & c \u2022 2 KB (12.3%)"}, {0.0004, "a <b> & c \u2022 2 KB (0.0%)"}};
  for (const Case& c : cases) {
    const QStringList lines = TreemapNodeCell::toolTipLines(TreemapNode(item, QRectF(), c.percentage));
    EXPECT_EQ(lines, (QStringList{QString::fromUtf8(c.text), "/t/a <b> & c"}));
  }
}
