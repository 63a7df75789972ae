/*
 * Checks the details panel beside the storage map: its folder and selection cards, its category
 * breakdown and its list of children, along with the text and measuring helpers they rely on. The
 * panel follows a shared selection object, and setting or clearing that shows, replaces or removes
 * the selection card. Clicks in the list go the other way, either to the selection or to the
 * callbacks for drilling and trashing, which the fixture records. Because cards come and go, the
 * tests look up child widgets by object name and fetch the card again after a change.
 */
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "storage_test_support.h"
#include "test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/center_hud.h"
#include "views/storage/item_row.h"
#include "widgets/paint.h"
#include "views/storage/treemap_details_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QFontMetricsF>
#include <cmath>

using namespace storage_test;

namespace {

// The cards mix three label classes that share no common text accessor here, so each is tried in
// turn. A missing name fails the test but returns an empty string, so the remaining checks still
// run.
QString labelText(QWidget* parent, const char* name) {
  if (auto* l = parent->findChild<ui::SymbolTextLabel*>(name)) return l->text();
  if (auto* l = parent->findChild<ui::WrappedTextLabel*>(name)) return l->text();
  if (auto* l = parent->findChild<QLabel*>(name)) return l->text();
  ADD_FAILURE() << "no label " << name;
  return {};
}

// folder (fileCount 120) > Movies (clip.mp4), clip.mp4, notes.txt
class Details : public ::testing::Test {
 protected:
  void SetUp() override {
    Node top = folder("Projects", {folder("Movies", {file("clip.mp4", 900, FileCategory::video)}),
                                   file("song.mp3", 60, FileCategory::audio), file("notes.txt", 40, FileCategory::document)});
    // Differs on purpose from the three direct children, so that a view showing one count in place
    // of the other is caught.
    top.fileCount = 120;
    current = build(top);
    view = std::make_unique<TreemapDetailsView>(
        &theme, current, &selection, [this](const FileItemPtr& item) { drilled.push_back(item); },
        [this](const FileItemPtr& item) { trashed.push_back(item); });
    showSized(*view, {340, 700});
  }
  FileItemPtr child(const std::string& name) const { return childNamed(current, name); }
  QWidget* listViewport() const { return view->contentsList()->viewport(); }
  // The result is used as a position in the list's viewport, which is where clicks and menu
  // requests are sent.
  QPoint rowCentre(int row) const { return view->contentsList()->rowRect(row).center(); }

  ThemeManager theme;
  ItemSelection selection;
  FileItemPtr current;
  std::unique_ptr<TreemapDetailsView> view;
  FileItemList drilled, trashed;
};

}  // namespace

TEST_F(Details, WithoutSelection) {
  ASSERT_NE(view->headerCard(), nullptr);
  EXPECT_EQ(view->selectionCard(), nullptr);
  EXPECT_NE(view->breakdown(), nullptr);
  EXPECT_EQ(labelText(view->headerCard(), "folderName"), "Projects");
  EXPECT_EQ(labelText(view->headerCard(), "folderPath"), "/t/Projects");
  // The children add up to 900 + 60 + 40 = 1000 bytes, so 1 KB here means 1000 bytes, not 1024.
  EXPECT_EQ(labelText(view->headerCard(), "folderSize"), "1 KB");
  // The header counts the files below, the contents header the direct children.
  EXPECT_EQ(labelText(view->headerCard(), "folderCount"), "120 items");
  EXPECT_EQ(view->contentsTitle()->text(), "Contents (3)");
  EXPECT_EQ(view->contentsList()->rowModel()->items(), *current->children());
  // The selection being the viewed folder shows no card either.
  selection.setSelected(current);
  EXPECT_EQ(view->selectionCard(), nullptr);
}

TEST_F(Details, HeaderCardIsAsWideAsItsLines) {
  QWidget* header = view->headerCard();
  // With the view 340 wide, the limit is 340 / 2 + 40 = 210.
  EXPECT_LT(header->width(), view->width() / 2 + 40);  // short lines give a narrow card
  auto* size = header->findChild<ui::SymbolTextLabel*>("folderSize");
  const qreal text = QFontMetricsF(ui::font(12, QFont::DemiBold)).horizontalAdvance(size->text());
  // Lets the label exceed its measured text by no more than 17 points, so the hint has to follow
  // the text and not the space on offer.
  EXPECT_LE(size->sizeHint().width(), std::ceil(text) + 12 + 4 + 1);
}

