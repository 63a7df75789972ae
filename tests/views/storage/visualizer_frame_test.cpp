/*
 * Tests the frame that the storage canvases share: the size threshold chips and the list they
 * filter, the header layout, the empty states and folder drops onto the card. Most tests get a
 * shown treemap from the fixture, which owns the theme and the selection the view points to, and
 * drive it with mouse clicks and hand-made drag events. A chip sets the threshold, which decides
 * both the filtered items and the empty state. A dropped folder reaches the callback later,
 * through the main loop, so a test has to let that loop run before it counts calls.
 */
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "storage_test_support.h"
#include "test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/treemap_canvas_view.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace storage_test;
using testing_support::FixtureTree;

namespace {

constexpr int64_t MB = 1024 * 1024;

// The caller has to keep the result alive while a drag event uses it, because Qt's drag events
// hold only a plain pointer to their data.
std::unique_ptr<QMimeData> urlsOf(const std::vector<platform::Path>& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const auto& path : paths) urls << platform::fileUrl(path);
  mime->setUrls(urls);
  return mime;
}

// What the two events hold after delivery; `action` is read from the drop, not from the enter.
struct DropResult {
  bool enterAccepted;
  bool dropAccepted;
  Qt::DropAction action;
};

// The drop is sent whatever the enter answered, so one call fills both flags. The data is
// destroyed when the call ends, before a callback on the main loop can run, so the card has to
// take the paths out during the drop itself.
DropResult dragAndDrop(QWidget* card, std::unique_ptr<QMimeData> mime,
                       Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(card, &enter);
  QDropEvent drop(QPointF(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(card, &drop);
  return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// Says every path is a plain file.
struct NoFolders : platform::PosixFileManager {
  using platform::PosixFileManager::fileExists;
  // Existence is still asked of the real file system; only the folder flag is forced to false, and
  // callers may pass null for it. The using-declaration above keeps the base's other overloads
  // visible, which this override would otherwise hide.
  bool fileExists(const platform::Path& path, bool* isDirectory) const override {
    if (isDirectory) *isDirectory = false;
    return platform::PosixFileManager::fileExists(path);
  }
};

class Frame : public ::testing::Test {
 protected:
  // The view is shown at a fixed size and its events are processed, since isVisible() is true only
  // below a shown window and hit positions need a finished layout. Without `dropped` the view has
  // no callback. Tests hold the view as a local, so it dies before the theme and the selection.
  std::unique_ptr<TreemapCanvasView> treemap(FileItemList items, VisualizerFrame::ScanRequest dropped = {}) {
    auto view = std::make_unique<TreemapCanvasView>(&theme, std::move(items), &selection, nullptr, nullptr,
                                                    std::move(dropped));
    showSized(*view, {500, 400});
    return view;
  }
  ThemeManager theme;
  ItemSelection selection;
};

}  // namespace

// The table is checked by position because the other tests pick chips by index: chip 2 is the 100
// MB one.
TEST(SizeFilter, ThresholdsAndTheRule) {
  const auto& table = sizeThresholds();
  const int64_t bytes[] = {0, 10 * MB, 100 * MB, 500 * MB, 1024 * MB};
  const char* labels[] = {"All", "> 10 MB", "> 100 MB", "> 500 MB", "> 1 GB"};
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].bytes, bytes[i]);
    EXPECT_STREQ(table[i].label, labels[i]);
  }
  // The limit is inclusive: with 100 MB an item of exactly that size stays and one a single byte
  // smaller goes. Threshold 0 keeps even an item of size 0.
  const FileItemList items = filesOfSizes({0, 100 * MB - 1, 100 * MB, 200 * MB});
  EXPECT_EQ(filterBySize(items, 0), items);
  EXPECT_EQ(filterBySize(items, 100 * MB), (FileItemList{items[2], items[3]}));
  EXPECT_EQ(filterBySize(filesOfSizes({10 * MB}), 10 * MB).size(), 1u);
}

