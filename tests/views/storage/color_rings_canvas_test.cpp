/*
 * Checks the rings chart through real mouse events, and the text block at its centre both as data
 * and as painted pixels. The fixture turns a sector's angles and radius ratios into a pixel, sends
 * a click, hover or menu request there, and looks at the selection or at the lists its callbacks
 * fill. Single clicks may take effect after the event returns, so a test waits for the selection,
 * or lets clicks settle before claiming that nothing happened. The centre block tests measure text
 * with the font in use, so their limits hold whatever font is installed.
 */
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "storage_test_support.h"
#include "test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/center_hud.h"
#include "views/storage/color_rings_canvas_view.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace storage_test;
using testing_support::waitUntil;

namespace {

// home > root > Docs (a.pdf, b.pdf), empty (a folder without entries), movie.mp4
class Rings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes are 400 for Docs, 200 for empty and 400 for movie.mp4, 1000 in all. Docs therefore
    // spans 400 / 1000 of 360, or 144 degrees, less the gap at its edges.
    home = build(folder("home", {folder("root", {folder("Docs", {file("a.pdf", 300, FileCategory::document),
                                                                 file("b.pdf", 100, FileCategory::document)}),
                                                 folder("empty", {}, 200), file("movie.mp4", 400, FileCategory::video)})}));
    root = childNamed(home, "root");
    // The callbacks just record the item. A drill or a move to the Trash leaves the tree and the
    // view as they were, unless the test calls setCurrentFolder itself.
    view = std::make_unique<ColorRingsCanvasView>(
        &theme, root, *root->children(), &selection, [this](const FileItemPtr& item) { drilled.push_back(item); },
        [this](const FileItemPtr& item) { trashed.push_back(item); });
    showSized(*view, {600, 500});
    // The points computed below are rounded to whole pixels, so the rings must be large enough for
    // a sector's middle to stay inside it.
    ASSERT_GT(view->ringRadius(), 100);
  }
  // The middle of the sector of the named item.
  QPoint pointOn(const std::string& name) const {
    // Takes the first sector with the name, so names in the tree have to be unique. The middle of
    // both ranges keeps the point clear of the gaps.
    for (const SunburstSector& s : view->sectors())
      if (s.item->name() == name) return polar((s.startAngle + s.endAngle) / 2, (s.innerRadiusRatio + s.outerRadiusRatio) / 2);
    ADD_FAILURE() << "no sector " << name;
    return {};
  }
  // The angle is in degrees and the ratio is a share of the ring radius, 1 being the outer edge.
  // Widget y grows downwards, so angles run clockwise from the right: 90 is straight below the
  // centre.
  QPoint polar(double degrees, double ratio) const {
    const double a = degrees * std::numbers::pi / 180, r = ratio * view->ringRadius();
    return (view->ringCenter() + QPointF(r * std::cos(a), r * std::sin(a))).toPoint();
  }

  ScopedDoubleClickInterval interval;
  // The view is given the addresses of theme and selection. Members are destroyed in reverse
  // order, so declaring these two before the view lets them outlive it.
  ThemeManager theme;
  ItemSelection selection;
  FileItemPtr home, root;
  std::unique_ptr<ColorRingsCanvasView> view;
  FileItemList drilled, trashed;
};

}  // namespace

TEST_F(Rings, ClickSelectsTheSectorOrTheFolderAtTheCentre) {
  QWidget* card = view->cardArea();
  QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, pointOn("movie.mp4"));
  // The selection may come after the click has returned, so it is waited for. A double click must
  // leave the selection alone, as the next test checks.
  ASSERT_TRUE(waitUntil([&] { return selection.selected() != nullptr; }));
  EXPECT_EQ(selection.selected(), childNamed(root, "movie.mp4"));

  // Between the disc and ring 1, in the gap between two sectors, and outside ring 3: unchanged.
  // (Docs ends at 143.5 degrees, movie.mp4 starts at 144.5.)
  const QPoint misses[] = {polar(100, 0.265), polar(144, 0.45), polar(45, 0.995)};
  for (const QPoint& p : misses) {
    // Proves the point really misses. Otherwise a change of ring geometry could put it on a sector
    // and the test would no longer cover what it is for.
    ASSERT_EQ(hitTestSectors(view->sectors(), view->ringCenter(), view->ringRadius(), p), -1);
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, p);
  }
  // An unchanged selection means little while a click may still be pending, so the clicks settle
  // first.
  ASSERT_TRUE(clicksSettled(view.get()));
  EXPECT_EQ(selection.selected(), childNamed(root, "movie.mp4"));

  // Ratio 0.2 lies within the centre disc, where the angle makes no difference.
  QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, polar(200, 0.2));
  ASSERT_TRUE(waitUntil([&] { return selection.selected() == root; }));
}

