/*
 * Draws the shared controls by hand with QPainter. Setters store a value and then request a
 * repaint, a new layout pass or both. For the two buttons, sizeHint and paintEvent work from the
 * same font and text, so a change to one has to be carried into the other. Panel and both buttons
 * paint their background through one rounded-rectangle helper. The spinner runs its timer while
 * shown, and the splitter repaints its handles when the theme changes.
 */
#include "widgets/controls.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace ui {

// Panel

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

// A stroke straddles its path, so the path is moved in by half the outline width: a 2-point
// outline on a 100-point width runs along 1 and 99 and covers 0 to 2 and 98 to 100. With a
// transparent outline the fill reaches the full bounds.
static void paintRounded(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                         const QColor& outline, qreal outlineWidth) {
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal inset = outline.alpha() > 0 ? outlineWidth / 2 : 0;
  const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  if (fill.alpha() > 0) painter.fillPath(path, fill);
  if (outline.alpha() > 0 && outlineWidth > 0) painter.strokePath(path, QPen(outline, outlineWidth));
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRounded(painter, rect(), radius_, fill_, outline_, outlineWidth_);
}

// PillButton

PillButton::PillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(literalText(text));
  font_ = ui::font(12, QFont::Medium);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setSymbol(const QString& name, int pointSize) {
  symbol_ = name;
  symbolSize_ = pointSize;
  updateGeometry();
  update();
}

void PillButton::setTextFont(const QFont& f) {
  font_ = f;
  updateGeometry();
  update();
}

void PillButton::setColors(const QColor& content, const QColor& fill, const QColor& outline, qreal outlineWidth) {
  content_ = content;
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void PillButton::setPadding(int horizontal, int vertical) {
  padH_ = horizontal;
  padV_ = vertical;
  updateGeometry();
}

void PillButton::setSpacing(int spacing) {
  spacing_ = spacing;
  updateGeometry();
}

void PillButton::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void PillButton::setTrailingSymbol(const QString& name, int pointSize, const QColor& color) {
  trailingSymbol_ = name;
  trailingSize_ = pointSize;
  trailingColor_ = color;
  updateGeometry();
  update();
}

void PillButton::setSymbolColor(const QColor& color) {
  symbolColor_ = color;
  update();
}

// Text, symbols and gaps side by side, as high as the tallest of them, plus padding on both sides.
// With the default sizes, a text 40 wide and 15 high and a leading symbol give 40 + 12 + 6 + 24 =
// 82 by 15 + 12 = 27. A leading symbol without text takes no gap, while a trailing one adds its
// gap in either case.
QSize PillButton::sizeHint() const {
  const QFontMetrics metrics(font_);
  const QString shown = shownText(text());
  int width = metrics.horizontalAdvance(shown);
  int height = metrics.height();
  if (!symbol_.isEmpty()) {
    width += symbolSize_ + (shown.isEmpty() ? 0 : spacing_);
    height = std::max(height, symbolSize_);
  }
  if (!trailingSymbol_.isEmpty()) {
    width += trailingSize_ + spacing_;
    height = std::max(height, trailingSize_);
  }
  return {width + 2 * padH_, height + 2 * padV_};
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = fill_;
  if (isDown()) {
    // A clear fill shows a faint white, a translucent one grows stronger, and an opaque one (which
    // cannot) darkens.
    if (fill.alpha() == 0) {
      fill = withAlpha(QColor(Qt::white), 0.08);
    } else {
      // Alpha 0.5 becomes 0.8. An opaque fill is clamped at 1.0, the comparison fails, and
      // darker(125) is used.
      const QColor stronger = withAlpha(fill, 1.6);
      fill = stronger.alpha() > fill.alpha() ? stronger : fill.darker(125);
    }
  }
  paintRounded(painter, rect(), radius_, fill, outline_, outlineWidth_);
  const QString shown = shownText(text());
  const QFontMetrics metrics(font_);
  // From here x advances by the same widths and gaps that sizeHint adds up.
  int x = padH_;
  const qreal dpr = devicePixelRatioF();
  if (!symbol_.isEmpty()) {
    // An unset symbol colour is an invalid QColor and falls back to the text colour.
    const QPixmap pm = symbolPixmap(symbol_, symbolSize_, symbolColor_.isValid() ? symbolColor_ : content_, dpr);
    const QPointF origin(x, (height() - symbolSize_) / 2.0);
    if (const qreal angle = symbolRotation(); angle != 0) {
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      // Turns about the symbol's middle: the origin moves there, and the pixmap is drawn from
      // minus half its size.
      painter.translate(origin + QPointF(symbolSize_ / 2.0, symbolSize_ / 2.0));
      painter.rotate(angle);
      painter.drawPixmap(QPointF(-symbolSize_ / 2.0, -symbolSize_ / 2.0), pm);
      painter.restore();
    } else {
      painter.drawPixmap(origin, pm);
    }
    x += symbolSize_ + (shown.isEmpty() ? 0 : spacing_);
  }
  painter.setFont(font_);
  painter.setPen(content_);
  const int textWidth = metrics.horizontalAdvance(shown);
  painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  x += textWidth;
  if (!trailingSymbol_.isEmpty()) {
    x += spacing_;
    const QPixmap pm = symbolPixmap(trailingSymbol_, trailingSize_, trailingColor_, dpr);
    painter.drawPixmap(QPointF(x, (height() - trailingSize_) / 2.0), pm);
  }
}

// TextButton

TextButton::TextButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
  setText(literalText(text));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void TextButton::setPointSize(int pointSize) {
  pointSize_ = pointSize;
  updateGeometry();
}

QSize TextButton::sizeHint() const {
  const QFontMetrics metrics(ui::font(pointSize_, QFont::Medium));
  // 10 points left and right, 4 above and below; paintEvent centres the text in that room.
  return {metrics.horizontalAdvance(shownText(text())) + 20, metrics.height() + 8};
}

void TextButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = prominent_ ? tint_ : withAlpha(QColor(Qt::white), hovered_ ? 0.16 : 0.11);
  // Pressed wins over hovered. The bordered style steps its white from 0.11 to 0.16 to 0.22, while
  // the prominent one lightens the tint on hover and darkens it when pressed.
  if (isDown()) fill = prominent_ ? tint_.darker(125) : withAlpha(QColor(Qt::white), 0.22);
  else if (prominent_ && hovered_) fill = tint_.lighter(112);
  paintRounded(painter, rect(), 5, fill, prominent_ ? QColor(Qt::transparent) : withAlpha(QColor(Qt::white), 0.12),
               0.5);
  painter.setFont(ui::font(pointSize_, QFont::Medium));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText(text()));
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