TEST(FilterHeader, BothPartsKeepTheirWidthOnOneRowOrTwo) {
  struct Case {
    const char* what;
    int width;
    QRect leading, hint;
    int height;
  };
  // With a gap of 8, one row needs 300 + 8 + 150 = 458. There the hint starts at 458 - 150 = 308,
  // and (20 - 14) / 2 = 3 centres it vertically. At 457 it moves down to 20 + 8 = 28, still
  // right-aligned at 457 - 150 = 307, and the height becomes 28 + 14 = 42. At 120 both parts are
  // cut to the full width.
  const QSize leading(300, 20), hint(150, 14);
  const Case cases[] = {
      {"room to spare: one row, the hint at the right", 600, QRect(0, 0, 300, 20), QRect(450, 3, 150, 14), 20},
      {"just room for both", 458, QRect(0, 0, 300, 20), QRect(308, 3, 150, 14), 20},
      {"a point short: the hint goes below", 457, QRect(0, 0, 300, 20), QRect(307, 28, 150, 14), 42},
      {"narrower than the hint", 120, QRect(0, 0, 120, 20), QRect(0, 28, 120, 14), 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FilterHeaderPlacement at = placeFilterHeader(c.width, leading, hint, 8);
    EXPECT_EQ(at.leading, c.leading);
    EXPECT_EQ(at.hint, c.hint);
    EXPECT_EQ(at.height, c.height);
  }
}

TEST_F(Frame, HeaderTextsShowWholeAtEveryWidth) {
  auto view = treemap(filesOfSizes({5, 3}));
  auto* title = view->findChild<QWidget*>("thresholdTitle");
  auto* hint = view->findChild<QWidget*>("dropHint");
  ASSERT_TRUE(title && hint);
  // 420: the narrowest the window's visualiser pane gets; 900: a wide window.
  for (int width : {420, 900}) {
    SCOPED_TRACE(width);
    view->resize(width, 400);
    QApplication::processEvents();
    // A label narrower than its size hint would have to cut its text.
    EXPECT_GE(title->width(), title->sizeHint().width());
    EXPECT_GE(hint->width(), hint->sizeHint().width());
    QWidget* header = hint->parentWidget();
    EXPECT_TRUE(header->rect().contains(hint->geometry()));
    // The hint's geometry is relative to the header, so the chip is mapped into the header too
    // before the two are compared.
    const QRect lastChip(view->thresholdChip(4)->mapTo(header, QPoint(0, 0)), view->thresholdChip(4)->size());
    EXPECT_FALSE(lastChip.intersects(hint->geometry()));
    EXPECT_LE(header->geometry().bottom(), view->cardArea()->geometry().top());
    if (width == 900)
      EXPECT_NEAR(hint->geometry().center().y(), lastChip.center().y(), 1);  // one row
    else
      EXPECT_GT(hint->geometry().top(), lastChip.bottom());  // a row of its own
  }
}

// The chips' "selected" property, the threshold and the filtered list have to change together on a
// click. The sizes lie on both sides of the 100 MB limit, by one byte.
TEST_F(Frame, ChipsSetTheThreshold) {
  const FileItemList items = filesOfSizes({0, 100 * MB - 1, 100 * MB});
  auto view = treemap(items);
  EXPECT_TRUE(view->thresholdChip(0)->property("selected").toBool());
  EXPECT_EQ(view->filteredItems(), items);  // size 0 included
  QTest::mouseClick(view->thresholdChip(2), Qt::LeftButton);
  EXPECT_EQ(view->minSizeThreshold(), 100 * MB);
  EXPECT_EQ(view->filteredItems(), FileItemList{items[2]});
  EXPECT_FALSE(view->thresholdChip(0)->property("selected").toBool());
  EXPECT_TRUE(view->thresholdChip(2)->property("selected").toBool());
  // New items keep the filter.
  view->setItems(filesOfSizes({5, 300 * MB}));
  EXPECT_EQ(view->minSizeThreshold(), 100 * MB);
  EXPECT_EQ(view->filteredItems().size(), 1u);
}

TEST_F(Frame, EmptyStateAndResetFilter) {
  auto empty = treemap({});
  EXPECT_TRUE(empty->isShowingEmptyState());
  EXPECT_EQ(empty->emptyStateText(), "No items matching size threshold");
  EXPECT_EQ(empty->emptyStateSymbol(), "square.grid.2x2");
  QTest::mouseClick(empty->thresholdChip(4), Qt::LeftButton);
  EXPECT_FALSE(empty->resetFilterButton()->isVisible());  // nothing to reset to

  // Both items lie under the 10 MB of chip 1, so here the filter alone empties the view and a
  // reset can bring them back. In the view above there was no item to bring back.
  auto small = treemap(filesOfSizes({MB, 2 * MB}));
  EXPECT_FALSE(small->isShowingEmptyState());
  QTest::mouseClick(small->thresholdChip(1), Qt::LeftButton);
  EXPECT_TRUE(small->isShowingEmptyState());
  EXPECT_TRUE(small->resetFilterButton()->isVisible());
  QTest::mouseClick(small->resetFilterButton(), Qt::LeftButton);
  EXPECT_EQ(small->minSizeThreshold(), 0);
  EXPECT_TRUE(small->thresholdChip(0)->property("selected").toBool());
  EXPECT_FALSE(small->isShowingEmptyState());
  EXPECT_FALSE(small->resetFilterButton()->isVisible());
}

// A folder the scan measured without listing it is no empty folder: whatever the threshold, its
// state says so and its button asks for a scan of it; a drop over it still reads as one.
TEST_F(Frame, AnUnlistedFolderOffersAScanOfItself) {
  // This item never gets a child list, not even an empty one; that absence is what sets it apart
  // from the listed empty folder at the end of the test.
  const FileItemPtr unlisted = build(collapsed("cjs", 51 * MB));
  std::vector<platform::Path> requested;
  auto view = treemap({}, [&](const platform::Path& path) { requested.push_back(path); });
  // 100 MB is above the folder's 51 MB, yet the reset button has to stay hidden there too: a lower
  // threshold would not reveal contents that were never read.
  for (int64_t threshold : {int64_t(0), 100 * MB}) {
    SCOPED_TRACE(threshold);
    view->setMinSizeThreshold(threshold);
    view->setFolder(unlisted, shareChildren(unlisted.get()));
    EXPECT_EQ(view->emptyStateText(), "Measured but not listed at this scan depth");
    EXPECT_EQ(view->emptyStateSymbol(), "folder");
    EXPECT_TRUE(view->scanFolderButton()->isVisible());
    EXPECT_FALSE(view->resetFilterButton()->isVisible());
  }
  // The request goes through the same callback as a dropped folder, but it has arrived by the time
  // the click returns.
  QTest::mouseClick(view->scanFolderButton(), Qt::LeftButton);
  EXPECT_EQ(requested, std::vector<platform::Path>{unlisted->url()});

  FixtureTree tree;
  const auto mime = urlsOf({tree.root()});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->cardArea(), &enter);
  EXPECT_EQ(view->emptyStateText(), "Drop folder to inspect");
  // Without the leave, the drop prompt would still cover the texts checked below.
  QDragLeaveEvent leaveEvent;
  QApplication::sendEvent(view->cardArea(), &leaveEvent);

  // A listed folder without entries, and a file, are not unlisted folders.
  for (const FileItemPtr& other : {build(storage_test::folder("empty", {})), build(file("f", 5))}) {
    view->setFolder(other, shareChildren(other.get()));
    EXPECT_EQ(view->emptyStateText(), "No items matching size threshold");
    EXPECT_FALSE(view->scanFolderButton()->isVisible());
  }
}