TEST_F(Rings, DoubleClickDrillsIntoFoldersOnly) {
  QWidget* card = view->cardArea();
  doubleClick(card, pointOn("movie.mp4"));
  doubleClick(card, view->ringCenter().toPoint());
  ASSERT_TRUE(clicksSettled(view.get()));
  // Neither a file nor the centre drills. Checked before the next double clicks so that a wrong
  // entry can be told from the expected ones.
  EXPECT_TRUE(drilled.empty());
  doubleClick(card, pointOn("empty"));  // children are not consulted
  doubleClick(card, pointOn("a.pdf"));
  doubleClick(card, pointOn("Docs"));
  ASSERT_TRUE(clicksSettled(view.get()));
  // a.pdf is absent because it is a file. The two folders appear in the order they were
  // double-clicked.
  EXPECT_EQ(drilled, (FileItemList{childNamed(root, "empty"), childNamed(root, "Docs")}));
  EXPECT_EQ(selection.selected(), nullptr);
}

TEST_F(Rings, UpLevelDrillsToTheParent) {
  const QRectF button = view->upLevelButtonRect();
  ASSERT_FALSE(button.isNull());
  QTest::mouseClick(view->cardArea(), Qt::LeftButton, Qt::NoModifier, button.center().toPoint());
  // The drill is expected at once, with no wait, unlike a selection.
  EXPECT_EQ(drilled, FileItemList{home});
  ASSERT_TRUE(clicksSettled(view.get()));
  EXPECT_EQ(selection.selected(), nullptr);  // the button is not a click on the centre
  // home was built as the top of the tree and has no parent, so there is no level to go up to and
  // the button's rectangle is null.
  view->setCurrentFolder(home, *home->children());
  EXPECT_TRUE(view->upLevelButtonRect().isNull());
}

TEST_F(Rings, HoverFollowsThePointer) {
  hover(view->cardArea(), pointOn("Docs"));
  // Asserted, not just expected, because the next line dereferences the optional.
  ASSERT_TRUE(view->hoveredSector());
  EXPECT_EQ(view->hoveredSector()->item, childNamed(root, "Docs"));
  EXPECT_TRUE(view->upLevelButtonRect().isNull());  // the display describes the sector
  hover(view->cardArea(), view->ringCenter());
  EXPECT_FALSE(view->hoveredSector());
  // b.pdf lies inside Docs, so its sector is in an outer ring: hovering reaches nested items too,
  // not just the folder's direct children.
  hover(view->cardArea(), pointOn("b.pdf"));
  EXPECT_EQ(view->hoveredSector()->item->name(), "b.pdf");
  leave(view->cardArea());
  EXPECT_FALSE(view->hoveredSector());
}

TEST_F(Rings, ContextMenuActsOnTheSectorUnderThePointer) {
  ScopedWorkspace workspace;
  ItemContextMenu* menu = openContextMenu(view->cardArea(), view.get(), pointOn("movie.mp4"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu), fileMenu());
  trigger(menu, "Move to Trash");
  // The item is only reported to the callback, so the tree is unchanged and the rest of the test
  // can go on using it.
  EXPECT_EQ(trashed, FileItemList{childNamed(root, "movie.mp4")});

  // Zoom drills into any folder, even an empty one.
  menu = openContextMenu(view->cardArea(), view.get(), pointOn("empty"));
  EXPECT_EQ(entries(menu), folderMenu());
  trigger(menu, "Zoom into Folder");
  EXPECT_EQ(drilled, FileItemList{childNamed(root, "empty")});
}

TEST_F(Rings, ContextMenuAfterADrillDownTargetsTheNewFolder) {
  // Hover a sector of root, drill into Docs, right-click without moving: the sector now under the
  // pointer is the target, never the one hovered before.
  const FileItemPtr docs = childNamed(root, "Docs");
  // Taken before the drill, because the sector of Docs is gone once the view shows its children.
  const QPoint at = pointOn("Docs");
  hover(view->cardArea(), at);
  view->setCurrentFolder(docs, *docs->children());
  ASSERT_FALSE(view->hoveredSector() && view->hoveredSector()->item == docs);  // no hovered child now
  const int under = hitTestSectors(view->sectors(), view->ringCenter(), view->ringRadius(), at);
  // The point keeps its place while the sectors change under it. Docs had its middle at 72
  // degrees; inside Docs, a.pdf holds 300 of 400 bytes and spans about 270 degrees, so the same
  // point now falls on it.
  ASSERT_GE(under, 0);
  ItemContextMenu* menu = openContextMenu(view->cardArea(), view.get(), at);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->target(), view->sectors()[size_t(under)].item);
  trigger(menu, "Move to Trash");
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_NE(trashed[0], docs);
}