TEST_F(Details, SelectedFileAndFolderCards) {
  selection.setSelected(child("notes.txt"));
  QWidget* card = view->selectionCard();
  ASSERT_NE(card, nullptr);
  auto* icon = card->findChild<ui::SymbolTextLabel*>("selectionIcon");
  EXPECT_EQ(icon->symbol(), "doc.text.fill");
  EXPECT_EQ(icon->symbolColor(), file_category::color(FileCategory::document));
  EXPECT_EQ(labelText(card, "selectionName"), "notes.txt");
  EXPECT_EQ(labelText(card, "selectionPath"), "/t/Projects/notes.txt");
  // A file's card has no count and no button for the rings: they are absent from the card, not
  // merely hidden.
  EXPECT_EQ(card->findChild<QWidget*>("selectionCount"), nullptr);
  EXPECT_EQ(card->findChild<QWidget*>("openRingsButton"), nullptr);
  EXPECT_EQ(labelText(card, "rationaleText"), child("notes.txt")->removalRationale());
  EXPECT_EQ(card->findChild<QAbstractButton*>("statusBadge")->text(),
            reclaimable_status::rawValue(child("notes.txt")->reclaimableStatus()));

  selection.setSelected(child("Movies"));
  // Fetched again, since the pointer obtained for the previous selection need not be the card
  // shown now.
  card = view->selectionCard();
  EXPECT_EQ(card->findChild<ui::SymbolTextLabel*>("selectionIcon")->symbol(), "folder.fill");
  EXPECT_EQ(labelText(card, "selectionCount"), "1 item");
  auto* open = card->findChild<QAbstractButton*>("openRingsButton");
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(drilled, FileItemList{child("Movies")});
  // Opening the rings reports the folder but leaves it selected.
  EXPECT_EQ(selection.selected(), child("Movies"));
}