TEST_F(Frame, RingsEmptyStateUsesItsOwnSymbol) {
  const FileItemPtr folder = build(storage_test::folder("f", {}));
  ColorRingsCanvasView rings(&theme, folder, {}, &selection, nullptr, nullptr);
  EXPECT_EQ(rings.emptyStateSymbol(), "circle.dashed");
}

TEST_F(Frame, FolderDropCallsBackOnceWithTheFirstFolder) {
  FixtureTree tree;
  // The space, the ampersand and the angle brackets have to survive the way into a URL and back to
  // a path.
  const platform::Path first = tree.folder("with space & <odd>");
  const platform::Path second = tree.folder("second");
  std::vector<platform::Path> dropped;
  auto view = treemap({}, [&](const platform::Path& path) { dropped.push_back(path); });
  const DropResult result = dragAndDrop(view->cardArea(), urlsOf({first, second, tree.folder("third")}));
  EXPECT_TRUE(result.enterAccepted);
  EXPECT_TRUE(result.dropAccepted);
  EXPECT_EQ(result.action, Qt::CopyAction);  // never a move
  EXPECT_TRUE(dropped.empty());              // delivered on the main loop, not inside the drop
  ASSERT_TRUE(testing_support::waitUntil([&] { return !dropped.empty(); }));
  // The wait ends at the first call, so this extra time lets a wrong second one, for another of
  // the three folders, show up.
  testing_support::spin(std::chrono::milliseconds(20));
  EXPECT_EQ(dropped, std::vector<platform::Path>{first});
  EXPECT_FALSE(view->isTargetedForDrop());
}