// With the pointer at rest, the centre describes what it rests on once the items change: never an
// item gone from them (trashed) nor the folder drilled into, as if it were a child.
TEST_F(Rings, TheCentreFollowsTheItemsUnderARestingPointer) {
  QWidget* card = view->cardArea();
  const FileItemPtr movie = childNamed(root, "movie.mp4"), docs = childNamed(root, "Docs");
  // Moves the real pointer instead of sending an event. The later folder changes come with no
  // mouse event, so the pointer's actual position is what the view has to go by.
  const auto restOn = [&](const QPoint& at) {
    QCursor::setPos(card->mapToGlobal(at));
    return waitUntil([&] { return view->hoveredSector().has_value(); });
  };
  // Names, "" for none.
  const auto underPointer = [&] {
    // Works out the expected item from the current sectors and the pointer, without using the
    // view's own hover state, so the two can be compared.
    const int index =
        hitTestSectors(view->sectors(), view->ringCenter(), view->ringRadius(), card->mapFromGlobal(QCursor::pos()));
    return index >= 0 ? view->sectors()[size_t(index)].item->name() : std::string();
  };
  const auto hovered = [&] { return view->hoveredSector() ? view->hoveredSector()->item->name() : std::string(); };

  ASSERT_TRUE(restOn(pointOn("movie.mp4")));
  ASSERT_EQ(hovered(), "movie.mp4");
  // A copy, so erasing the movie leaves root's own children intact for the later steps.
  FileItemList kept = *root->children();
  std::erase(kept, movie);
  view->setCurrentFolder(root, kept);  // movie.mp4 went to the Trash
  EXPECT_NE(hovered(), "movie.mp4");
  // The test names no expected item: whatever now lies under the pointer is right, and if that is
  // nothing, both sides are "".
  EXPECT_EQ(hovered(), underPointer());

  ASSERT_TRUE(restOn(pointOn("Docs")));
  ASSERT_EQ(hovered(), "Docs");
  view->setCurrentFolder(docs, *docs->children());  // zoomed into Docs
  EXPECT_NE(hovered(), "Docs");
  EXPECT_EQ(hovered(), underPointer());
  // Guards the comparison above, which would also hold if both names were empty.
  EXPECT_NE(underPointer(), "");  // Docs's own children fill the whole ring

  QCursor::setPos(card->mapToGlobal(QPoint(-5, -5)));  // off the card
  ASSERT_TRUE(waitUntil([&] { return !view->hoveredSector(); }));
  // With the pointer off the card, new items alone must not bring back a hovered sector.
  view->setCurrentFolder(root, *root->children());
  EXPECT_FALSE(view->hoveredSector());
}

TEST_F(Rings, ContextMenuOffTheSectorsUsesTheSelection) {
  const QPoint centre = view->ringCenter().toPoint();
  // The centre does not stand for the shown folder here: without a sector or a selection there is
  // no target and so no menu.
  EXPECT_EQ(openContextMenu(view->cardArea(), view.get(), centre), nullptr);  // nothing to act on
  selection.setSelected(childNamed(root, "movie.mp4"));
  ItemContextMenu* menu = openContextMenu(view->cardArea(), view.get(), centre);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->target(), childNamed(root, "movie.mp4"));
}

TEST_F(Rings, EmptyStateStillSelectsTheFolderAtTheCentre) {
  view->setMinSizeThreshold(sizeThresholds()[1].bytes);
  // Confirms that the threshold is above the sizes in the fixture, the largest direct child being
  // 400, so that everything is filtered out.
  ASSERT_TRUE(view->isShowingEmptyState());
  EXPECT_TRUE(view->sectors().empty());
  // The point is about 36 pixels from the exact centre, so the disc has to answer over an area and
  // not just at its midpoint.
  QTest::mouseClick(view->cardArea(), Qt::LeftButton, Qt::NoModifier, (view->ringCenter() + QPointF(-20, -30)).toPoint());
  ASSERT_TRUE(waitUntil([&] { return selection.selected() == root; }));
}

