/*
 * Exercises the breadcrumb bar: the chain of folders from the root to the current item, the
 * clickable element made for each link, sideways scrolling when the path is too wide, and the
 * background between the elements. A test builds a small tree, hands an item of it to the view,
 * shows the view at a fixed size and drives it with mouse or wheel events or with setCurrentItem.
 * It then reads the elements, the scroll bar or grabbed pixels. Layout follows from the event
 * loop, so events are processed after a new size or path before positions are read.
 */
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "storage_test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/breadcrumb_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

using namespace storage_test;

TEST(Breadcrumb, PathChainFollowsParents) {
  // Root, a, b and c are nested in one another, so the chain for c has four links, root first and
  // c last.
  const FileItemPtr root = build(folder("", {folder("a", {folder("b", {folder("c", {file("f.zip", 1, FileCategory::archive)})})})}));
  const FileItemPtr c = childNamed(childNamed(childNamed(root, "a"), "b"), "c");
  const FileItemList chain = buildPathChain(c);
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain.front(), root);
  EXPECT_EQ(chain.back(), c);
  EXPECT_EQ(buildPathChain(root), FileItemList{root});
}

TEST(Breadcrumb, ElementsChevronsAndClicks) {
  ThemeManager theme;
  const FileItemPtr root = build(folder("", {folder("a & <b>", {folder("c", {file("f.zip", 1, FileCategory::archive)})})}));
  const FileItemPtr a = childNamed(root, "a & <b>");
  const FileItemPtr c = childNamed(a, "c");
  FileItemList navigated;
  BreadcrumbView crumb(&theme, c, [&](const FileItemPtr& item) { navigated.push_back(item); });
  showSized(crumb, {600, 40});
  const auto& elements = crumb.elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(ui::literalText("/"), elements[0]->text());
  EXPECT_EQ(elements[1]->text(), ui::literalText("a & <b>"));  // shown as is, "&" not a mnemonic
  EXPECT_EQ(crumb.findChildren<QLabel*>("breadcrumbChevron").size(), 2);
  // Only the last element, index 2 here, stands for the current item: it alone is highlighted and
  // has the filled symbol.
  for (size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ(elements[i]->property("highlighted").toBool(), i == 2);
    EXPECT_EQ(elements[i]->property("symbolName").toString(), i == 2 ? "folder.fill" : "folder");
  }
  // The current folder's own element reports its click too, so the callback gets root and then c.
  QTest::mouseClick(elements[0], Qt::LeftButton);
  QTest::mouseClick(elements[2], Qt::LeftButton);
  EXPECT_EQ(navigated, (FileItemList{root, c}));

  crumb.setCurrentItem(root);
  ASSERT_EQ(crumb.elements().size(), 1u);
  EXPECT_TRUE(crumb.elements()[0]->property("highlighted").toBool());
  EXPECT_EQ(crumb.elements()[0]->property("symbolName").toString(), "folder.fill");

  // A file can be the current item; its symbol then comes from its category, not from the folder
  // pair.
  crumb.setCurrentItem(childNamed(c, "f.zip"));
  EXPECT_EQ(crumb.elements().back()->property("symbolName").toString(), "archivebox.fill");
}

namespace {

// Delivers one wheel turn synchronously and returns whether the target took it. The pixel delta is
// left null, so the view has only the angle delta to go by.
bool wheel(QWidget* target, const QPoint& angle) {
  QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), angle, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
  return event.isAccepted();
}

// Whether the element shows whole in the breadcrumb's viewport.
bool showsWhole(const BreadcrumbView& crumb, const QWidget* element) {
  const QRect shown(element->mapTo(crumb.viewport(), QPoint(0, 0)), element->size());
  return crumb.viewport()->rect().contains(shown);
}

}  // namespace