TEST_F(Frame, DropsThatDoNothing) {
  FixtureTree tree;
  const platform::Path file = tree.file("plain.txt", "x");
  int calls = 0;
  auto count = [&](const platform::Path&) { ++calls; };
  auto view = treemap({}, count);

  const DropResult fileDrop = dragAndDrop(view->cardArea(), urlsOf({file}));
  EXPECT_TRUE(fileDrop.dropAccepted);  // accepted, then ignored
  EXPECT_TRUE(dragAndDrop(view->cardArea(), urlsOf({tree.path("missing")})).dropAccepted);

  auto web = std::make_unique<QMimeData>();
  web->setUrls({QUrl("https://example.com/folder")});
  EXPECT_FALSE(dragAndDrop(view->cardArea(), std::move(web)).enterAccepted);
  auto text = std::make_unique<QMimeData>();
  text->setText("/tmp");
  EXPECT_FALSE(dragAndDrop(view->cardArea(), std::move(text)).dropAccepted);
  // A drag that only offers a move is refused.
  EXPECT_FALSE(dragAndDrop(view->cardArea(), urlsOf({tree.root()}), Qt::MoveAction).dropAccepted);

  // The existence test goes through the view's file manager.
  view->setFileManager(std::make_shared<NoFolders>());
  // The root really is a folder; only the answer of NoFolders turns this drop into one that is
  // ignored.
  dragAndDrop(view->cardArea(), urlsOf({tree.root()}));
  // Callbacks come through the main loop, so the count proves something only after it has run. It
  // covers all the drops above, not just the last.
  testing_support::spin(std::chrono::milliseconds(30));
  EXPECT_EQ(calls, 0);

  // Without a callback a folder drop is still accepted.
  auto silent = treemap({});
  EXPECT_TRUE(dragAndDrop(silent->cardArea(), urlsOf({tree.root()})).dropAccepted);
}

TEST_F(Frame, DragOverTheCardLightsItUp) {
  FixtureTree tree;
  auto view = treemap({}, [](const platform::Path&) {});
  const auto mime = urlsOf({tree.root()});
  // No drop follows: the enter alone has to switch symbol and text, and the leave has to bring the
  // old state back.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->cardArea(), &enter);
  EXPECT_TRUE(view->isTargetedForDrop());
  EXPECT_EQ(view->emptyStateSymbol(), "arrow.down.doc.fill");
  EXPECT_EQ(view->emptyStateText(), "Drop folder to inspect");
  QDragLeaveEvent leaveEvent;
  QApplication::sendEvent(view->cardArea(), &leaveEvent);
  EXPECT_FALSE(view->isTargetedForDrop());
  EXPECT_EQ(view->emptyStateText(), "No items matching size threshold");
}
