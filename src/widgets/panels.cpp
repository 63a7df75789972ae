/*
 * Paints rounded panels and shadowed cards, draws splitter dividers in the theme's border colour,
 * and empties layouts. The setters of Panel and ShadowCard store values and schedule a repaint
 * that reads them. A card's shadow also sets its contents margins, and cardRect() derives the
 * painted card from those, so children and card stay aligned. The splitter's handles look up the
 * border colour at each paint, so a theme change only has to update them.
 */
#include "widgets/panels.h"

#include "widgets/colors.h"
#include "widgets/paint.h"

#include <QLayout>
#include <QPainter>
#include <cmath>

namespace ui {

Panel::Panel(QWidget* parent) : QWidget(parent) {}

void Panel::setColors(const QColor& fill, const QColor& outline, qreal outlineWidth) {
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void Panel::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRounded(painter, rect(), radius_, fill_, outline_, outlineWidth_);
}

ShadowCard::ShadowCard(QWidget* parent) : QWidget(parent) { updateMargins(); }

void ShadowCard::setColors(const QColor& fill, const QColor& outline, qreal outlineWidth) {
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void ShadowCard::setShadow(const QColor& color, qreal blurRadius, const QPointF& offset) {
  shadowColor_ = color;
  shadowRadius_ = blurRadius;
  shadowOffset_ = offset;
  updateMargins();
  update();
}

void ShadowCard::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void ShadowCard::updateMargins() {
  // Half the shadow's reach, rounded up: the default blur radius of 10 reaches 16 and gives
  // margins of 8. A clear shadow takes no room.
  const int reach = shadowColor_.alpha() > 0 ? int(std::ceil(shadowReach(shadowRadius_) / 2)) : 0;
  setContentsMargins(reach, reach, reach, reach);
}

QRectF ShadowCard::cardRect() const { return QRectF(contentsRect()); }

void ShadowCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  const QPainterPath shape = roundedRect(card, radius_);
  // Painted first so that the fill and outline lie over it; the offset moves the shadow alone, not
  // the card.
  if (shadowColor_.alpha() > 0) drawShadow(painter, shape.translated(shadowOffset_), shadowColor_, shadowRadius_);
  if (fill_.alpha() > 0) painter.fillPath(shape, fill_);
  if (outline_.alpha() > 0 && outlineWidth_ > 0) {
    const qreal inset = outlineWidth_ / 2;
    painter.strokePath(roundedRect(card.adjusted(inset, inset, -inset, -inset), radius_),
                       QPen(outline_, outlineWidth_));
  }
}

namespace {
class BorderHandle : public QSplitterHandle {
 public:
  BorderHandle(ThemeManager* themeManager, Qt::Orientation orientation, QSplitter* parent)
      : QSplitterHandle(orientation, parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), currentColors(themeManager_).border);
  }

 private:
  ThemeManager* themeManager_;
};
}  // namespace

ThemedSplitter::ThemedSplitter(ThemeManager* themeManager, Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), themeManager_(themeManager) {
  setChildrenCollapsible(false);
  setHandleWidth(1);
  onThemeChange(themeManager_, this, [this] {
    for (int i = 0; i < count(); ++i) handle(i)->update();
  });
}

QSplitterHandle* ThemedSplitter::createHandle() { return new BorderHandle(themeManager_, orientation(), this); }

// The layout itself stays. Its widgets are deleted at once, so none of them may still be handling
// an event when this is called.
void clearLayout(QLayout* layout) {
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    // A nested layout is its own item, so it is emptied here and then freed by the `delete item`
    // below.
    if (QLayout* child = item->layout()) clearLayout(child);
    delete item;
  }
}

}  // namespace ui
