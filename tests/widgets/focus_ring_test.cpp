/*
 * Checks that controls show an accent-coloured focus ring when the focus comes from the keyboard,
 * and none when it comes from the mouse. The first test puts each control in a window below a line
 * edit, takes images of it in the different focus states and counts new accent pixels. The second
 * looks at no pixels: it asks ui::hasKeyboardFocus while two windows take turns being active, so
 * it needs a platform that really activates windows.
 */
#include "widgets/buttons.h"
#include "widgets/check_boxes.h"
#include "widgets/fields.h"
#include "widgets/list_rows.h"
#include "widgets/paint.h"
#include "widgets/pickers.h"

#include "focus_ring_support.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace {

// A painted row list as the pages make them: a fill and the row's focus ring.
class PaintedRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints neither text nor selection, so nothing but the ring adds colour to the plain fill. Fill
  // and ring get the same inset rectangle: an option of 200 by 40 gives 192 by 38.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
    painter->fillRect(row, QColor(40, 40, 48));
    ui::paintRowFocusRing(*painter, option, row, 6);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 40}; }
};

// The three are one widget for a plain button but differ for compound controls: the search field's
// inner line edit takes the focus while the field is grabbed, and a list takes the focus itself
// but paints its rows on the viewport.
struct Control {
  QWidget* widget;  // laid out in the window
  QWidget* target;  // takes the focus
  QWidget* shown;   // paints the ring
};

// The layout reparents the control to the window, which deletes it on destruction, so callers must
// not delete it. The window member has to stay declared ahead of the line edit, whose initialiser
// uses its address.
struct Window {
  QWidget window;
  QLineEdit* before = new QLineEdit(&window);
  explicit Window(QWidget* control) {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(control);
  }
};

TEST(FocusRing, KitControlsDrawTheAccentRingForKeyboardFocusOnly) {
  // Factories, not widgets, so that each control is created just before its window takes it over
  // and is gone before the next case starts.
  const std::pair<const char*, std::function<Control()>> cases[] = {
      {"pill button",
       [] {
         auto* pill = new ui::PillButton(QStringLiteral("Scan Drive"));
         pill->setColors(Qt::white, QColor(60, 60, 70), Qt::transparent);
         return Control{pill, pill, pill};
       }},
      {"bordered text button",
       [] {
         auto* button = new ui::TextButton(QStringLiteral("Help Guides"), false);
         return Control{button, button, button};
       }},
      {"prominent text button",
       [] {
         auto* button = new ui::TextButton(QStringLiteral("Email Support"), true);
         return Control{button, button, button};
       }},
      {"check box",
       [] {
         auto* box = new ui::MirrorCheckBox(nullptr, 16);
         box->setState(ui::CheckState::on);
         return Control{box, box, box};
       }},
      {"picker",
       [] {
         auto* picker = new ui::SegmentedPicker(
             {{QStringLiteral("Installed Apps (2)"), {}}, {QStringLiteral("Orphaned Residues (0)"), {}}});
         return Control{picker, picker->button(0), picker->button(0)};
       }},
      {"search field",
       [] {
         auto* field = new ui::SearchField(QStringLiteral("Search installed apps..."));
         return Control{field, field->lineEdit(), field};
       }},
      {"list rows",
       [] {
         auto* list = new QListView;
         // An item view does not own its model or delegate, so both get the list as parent and are
         // deleted with it.
         list->setModel(new QStringListModel({"a", "b", "c"}, list));
         list->setItemDelegate(new PaintedRows(list));
         ui::setUpRowList(list);
         list->setFocusPolicy(Qt::StrongFocus);
         list->setCurrentIndex(list->model()->index(1, 0));  // a current row for the mouse focus too
         list->setFixedHeight(130);
         return Control{list, list, list->viewport()};
       }},
  };
  for (const auto& [name, make] : cases) {
    const Control control = make();
    Window w(control.widget);
    const FocusImages images = focusImages(w.window, w.before, control.target, control.shown);
    // Without this the keyboard image might show a control that never had the focus, and the
    // checks below would mean nothing.
    ASSERT_TRUE(images.tabReached) << name;
    const QColor accent = ui::focusRingColor();
    EXPECT_EQ(newPixelsOf(images.mouse, images.unfocused, accent), 0) << name << ": no ring for mouse focus";
    // The control's width serves as the lower bound: a ring runs along both top and bottom, so it
    // passes even if blended corner pixels do not match the accent exactly, while a few stray
    // pixels fail.
    EXPECT_GE(newPixelsOf(images.keyboard, images.unfocused, accent), control.shown->width())
        << name << ": a ring in the accent for keyboard focus";
    EXPECT_TRUE(ui::hasKeyboardFocus(control.target)) << name;
    w.before->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(newPixelsOf(control.shown->grab().toImage(), images.unfocused, accent), 0)
        << name << ": the ring goes with the focus";
  }
}

// When a window becomes active again, Qt restores the focus with ActiveWindowFocusReason, which
// does not tell keyboard from mouse. The ring therefore has to follow the reason given before the
// switch.
TEST(FocusRing, TheWindowHandsBackTheFocusAsItCame) {
  auto* button = new ui::TextButton(QStringLiteral("Help Guides"), false);
  Window w(button);
  QWidget other;
  const struct {
    Qt::FocusReason given;
    bool ring;
  } cases[] = {{Qt::TabFocusReason, true},
               {Qt::MouseFocusReason, false},
               {Qt::BacktabFocusReason, true},
               {Qt::OtherFocusReason, false}};
  w.window.show();
  for (const auto& c : cases) {
    w.window.activateWindow();
    // Activation is asynchronous, and the button has no focus until its window is active, so each
    // switch is waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    button->setFocus(c.given);
    EXPECT_EQ(ui::hasKeyboardFocus(button), c.ring) << c.given;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(ui::hasKeyboardFocus(button)) << c.given;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_TRUE(button->hasFocus()) << c.given;
    EXPECT_EQ(ui::hasKeyboardFocus(button), c.ring) << c.given << " after the window came back";
    // Takes the focus off the button before the next case. Setting it on a widget that already has
    // it sends no focus event, so the new reason would go unnoticed.
    w.before->setFocus(Qt::MouseFocusReason);
  }
}

}  // namespace