// Every count the storage views set before a noun agrees with it: the folder's card, a selected
// folder's card and the rings' centre.
TEST(StorageCounts, TheNounAgreesWithTheCount) {
  ThemeManager theme;
  ItemSelection selection;
  const ui::ThemeColors colors = ui::colorsOf(AppTheme::obsidian);
  // 21 is included because the singular goes with the number 1 alone, not with numbers that end in
  // 1.
  const std::pair<int64_t, const char*> cases[] = {{0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {21, "21 items"}};
  for (const auto& [count, text] : cases) {
    SCOPED_TRACE(text);
    Node inner = folder("inner", {});
    // Set before inner goes into outer, because the braces copy the node and a later change would
    // not reach the tree.
    inner.fileCount = count;
    Node outer = folder("outer", {inner});
    outer.fileCount = count;
    const FileItemPtr top = build(outer);
    TreemapDetailsView view(&theme, top, &selection, nullptr, nullptr);
    EXPECT_EQ(labelText(view.headerCard(), "folderCount"), text);
    selection.setSelected(childNamed(top, "inner"));
    ASSERT_NE(view.selectionCard(), nullptr);
    EXPECT_EQ(labelText(view.selectionCard(), "selectionCount"), text);
    // The count is the last element of the centre block in its folder form.
    EXPECT_EQ(CenterHudContent::elements(*top, nullptr, colors).back().text, text);
    // The selection is shared by the cases and outlives each view and tree, so it must not carry
    // an item into the next one.
    selection.clear();
  }
}

TEST_F(Details, SelectionDeeperThanTheFolderShowsACardButNoRow) {
  // A grandchild of the shown folder, as can be picked in the rings, which also draw nested
  // levels. The card must not depend on finding the item among the rows.
  const FileItemPtr clip = childNamed(child("Movies"), "clip.mp4");
  selection.setSelected(clip);
  ASSERT_NE(view->selectionCard(), nullptr);
  EXPECT_EQ(labelText(view->selectionCard(), "selectionName"), "clip.mp4");
}

TEST_F(Details, ClearAndRevealButtons) {
  ScopedWorkspace workspace;
  selection.setSelected(child("song.mp3"));
  QTest::mouseClick(view->selectionCard()->findChild<QAbstractButton*>("revealButton"), Qt::LeftButton);
  EXPECT_EQ(workspace->revealed, std::vector<platform::Path>{"/t/Projects/song.mp3"});
  // The click removes the very card that holds the button, so the view drops it from selectionCard
  // at once and the widget itself goes later.
  QTest::mouseClick(view->selectionCard()->findChild<QAbstractButton*>("clearSelectionButton"), Qt::LeftButton);
  EXPECT_EQ(selection.selected(), nullptr);
  EXPECT_EQ(view->selectionCard(), nullptr);
  QApplication::processEvents();  // the old card goes once its click is done
}

TEST_F(Details, RowsSelectZoomAndOfferTheMenu) {
  ScopedWorkspace workspace;
  QTest::mouseClick(listViewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
  EXPECT_EQ(selection.selected(), child("notes.txt"));

  // The zoom button of the folder row drills down; a file row has none.
  const QRect movies = view->contentsList()->rowRect(0);
  // The button's place is computed from the row's rectangle and its item, so the test can aim at
  // it without a widget for it.
  const auto geometry = ItemRowView::geometry(movies, *child("Movies"));
  ASSERT_FALSE(geometry.zoomButton.isNull());
  EXPECT_TRUE(ItemRowView::geometry(view->contentsList()->rowRect(1), *child("song.mp3")).zoomButton.isNull());
  QTest::mouseClick(listViewport(), Qt::LeftButton, Qt::NoModifier, geometry.zoomButton.center().toPoint());
  EXPECT_EQ(drilled, FileItemList{child("Movies")});
  // notes.txt is still selected: a click on the zoom button drills without selecting its row.
  EXPECT_EQ(selection.selected(), child("notes.txt"));

  ItemContextMenu* menu = openContextMenu(listViewport(), view->contentsList(), rowCentre(1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(entries(menu), fileMenu());
  trigger(menu, "Move to Trash");
  EXPECT_EQ(trashed, FileItemList{child("song.mp3")});

  menu = openContextMenu(listViewport(), view->contentsList(), rowCentre(0));
  EXPECT_EQ(entries(menu), folderMenu());
  trigger(menu, "Zoom into Folder");
  // The list still holds the drill from the zoom button, and the menu adds the second entry.
  EXPECT_EQ(drilled.size(), 2u);
}

// Drilling down shows the folder's children at once, so the second click of a double click on a
// zoom button lands on the zoom button of the child that now lies under the mouse.
TEST(ItemRowList, EachGestureActsAtMostOnceOnThePressedRow) {
  using testing_support::Gesture;
  const struct {
    bool zoom;  // the zoom button, else the row itself (which selects)
    Gesture gesture;
    bool acts;
  } cases[] = {
      {true, Gesture::click, true},  {true, Gesture::doubleClick, true},  {true, Gesture::releasedElsewhere, false},
      {false, Gesture::click, true}, {false, Gesture::doubleClick, true}, {false, Gesture::releasedElsewhere, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zoom ? "zoom " : "row ") + testing_support::gestureName(c.gesture));
    // Movies totals 800 and Music 600, so Movies is row 0. Its children are folders too, so after
    // the drill another zoom button lies under the mouse and a second action would show.
    const FileItemPtr top = build(folder(
        "Projects", {folder("Movies", {folder("Clips", {file("a.mp4", 500)}), folder("Stills", {file("b.jpg", 300)})}),
                     folder("Music", {file("song.mp3", 600)})}));
    ThemeManager theme;
    ItemSelection selection;
    FileItemList drilled;
    // Declared before it is assigned because the callback below refers to the view it is being
    // passed to.
    std::unique_ptr<TreemapDetailsView> view;
    view = std::make_unique<TreemapDetailsView>(
        &theme, top, &selection,
        [&](const FileItemPtr& item) {
          drilled.push_back(item);
          // Unlike the fixture's callback, this one really changes the folder while the mouse
          // event is being handled, which is the situation under test.
          view->setCurrentFolder(item);
        },
        nullptr);
    showSized(*view, {340, 700});
    ItemRowList* list = view->contentsList();
    // Remembered before the gesture, since row 0 holds a different item once the folder changes.
    const FileItemPtr pressed = list->rowModel()->itemAt(0);
    const auto pointOf = [&](int row) {
      return c.zoom ? ItemRowView::geometry(list->rowRect(row), *list->rowModel()->itemAt(row))
                          .zoomButton.center()
                          .toPoint()
                    : list->rowRect(row).center();
    };
    testing_support::perform(c.gesture, list->viewport(), pointOf(0), pointOf(1));
    // One entry even for a double click: Movies is drilled into, but Clips, which then lies under
    // the second click, is not.
    EXPECT_EQ(drilled, c.zoom && c.acts ? FileItemList{pressed} : FileItemList{});
    EXPECT_EQ(selection.selected(), !c.zoom && c.acts ? pressed : nullptr);
  }
}

TEST_F(Details, NewFolderReplacesTheContents) {
  const FileItemPtr movies = child("Movies");
  view->setCurrentFolder(movies);
  EXPECT_EQ(view->contentsTitle()->text(), "Contents (1)");
  EXPECT_EQ(labelText(view->headerCard(), "folderName"), "Movies");
  // A folder whose children are not loaded: it counts as 0 contents and has no breakdown, and its
  // empty name is shown as "Root".
  const FileItemPtr unread = build(collapsed("", 5));
  view->setCurrentFolder(unread);
  EXPECT_EQ(view->contentsTitle()->text(), "Contents (0)");
  EXPECT_EQ(view->breakdown(), nullptr);
  EXPECT_EQ(labelText(view->headerCard(), "folderName"), "Root");
}

// Rows keep what they measured only while the list holds the same items: after the folder's size
// changes (a child went to the Trash) the rows read as in a panel made afresh.
TEST_F(Details, RowsFollowANewFolderSize) {
  const auto rows = [](TreemapDetailsView& panel) { return panel.contentsList()->viewport()->grab().toImage(); };
  const QImage before = rows(*view);
  // The items stay the same and just the base of their shares changes: song.mp3 with 60 bytes goes
  // from 6.0% of 1000 to 24.0% of 250. A cache that watched the item list alone would keep the old
  // text.
  current->setSize(current->size() / 4);
  view->setCurrentFolder(current);
  TreemapDetailsView fresh(&theme, current, &selection, nullptr, nullptr);
  // Given the same size as the first panel, so that the two images can be compared pixel by pixel.
  showSized(fresh, view->size());
  // Makes sure the change is visible at all, as equal images would otherwise prove little.
  EXPECT_NE(rows(*view), before);
  EXPECT_EQ(rows(*view), rows(fresh));
}

TEST_F(Details, ManyChildrenAreListedLazily) {
  std::vector<Node> many;
  // Sizes fall from 10000 by one per file, so there are no ties and row 1 is certain to be f1.
  for (int i = 0; i < 10000; ++i) many.push_back(file("f" + std::to_string(i), 10000 - i));
  const FileItemPtr big = build(folder("big", many));
  view->setCurrentFolder(big);
  EXPECT_EQ(view->contentsList()->rowModel()->rowCount(), 10000);
  EXPECT_EQ(view->contentsTitle()->text(), "Contents (10000)");
  QTest::mouseClick(listViewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(1));
  EXPECT_EQ(selection.selected(), (*big->children())[1]);
}

TEST(Breakdown, CategoriesAboveTwoPercentOfTheFolder) {
  struct Case {
    const char* what;
    std::vector<Node> children;
    int64_t folderSize;
    std::vector<FileCategory> expected;
  };
  // The limit is strict: 20 of 1000 bytes is exactly 2% and is left out, 30 of 1000 is 3% and
  // stays, and 201 of 10000 is 2.01% and just passes. Shares are taken of the folder's own size,
  // so 10 of 1000 gives 1% even where that file is the sole child.
  const Case cases[] = {
      {"90% video, 5% image, 2% audio exactly",
       {file("v", 900, FileCategory::video), file("i", 50, FileCategory::image), file("a", 20, FileCategory::audio),
        file("o", 30)},
       1000,
       {FileCategory::video, FileCategory::image, FileCategory::other}},
      {"just above 2%", {file("a", 201, FileCategory::audio)}, 10000, {FileCategory::audio}},
      {"every category at 2% or less", {file("a", 2, FileCategory::audio), file("d", 1, FileCategory::document)}, 100, {}},
      {"the base is the folder's own size", {file("v", 10, FileCategory::video)}, 1000, {}},
      {"a folder of size 0", {file("v", 10, FileCategory::video)}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(breakdownCategories(*build(folder("f", c.children, c.folderSize))), c.expected);
  }
  // Children that are not loaded give no categories, although the folder has a size.
  EXPECT_TRUE(breakdownCategories(*build(collapsed("f", 10))).empty());
}

TEST(ItemRow, ShareTextAndBar) {
  struct Case {
    int64_t size, parentSize;
    const char* share;
    double fill;  // of a 200-point bar
  };
  // The bar is at least 2 points long: 1 of 1000 would be 0.2 of 200 points and is raised to 2,
  // while 50 of 100 gives 100. A parent of size 0 counts as a share of 0 and avoids the division.
  const Case cases[] = {
      {5, 0, "0.0%", 2}, {500, 500, "100.0%", 200}, {1, 1000, "0.1%", 2}, {1, 100000, "0.0%", 2}, {50, 100, "50.0%", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    const FileItemPtr item = build(file("x", c.size));
    EXPECT_EQ(ItemRowView::detailTexts(*item, c.parentSize)[2], c.share);
    EXPECT_DOUBLE_EQ(itemRowBarFill(200, itemRowShare(c.size, c.parentSize)), c.fill);
  }
  EXPECT_DOUBLE_EQ(itemRowShare(300, 100), 3.0);  // not clamped
}

TEST(RationaleText, WrapsWithTwoPointsBetweenLines) {
  ui::WrappedTextLabel shortText("Safe.", ui::font(10), Qt::white, 2);
  const int line = shortText.heightForWidth(400);
  EXPECT_EQ(line, int(std::ceil(QFontMetricsF(ui::font(10)).height())));
  ui::WrappedTextLabel longText(QString("word ").repeated(60).trimmed(), ui::font(10), Qt::white, 2);
  const int wrapped = longText.heightForWidth(120);
  // With n lines the height is n * line + (n - 1) * 2, so adding 2 and dividing by line + 2 gives
  // n. For a line of 12, five lines are 68 high, and 70 / 14 = 5. A different spacing would give a
  // fraction.
  const double lines = double(wrapped + 2) / (line + 2);
  EXPECT_GE(lines, 3);
  EXPECT_NEAR(lines, std::round(lines), 0.05);  // every line but the first adds 2 points
}

TEST(ItemRow, TextThatFitsIsKeptWhole) {
  struct Case {
    const char* text;
    qreal width;
    const char* shown;
  };
  // The line break becomes a space instead of ending the text, and an empty text stays empty
  // without gaining an ellipsis.
  const Case cases[] = {
      {"10 bytes", 1e9, "10 bytes"},
      {"Home", 500, "Home"},
      {"two\nlines", 1e9, "two lines"},
      {"", 1e9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ui::elidedLine(c.text, ui::font(12, QFont::DemiBold), c.width), c.shown);
  }
}

TEST(ItemRow, LongNameStaysOnOneLineCutInTheMiddle) {
  // The 200 letters are far too wide for 150, so the cut falls among them. The result ends in
  // "line", from the second line, which shows that the text after the break is kept.
  const QString name = QString("start-") + QString(200, 'x') + "-end\nsecond line";
  const QString shown = ui::elidedLine(name, QFont(), 150);
  EXPECT_TRUE(shown.startsWith("start-"));
  EXPECT_TRUE(shown.endsWith("line"));
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_FALSE(shown.contains('\n'));
}

namespace {

// Qt takes a plain function as its message handler, with no place for a context, so the target
// list is reached through this variable. Null means that messages are dropped.
std::vector<QString>* capturedMessages = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedMessages) capturedMessages->push_back(message);
}

}  // namespace

// "Open Rings" lies on the opaque accent: pressed, it still looks pressed, and painting it so logs
// nothing.
TEST_F(Details, PressedOpenRingsButtonLooksPressedAndLogsNothing) {
  selection.setSelected(child("Movies"));
  auto* open = view->selectionCard()->findChild<ui::PillButton*>("openRingsButton");
  ASSERT_NE(open, nullptr);
  const QPoint fillOnly(open->height() / 2, open->height() / 2 - 3);  // inside the capsule, left of the text
  // Taken before the handler is installed, so messages from the first painting of the button are
  // not counted.
  const QColor normal = open->grab().toImage().pixelColor(fillOnly);

  std::vector<QString> messages;
  // Set before the handler is installed and cleared after the previous one is back, because the
  // list is local to this test and must not be reached once it ends.
  capturedMessages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
  // Pressed without a release, so that the button is still down when its image is taken on the
  // next line.
  QTest::mousePress(open, Qt::LeftButton);
  const QColor pressed = open->grab().toImage().pixelColor(fillOnly);
  qInstallMessageHandler(previous);
  capturedMessages = nullptr;
  QTest::mouseRelease(open, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));  // let go outside: no click

  EXPECT_TRUE(open->isDown() == false);
  // The streamed message is evaluated only when the check fails, which means the list is not empty
  // and front is valid.
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
  EXPECT_NE(pressed, normal);
  // The normal colour returns after the release, so the pressed look does not stick when the click
  // is abandoned.
  EXPECT_EQ(open->grab().toImage().pixelColor(fillOnly), normal);
  EXPECT_TRUE(drilled.empty());
}
