/*
 * Draws the buttons by hand: sizeHint() measures the content and paintEvent() lays it out again
 * with the same fonts, symbol sizes, padding and spacing, so a change to one needs the matching
 * change in the other. Setters store a value, then ask for a new layout, a repaint or both. The
 * spinning button reuses the pill's painting and supplies only an angle through symbolRotation(),
 * which two animations take turns to drive.
 */
#include "widgets/buttons.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"

#include <QPainter>
#include <cmath>

namespace ui {

namespace {
// A disabled button is drawn whole at this opacity, dimmed as the desktop dims its own buttons.
constexpr qreal kDisabledOpacity = 0.45;
}  // namespace

PillButton::PillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  // The text is stored through literalText() and read back through shownText() wherever it is
  // measured or drawn; keep the two paired.
  setText(literalText(text));
  font_ = ui::font(12, QFont::Medium);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  trackKeyboardFocus(this);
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

void PillButton::setReservedFont(const QFont& f) {
  reservedFont_ = f;
  updateGeometry();
  update();
}

int PillButton::textWidth() const {
  const QString shown = shownText(text());
  const int width = QFontMetrics(font_).horizontalAdvance(shown);
  // Both widths are taken from the same shown text, so switching between the two fonts leaves the
  // hint's width alone. Without a reserved font the current font decides alone.
  return reservedFont_ ? std::max(width, QFontMetrics(*reservedFont_).horizontalAdvance(shown)) : width;
}

void PillButton::setColors(const QColor& content, const QColor& fill, const QColor& outline, qreal outlineWidth) {
  content_ = content;
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  // Colours and outline width play no part in sizeHint(), so a repaint is enough.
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

QSize PillButton::sizeHint() const {
  const QFontMetrics metrics(font_);
  const QString shown = shownText(text());
  int width = textWidth();
  int height = metrics.height();
  if (!symbol_.isEmpty()) {
    // The gap belongs between symbol and text, so a button with a symbol alone gets none. With the
    // default sizes, a 50 wide text gives 50 + 12 + 6 + 24 = 92, and no text gives 12 + 24 = 36.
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
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  QColor fill = fill_;
  if (isDown()) {
    // A clear fill shows a faint white, a translucent one grows stronger, and an opaque one (which
    // cannot) darkens.
    if (fill.alpha() == 0) {
      fill = withAlpha(QColor(Qt::white), 0.08);
    } else {
      // The factor 1.6 turns alpha 100 into 160, but 255 is already the ceiling and comes back
      // unchanged, which is how an opaque fill is recognised. Alpha 0 would also stay 0, hence the
      // separate case above.
      const QColor stronger = withAlpha(fill, 1.6);
      fill = stronger.alpha() > fill.alpha() ? stronger : fill.darker(125);
    }
  }
  paintRounded(painter, rect(), radius_, fill, outline_, outlineWidth_);
  const QString shown = shownText(text());
  const QFontMetrics metrics(font_);
  const int textWidth = metrics.horizontalAdvance(shown);
  // The local textWidth is the current font's width, while the member function includes the
  // reserved font. With 60 reserved and 54 needed, the content starts 3 further right than the
  // padding.
  int x = padH_ + (this->textWidth() - textWidth) / 2;
  const qreal dpr = devicePixelRatioF();
  if (!symbol_.isEmpty()) {
    const QPixmap pm = symbolPixmap(symbol_, symbolSize_, symbolColor_.isValid() ? symbolColor_ : content_, dpr);
    const QPointF origin(x, (height() - symbolSize_) / 2.0);
    if (const qreal angle = symbolRotation(); angle != 0) {
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      // Rotation turns about the painter's origin, so the origin is moved to the symbol's centre
      // and the pixmap is drawn from minus half its size. The save and restore keep the turn away
      // from the text drawn next.
      painter.translate(origin + QPointF(symbolSize_ / 2.0, symbolSize_ / 2.0));
      painter.rotate(angle);
      painter.drawPixmap(QPointF(-symbolSize_ / 2.0, -symbolSize_ / 2.0), pm);
      painter.restore();
    } else {
      painter.drawPixmap(origin, pm);
    }
    // Must advance exactly as sizeHint() counts, or the text drifts from its measured place.
    x += symbolSize_ + (shown.isEmpty() ? 0 : spacing_);
  }
  painter.setFont(font_);
  painter.setPen(content_);
  // Text is clipped to this rectangle, so one spare pixel keeps the last glyph from being cut.
  painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  x += textWidth;
  if (!trailingSymbol_.isEmpty()) {
    x += spacing_;
    const QPixmap pm = symbolPixmap(trailingSymbol_, trailingSize_, trailingColor_, dpr);
    painter.drawPixmap(QPointF(x, (height() - trailingSize_) / 2.0), pm);
  }
  paintFocusRing(painter, this, rect(), radius_);
}

TextButton::TextButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
  setText(literalText(text));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  trackKeyboardFocus(this);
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
  // The text is painted centred, so the extra 20 and 8 become margins of 10 at the sides and 4
  // above and below.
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
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  // The hover flag follows enter and leave events alone, so the enabled state is checked here to
  // keep a disabled button from lighting up.
  const bool hovered = hovered_ && isEnabled();
  QColor fill = prominent_ ? tint_ : withAlpha(QColor(Qt::white), hovered ? 0.16 : 0.11);
  // Pressed takes precedence over hovered, which takes precedence over the resting fill.
  if (isDown())
    fill = prominent_ ? tint_.darker(125) : withAlpha(QColor(Qt::white), 0.22);
  else if (prominent_ && hovered)
    fill = tint_.lighter(112);
  paintRounded(painter, rect(), 5, fill, prominent_ ? QColor(Qt::transparent) : withAlpha(QColor(Qt::white), 0.12),
               0.5);
  painter.setFont(ui::font(pointSize_, QFont::Medium));
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText(text()));
  paintFocusRing(painter, this, rect(), 5);
}

// Both animations write angle_, so setSpinning() stops one before starting the other. They are
// children of the button and are deleted with it.
SpinningSymbolButton::SpinningSymbolButton(const QString& text, QWidget* parent)
    : PillButton(text, parent), turn_(new QVariantAnimation(this)), settle_(new QVariantAnimation(this)) {
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1000);
  // A loop count of -1 repeats until stop() is called.
  turn_->setLoopCount(-1);
  turn_->setEasingCurve(QEasingCurve::Linear);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toReal();
    update();
  });
  settle_->setEasingCurve(QEasingCurve::OutCubic);
  connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // The settling run ends at 360, which is folded back to 0 so that the resting angle is 0.
    angle_ = std::fmod(value.toReal(), 360.0);
    update();
  });
}

void SpinningSymbolButton::setSpinning(bool spinning) {
  // Repeating the current state must not restart a running animation.
  if (spinning == spinning_) return;
  spinning_ = spinning;
  if (spinning) {
    settle_->stop();
    // Starting from the current angle avoids a jump when the button is set spinning before it has
    // settled. A span of exactly 360 makes the wrap from end to start invisible.
    turn_->setStartValue(angle_);
    turn_->setEndValue(angle_ + 360.0);
    turn_->start();
  } else {
    turn_->stop();
    // The rest of the turn, at most half a second.
    const qreal remaining = angle_ > 0 ? 360.0 - angle_ : 0.0;
    settle_->setStartValue(angle_);
    settle_->setEndValue(angle_ + remaining);
    // Time is proportional to the angle left: stopped at 90, the symbol turns the remaining 270 in
    // 375 ms. At angle 0 nothing is left and the duration is held at 1 ms.
    settle_->setDuration(std::max(1, int(500 * remaining / 360.0)));
    settle_->start();
  }
}

}  // namespace ui