void Spinner::showEvent(QShowEvent*) {
  // Qt also sends show events when a minimised window returns; the check keeps a second timer from
  // starting. Zero means no timer.
  if (!timer_) timer_ = startTimer(50);
}

void Spinner::hideEvent(QHideEvent*) {
  if (timer_) killTimer(timer_);
  timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent*) {
  // One spoke per tick, so a full turn takes 12 ticks of 50 ms, 0.6 seconds.
  angle_ = (angle_ + 30) % 360;
  update();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < 12; ++i) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle_ + i * 30);
    // Opacity climbs from 0.15 at spoke 0 to 1.0 at spoke 11, so the brightest spoke leads
    // clockwise and the others fade behind it.
    painter.setPen(QPen(withAlpha(QColor(Qt::white), 0.15 + 0.85 * i / 11.0), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -3.5), QPointF(0, -6));
    painter.restore();
  }
}

// takeAt hands over the item, so it is deleted here after its widget or nested contents. Widgets
// go at once, not through deleteLater: do not call this from a handler of a widget inside the
// layout. The layout passed in survives, empty, and can be refilled.
void clearLayout(QLayout* layout) {
  if (!layout) return;
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    if (QLayout* child = item->layout()) clearLayout(child);
    delete item;
  }
}

}  // namespace ui

namespace ui {

namespace {
class BorderHandle : public QSplitterHandle {
 public:
  BorderHandle(ThemeManager* themeManager, Qt::Orientation orientation, QSplitter* parent)
      : QSplitterHandle(orientation, parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Read at paint time, so a repaint is enough to pick up a new theme.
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

}  // namespace ui