TEST_F(Rings, FolderOfSizeZeroDrawsNoSectors) {
  // The last argument sets the folder's size to 0 although its child has 10 bytes. A share of the
  // folder would divide by zero, so no sectors are expected, but this is not the filtered empty
  // state either.
  const FileItemPtr zero = build(folder("zero", {file("x", 10)}, 0));
  view->setCurrentFolder(zero, *zero->children());
  EXPECT_FALSE(view->isShowingEmptyState());
  EXPECT_TRUE(view->sectors().empty());
}

TEST_F(Rings, SmallCardHitsNothing) {
  // Subtracts the card's width and adds 14, which leaves the card 14 wide whatever surrounds it.
  // That is too narrow for a positive ring radius, and the hit test must cope with that.
  view->setFixedSize(view->width() - view->cardArea()->width() + 14, view->height());
  QApplication::processEvents();
  ASSERT_LE(view->ringRadius(), 0);
  hover(view->cardArea(), QPointF(7, 7));
  EXPECT_FALSE(view->hoveredSector());
}

TEST(CenterHud, FolderAndSectorForms) {
  const ui::ThemeColors colors = ui::colorsOf(AppTheme::obsidian);
  const FileItemPtr top = build(folder("", {folder("sub", {file("photo.jpg", 1, FileCategory::image)})}));
  // Reduces elements to one string each: the text, or the symbol's name where there is no text.
  auto texts = [](const std::vector<CenterHudContent::Element>& elements) {
    QStringList out;
    for (const auto& e : elements) out << (e.text.isEmpty() ? e.symbol : e.text);
    return out;
  };
  // top has an empty name and no parent, so the block shows the drive's name and symbol where a
  // folder with a parent gets the button to go up.
  EXPECT_EQ(texts(CenterHudContent::elements(*top, nullptr, colors)),
            (QStringList{"internaldrive.fill", "Internal Drive", "1 byte", "1 item"}));
  const FileItemPtr sub = childNamed(top, "sub");
  const auto subElements = CenterHudContent::elements(*sub, nullptr, colors);
  EXPECT_EQ(subElements[0].kind, CenterHudContent::Kind::upLevelButton);
  EXPECT_EQ(subElements[0].text, "Up Level");

  const FileItemPtr photo = childNamed(sub, "photo.jpg");
  // The last value is the share of the folder: 1.0 / 3 is shown as 33.3%.
  SunburstSector sector{QUuid(), photo, 2, 0, 10, 0.61, 0.84, Qt::red, 1.0 / 3};
  EXPECT_EQ(texts(CenterHudContent::elements(*sub, &sector, colors)),
            (QStringList{"photo.fill", "photo.jpg", "1 byte", "33.3% of folder",
                         QString::fromUtf8("Click: Inspect \u2022 Double-click: Zoom")}));
  sector.item = sub;
  EXPECT_EQ(CenterHudContent::elements(*top, &sector, colors)[0].symbol, "folder.fill");
}