TEST(Breadcrumb, ANewPathShowsItsCurrentFolderAndEitherWheelScrollsSideways) {
  ThemeManager theme;
  Node deepest = folder("the current folder", {file("f", 1)});
  // Wraps from the inside out: level 5 goes round the deepest folder first and level 1 ends up as
  // the root, six folders in all.
  for (int level = 5; level >= 1; --level) deepest = folder("a rather long folder name " + std::to_string(level), {deepest});
  const FileItemPtr root = build(deepest);
  // Follows first children down and stops at the folder whose first child is a file, which is the
  // deepest one.
  FileItemPtr current = root;
  while (current->children() && current->children()->front()->isDirectory()) current = current->children()->front();
  BreadcrumbView crumb(&theme, current, nullptr);
  showSized(crumb, {260, 40});
  QScrollBar* bar = crumb.horizontalScrollBar();
  // The scroll checks below mean something only if the path is wider than the 260-point view.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_TRUE(showsWhole(crumb, crumb.elements().back()));
  EXPECT_FALSE(showsWhole(crumb, crumb.elements().front()));

  // The wheel turned away from the user goes towards the root, turned towards the user back to the
  // current folder; the horizontal wheel does the same.
  const int atEnd = bar->value();
  EXPECT_TRUE(wheel(crumb.viewport(), QPoint(0, 120)));
  EXPECT_LT(bar->value(), atEnd);
  EXPECT_TRUE(wheel(crumb.viewport(), QPoint(0, -120)));
  EXPECT_EQ(bar->value(), atEnd);
  EXPECT_TRUE(wheel(crumb.viewport(), QPoint(120, 0)));
  EXPECT_LT(bar->value(), atEnd);
  // Far more turns than the path needs, so the bar must stop at 0.
  for (int i = 0; i < 50; ++i) wheel(crumb.viewport(), QPoint(0, 120));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(showsWhole(crumb, crumb.elements().front()));
  EXPECT_FALSE(wheel(crumb.viewport(), QPoint(0, 120)));  // nothing more to scroll: left to others

  // Where the user scrolled survives a new width; a new path shows its current folder again.
  crumb.resize(240, crumb.height());
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  crumb.setCurrentItem(current->parent());
  QApplication::processEvents();
  EXPECT_TRUE(showsWhole(crumb, crumb.elements().back()));
  EXPECT_EQ(crumb.elements().back()->text(), ui::literalText(current->parent()->displayName()));

  // A path that fits stays at its start and leaves the wheel alone.
  crumb.setCurrentItem(root);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(wheel(crumb.viewport(), QPoint(0, -120)));
}

TEST(Breadcrumb, TheBackdropShowsBetweenAndAroundTheElements) {
  // On a backdrop of its own colour: every pixel that no element or chevron covers is that colour,
  // after a new path and a theme change too.
  ThemeManager theme;
  const FileItemPtr root = build(folder("root", {folder("a", {file("f.zip", 1, FileCategory::archive)})}));
  QWidget backdrop;
  QPalette palette = backdrop.palette();
  palette.setColor(QPalette::Window, QColor(200, 0, 0));
  backdrop.setPalette(palette);
  backdrop.setAutoFillBackground(true);
  // The backdrop is the parent and deletes the view; being declared after the theme, it goes
  // first, so the view never outlives the theme it points to.
  auto* crumb = new BreadcrumbView(&theme, root, nullptr, &backdrop);
  showSized(backdrop, {500, 40});
  // The steps build on each other: one view is checked as built, then with the longer path, then
  // with that path in another theme.
  for (const char* step : {"built", "new path", "theme"}) {
    SCOPED_TRACE(step);
    if (std::string(step) == "new path") crumb->setCurrentItem(childNamed(root, "a"));
    if (std::string(step) == "theme") theme.setCurrentThemeName("Deep Ocean");
    crumb->resize(500, crumb->height());
    QApplication::processEvents();
    const QImage image = backdrop.grab().toImage();
    // Bounding box of all descendants in backdrop coordinates, from which the probe points are
    // placed clear of the elements.
    QRect covered;
    for (QWidget* child : crumb->widget()->findChildren<QWidget*>())
      covered |= QRect(child->mapTo(&backdrop, QPoint(0, 0)), child->size());
    ASSERT_FALSE(covered.isEmpty());
    const qreal ratio = image.devicePixelRatio();
    // Probes the left edge, a point 4 to the right of the last child, and the top edge above the
    // first one. A probe that falls inside the box is skipped below.
    for (const QPoint& at : {QPoint(1, crumb->height() / 2), QPoint(covered.right() + 4, crumb->height() / 2),
                             QPoint(covered.left() + 2, 0)}) {
      SCOPED_TRACE(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString());
      if (covered.contains(at) && at.y() >= covered.top()) continue;
      // The grabbed image is in device pixels: at a ratio of 2 the point (1, 20) is read at (2,
      // 40).
      EXPECT_EQ(image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio))), QColor(200, 0, 0));
    }
  }
  theme.setCurrentThemeName(ThemeManager::kDefaultThemeName);
}
