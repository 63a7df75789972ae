/*
 * Turns the viewed item's parent chain into a row of buttons inside a scroll area without visible
 * scroll bars. A new item or a theme change discards the whole row and builds another, then
 * scrolls its last element into view. followsCurrent_ links the rest: rebuild sets it, resizing
 * keeps the last element visible while it holds, and a wheel movement that really scrolls clears
 * it.
 */
#include "views/storage/breadcrumb_view.h"

#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "theme/theme_manager.h"
#include "widgets/paint.h"
#include "widgets/retire.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

using ui::withAlpha;

FileItemList buildPathChain(const FileItemPtr& item) {
  FileItemList chain;
  // Collects from the item upwards and then reverses: docs, home, root becomes root, home, docs. A
  // null item gives an empty chain. The loop ends at an item without a parent, so the parent links
  // must not form a cycle.
  for (FileItemPtr step = item; step; step = step->parent()) chain.push_back(step);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

BreadcrumbView::BreadcrumbView(ThemeManager* themeManager, FileItemPtr currentItem, ItemAction onNavigate,
                               QWidget* parent)
    : QScrollArea(parent),
      themeManager_(themeManager),
      currentItem_(std::move(currentItem)),
      onNavigate_(std::move(onNavigate)) {
  setObjectName("breadcrumb");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row keeps the width its buttons need instead of being squeezed into the view, which is
  // what leaves something to scroll.
  setWidgetResizable(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  // wheelEvent multiplies by this step, so it sets how far a wheel notch moves the row.
  horizontalScrollBar()->setSingleStep(20);
  rebuild();
  ui::onThemeChange(themeManager_, this, [this] { rebuild(); });
}

void BreadcrumbView::setCurrentItem(FileItemPtr item) {
  currentItem_ = std::move(item);
  rebuild();
}

QSize BreadcrumbView::sizeHint() const {
  const QSize row = widget() ? widget()->sizeHint() : QSize(0, 0);
  return {row.width(), row.height()};
}

// A small minimum width lets the window become narrower than the path, which then scrolls.
QSize BreadcrumbView::minimumSizeHint() const { return {40, sizeHint().height()}; }

void BreadcrumbView::rebuild() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  auto* row = new QWidget;
  row->setObjectName("breadcrumbRow");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(6);
  // The old buttons go away with their row, so their pointers must not stay in elements_.
  elements_.clear();
  const FileItemList chain = buildPathChain(currentItem_);
  for (size_t i = 0; i < chain.size(); ++i) {
    const FileItemPtr& item = chain[i];
    const bool last = i + 1 == chain.size();
    const QString name = item->name().empty() ? QStringLiteral("/") : item->displayName();
    const QString icon = item->isDirectory() ? (last ? QStringLiteral("folder.fill") : QStringLiteral("folder"))
                                             : file_category::iconName(item->category());
    auto* button = new ui::PillButton(name, row);
    button->setSymbol(icon, 11);
    button->setSymbolColor(last ? colors.accent : secondary);
    button->setTextFont(ui::font(12, last ? QFont::DemiBold : QFont::Normal));
    button->setColors(last ? QColor(Qt::white) : secondary,
                      last ? withAlpha(colors.accent, 0.18) : withAlpha(Qt::white, 0.04), Qt::transparent);
    button->setPadding(8, 4);
    button->setSpacing(5);
    button->setCornerRadius(6);
    button->setProperty("highlighted", last);
    button->setProperty("symbolName", icon);
    // The item is captured by value, since the reference points into the local chain. The handler
    // may lead back to rebuild through setCurrentItem.
    connect(button, &QAbstractButton::clicked, this, [this, item] {
      if (onNavigate_) onNavigate_(item);
    });
    layout->addWidget(button);
    elements_.push_back(button);
    if (!last) {
      auto* chevron = ui::symbolLabel(QStringLiteral("chevron.right"), 9, withAlpha(secondary, 0.5), row);
      chevron->setObjectName("breadcrumbChevron");
      layout->addWidget(chevron);
    }
  }
  row->adjustSize();
  // The previous row may hold the button whose click led here.
  if (QWidget* old = takeWidget()) ui::retireWidget(old, this);
  // setWidget deletes a widget the area still holds, so the old row had to be taken out first;
  // otherwise the clicked button could be destroyed while its click is still being handled.
  setWidget(row);
  row->setAutoFillBackground(false);  // set by setWidget: the header's backdrop shows through
  setFixedHeight(row->sizeHint().height());
  followsCurrent_ = true;
  revealCurrent();
}

void BreadcrumbView::revealCurrent() {
  if (elements_.empty()) return;
  // The last element's trailing end at the right, or its leading end when it is wider than the view.
  constexpr int kPadding = 4;
  const QRect last = elements_.back()->geometry();
  // QRect::right() is one less than the real edge, hence the + 1. In a view 200 wide, a last
  // button at 300 with width 80 gives 379 + 1 + 4 - 200 = 184, less than 300 - 4 = 296, so its end
  // is shown. With width 250 the first value is 354, and 296 wins, showing its start. A row that
  // fits gives a negative value, which the clamp raises to the minimum.
  const int toEnd = last.right() + 1 + kPadding - viewport()->width();
  QScrollBar* bar = horizontalScrollBar();
  bar->setValue(std::clamp(std::min(toEnd, last.left() - kPadding), bar->minimum(), bar->maximum()));
}

void BreadcrumbView::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so that the scroll range fits the new width before revealCurrent
  // clamps to it.
  QScrollArea::resizeEvent(event);
  if (followsCurrent_) revealCurrent();
}

void BreadcrumbView::wheelEvent(QWheelEvent* event) {
  // Either wheel scrolls the row sideways: the vertical one is what most mice have.
  const QPoint pixels = event->pixelDelta(), angle = event->angleDelta();
  const auto major = [](const QPoint& p) { return std::abs(p.x()) > std::abs(p.y()) ? p.x() : p.y(); };
  QScrollBar* bar = horizontalScrollBar();
  // Pixel deltas, where the device sends them, are used as they are. Otherwise a notch is 120
  // units: with 3 lines per notch and a step of 20 it moves 120 * 3 * 20 / 120 = 60 pixels.
  // Dividing last keeps small angles from being rounded to zero: 15 units still give 7.
  const int delta = !pixels.isNull() ? major(pixels)
                                     : major(angle) * QApplication::wheelScrollLines() * bar->singleStep() / 120;
  const int before = bar->value();
  bar->setValue(before - delta);
  // Nothing moved, because the row fits or is already at that end. The event is left to the
  // parent, and the row goes on following its last element.
  if (bar->value() == before) {
    event->ignore();
    return;
  }
  followsCurrent_ = false;
  event->accept();
}