TEST(CenterHud, WrappedTextBreaksAtItsSeparatorsAndLeavesNoWordAlone) {
  const QFont font = ui::font(8);
  const QFontMetricsF metrics(font);
  // Limits are measured in the font under test, so each case sits exactly on its boundary on every
  // platform.
  const auto width = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
  const QString hint = QString::fromUtf8("Click: Inspect \u2022 Double-click: Zoom");
  struct Case {
    const char* what;
    QString text;
    qreal width;
    QStringList lines;
  };
  // A width equal to the text's own still counts as fitting. The bullet is dropped where the line
  // breaks at it. For "one two three" one point short, filling the first line would give "one two"
  // and leave "three" alone, so the break moves forward to "one" and "two three". The hyphen case
  // works alike: "Double-click:" would fit but strand "Zoom".
  const Case cases[] = {
      {"fits", hint, width("Click: Inspect \u2022 Double-click: Zoom"), {hint}},
      {"one word short of the whole: at the separator",
       hint,
       width("Click: Inspect \u2022 Double-click:"),
       {"Click: Inspect", "Double-click: Zoom"}},
      {"each part just fits", hint, width("Double-click: Zoom"), {"Click: Inspect", "Double-click: Zoom"}},
      {"a part too wide: between words, the last not alone",
       "one two three",
       width("one two three") - 1,
       {"one", "two three"}},
      {"after a hyphen",
       "Double-click: Zoom",
       std::max(width("Double-click:"), width("click: Zoom")),
       {"Double-", "click: Zoom"}},
      {"no separator and room", "44.4% of folder", width("44.4% of folder"), {"44.4% of folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CenterHudContent::wrappedLines(c.text, font, c.width), c.lines);
  }
}

TEST(CenterHud, TheHintKeepsZoomWithItsWordsInTheWindowsDiscs) {
  // The centre disc of the rings at the window's smallest size (1040 by 680) and at 1280 by 800.
  ThemeManager theme;
  ItemSelection selection;
  const FileItemPtr top = build(folder("top", {folder("sub", {file("a.zip", 5)}), file("b.zip", 3)}));
  ColorRingsCanvasView view(&theme, top, *top->children(), &selection, nullptr, nullptr);
  for (const QSize& card : {QSize(430, 508), QSize(670, 648)}) {
    SCOPED_TRACE(card.width());
    showSized(view, card + QSize(0, 40));
    // Sets the card itself to the exact size under test, whatever the layout made of the window.
    view.cardArea()->resize(card);
    const qreal width = view.hudFrame().width() - 16;
    const QStringList lines = CenterHudContent::wrappedLines(
        QString::fromUtf8("Click: Inspect \u2022 Double-click: Zoom"), ui::font(8), width);
    // Compares whole lines: a line that is just "Zoom" fails, while "Double-click: Zoom" passes.
    EXPECT_FALSE(lines.contains("Zoom")) << lines.join('|').toStdString();
    for (const QString& line : lines) EXPECT_LE(QFontMetricsF(ui::font(8)).horizontalAdvance(line), width);
  }
}

// Nothing the centre block draws lies outside the disc, in the folder form and in the hovered form
// with its hint, at the window's smallest size (1040 by 680) and at 1280 by 800; the hint is not
// cut short to get there.
TEST(CenterHud, DrawsNothingOutsideTheDisc) {
  ThemeManager theme;
  ItemSelection selection;
  const ui::ThemeColors colors = ui::colorsOf(AppTheme::obsidian);
  const FileItemPtr top = build(folder("top", {folder("Applications", {file("a.zip", 5)}), file("b.zip", 3)}));
  const FileItemPtr apps = childNamed(top, "Applications");
  // The hovered sector is made by hand. Its share of 0.244 appears as "24.4% of folder" in the
  // text checked at the end.
  const SunburstSector sector{QUuid(), apps, 1, 0, 10, 0.61, 0.84, Qt::red, 0.244};
  ColorRingsCanvasView view(&theme, top, *top->children(), &selection, nullptr, nullptr);
  for (const QSize& card : {QSize(430, 508), QSize(670, 648)}) {
    showSized(view, card + QSize(0, 40));
    view.cardArea()->resize(card);
    const QRectF frame = view.hudFrame();
    const qreal radius = frame.width() / 2;
    // A null pointer stands for the folder form. The cast gives both list entries the same type,
    // which the range loop needs to deduce one.
    for (const SunburstSector* hovered : {static_cast<const SunburstSector*>(nullptr), &sector}) {
      // top has no parent and apps has one, so the folder form is painted both without and with
      // the button to go up.
      for (const FileItemPtr& shown : {top, apps}) {
        SCOPED_TRACE(testing::Message() << card.width() << (hovered ? " hovered " : " ") << shown->name());
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        CenterHudContent::paint(painter, frame, *shown, hovered, colors);
        // Painting has to be finished before the pixels are read.
        painter.end();
        int outside = 0, inside = 0;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x) {
            // The image began fully transparent, so a pixel with some alpha was painted. Its
            // centre, at +0.5, is measured against the disc's radius, and even a faint antialiased
            // pixel outside counts.
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            const QPointF offset = QPointF(x + 0.5, y + 0.5) - frame.center();
            (std::hypot(offset.x(), offset.y()) > radius ? outside : inside) += 1;
          }
        // An empty image would pass the check for the outside, so something must have been drawn.
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
      }
    }
    // Joins the wrapped lines back together. The bullet disappears where a line breaks at it and
    // stays where the hint fits on one line, so it is removed to make both forms compare equal. An
    // ellipsis or a missing word would still show.
    QStringList hint;
    for (const CenterHudContent::Line& line : CenterHudContent::lines(frame, *apps, &sector, colors))
      if (line.element.kind == CenterHudContent::Kind::wrappedText) hint << line.element.text;
    EXPECT_EQ(hint.join(' ').replace(QString::fromUtf8(" \u2022 "), " ").toStdString(),
              "24.4% of folder Click: Inspect Double-click: Zoom");
  }
}
