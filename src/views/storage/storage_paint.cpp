/*
 * Provides painting helpers for colours, rounded shapes, blurred shadows and single-line text, and
 * two labels that draw themselves. A shadow is made by filling the shape into a transparent image,
 * blurring its pixels and returning them with the position to draw them at. SymbolTextLabel
 * measures and paints through elidedLine, and WrappedTextLabel through layOut, so the size each
 * reports agrees with what it paints. SymbolTextLabel's setters announce a new geometry when the
 * size may change and only repaint for a colour.
 */
#include "views/storage/storage_paint.h"

#include "theme/symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace storage_paint {

// Scales the alpha already present instead of replacing it: 0.5 at opacity 0.5 becomes 0.25.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  // Limits the radius to half the shorter side, so a 40 by 10 rectangle with radius 8 gets 5 and
  // becomes a capsule; a negative radius becomes 0.
  const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
  path.addRoundedRect(rect, r, r);
  return path;
}

QImage transparentImage(const QSize& size, qreal devicePixelRatio) {
  // Rounded up so a fractional scale loses no edge, and at least 1 pixel because an empty image
  // cannot be painted on. A width of 11 at ratio 1.5 gives 17 pixels.
  const QSize pixels(std::max(1, int(std::ceil(size.width() * devicePixelRatio))),
                     std::max(1, int(std::ceil(size.height() * devicePixelRatio))));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  // A new QImage has undefined contents, so it must be cleared before anything is blended onto it.
  image.fill(Qt::transparent);
  return image;
}

void restoreImageRegion(QPainter& painter, const QImage& image, const QRect& region) {
  const qreal dpr = image.devicePixelRatio();
  // The region is in logical units, so the image's pixel size is divided by its ratio before the
  // two are intersected; the source rectangle is then scaled back to pixels.
  const QRectF target = QRectF(region).intersected(QRectF(QPointF(0, 0), QSizeF(image.size()) / dpr));
  if (target.isEmpty()) return;
  const QRectF source(target.x() * dpr, target.y() * dpr, target.width() * dpr, target.height() * dpr);
  painter.save();
  // Source mode replaces what is there, transparent pixels included; the default mode would blend
  // the image over the old content.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(target, image, source);
  painter.restore();
}

namespace {

// One box-blur pass along rows (or columns) of premultiplied ARGB pixels.
void boxBlur(std::vector<uint32_t>& pixels, int width, int height, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  std::vector<uint32_t> line(static_cast<size_t>(length));
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> uint32_t& {
      return horizontal ? pixels[static_cast<size_t>(l) * width + i] : pixels[static_cast<size_t>(i) * width + l];
    };
    // Results are written in place, but the sliding window still has to subtract original values,
    // so it reads from this copy.
    for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
      // Pixels beyond the ends count as zero while the divisor stays the full window, so colour
      // fades out towards the borders.
      if (i < 0 || i >= length) return;
      const uint32_t p = line[static_cast<size_t>(i)];
      for (int c = 0; c < 4; ++c) sum[c] += sign * int((p >> (8 * c)) & 0xff);
    };
    // Preloads all but the last pixel of the first window. Each step then adds one pixel, writes
    // the average and drops one, so the cost per pixel does not grow with the radius. With radius
    // 1, the values 0, 90, 0 become 30, 30, 30.
    for (int i = -radius; i < radius; ++i) add(i, 1);
    for (int i = 0; i < length; ++i) {
      add(i + radius, 1);
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= uint32_t(std::clamp(sum[c] / window, 0, 255)) << (8 * c);
      at(i) = out;
      add(i - radius, -1);
    }
  }
}

}  // namespace

// Room for three box passes, which together spread the shape by about 1.5 times the blur radius. A
// blur of 10 at ratio 1 gives a box radius of 5, so 15 pixels of spread within a reach of 16.
qreal shadowReach(qreal blurRadius) { return std::ceil(blurRadius * 1.5) + 1; }

Shadow makeShadow(const QPainterPath& shape, const QColor& color, qreal blurRadius, qreal devicePixelRatio) {
  const qreal reach = shadowReach(blurRadius);
  const QRectF bounds = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
  // Floored to whole units so the image is placed on an integral position; the size is measured
  // from there to still cover the far edges.
  const QPointF origin(std::floor(bounds.x()), std::floor(bounds.y()));
  const QSize size(int(std::ceil(bounds.right() - origin.x())), int(std::ceil(bounds.bottom() - origin.y())));
  QImage image = transparentImage(size, devicePixelRatio);
  {
    // The inner scope ends this painter before the pixels are read and rewritten.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-origin);
    painter.fillPath(shape, color);
  }
  // Three box passes approximate a Gaussian of sigma = blurRadius / 2.
  const double sigma = blurRadius / 2 * devicePixelRatio;
  // For sigma 5 this is sqrt(101) / 2, about 5.02, so 5. A sigma below about 0.87 gives 0, and the
  // shape is left unblurred.
  const int box = int(std::floor(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0));
  if (box > 0) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), w, pixels.begin() + size_t(y) * w);
    for (int pass = 0; pass < 3; ++pass) {
      boxBlur(pixels, w, h, box, true);
      boxBlur(pixels, w, h, box, false);
    }
    for (int y = 0; y < h; ++y)
      std::copy_n(pixels.begin() + size_t(y) * w, w, reinterpret_cast<uint32_t*>(image.scanLine(y)));
  }
  return {image, origin};
}

// Paints only the blurred image, not the shape itself, and builds it anew on every call, at the
// target device's ratio so it stays sharp on dense screens.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blurRadius) {
  if (color.alpha() == 0) return;
  const Shadow shadow = makeShadow(shape, color, blurRadius, painter.device()->devicePixelRatioF());
  painter.drawImage(shadow.origin, shadow.image);
}

QString elidedLine(const QString& text, const QFont& font, qreal width) {
  QString line = text;
  // Each break character becomes one space, so a carriage return with a line feed leaves two.
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QFontMetricsF metrics(font);
  // A line that fits is kept whole; eliding to a very large width mangles the text.
  if (metrics.horizontalAdvance(line) <= width) return line;
  return metrics.elidedText(line, Qt::ElideMiddle, std::max<qreal>(width, 0), Qt::TextSingleLine);
}

}  // namespace storage_paint

// pixelSize() is -1 for a font set in points, in which case the symbol falls back to 12.
SymbolTextLabel::SymbolTextLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                                 QWidget* parent)
    : QWidget(parent),
      symbol_(symbol),
      symbolSize_(font.pixelSize() > 0 ? font.pixelSize() : 12),
      symbolColor_(color),
      text_(text),
      font_(font),
      textColor_(color) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SymbolTextLabel::setSymbol(const QString& symbol, int symbolSize, const QColor& symbolColor) {
  symbol_ = symbol;
  symbolSize_ = symbolSize;
  symbolColor_ = symbolColor;
  updateGeometry();
  update();
}

void SymbolTextLabel::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void SymbolTextLabel::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void SymbolTextLabel::setColor(const QColor& color) {
  symbolColor_ = textColor_ = color;
  update();
}

void SymbolTextLabel::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void SymbolTextLabel::setSpacing(int spacing) {
  spacing_ = spacing;
  updateGeometry();
  update();
}

QSize SymbolTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // The huge width prevents eliding; the call is made only to replace line breaks as painting
  // does.
  const QString line = storage_paint::elidedLine(text_, font_, 1e9);
  qreal width = metrics.horizontalAdvance(line);
  if (!symbol_.isEmpty()) width += symbolSize_ + (text_.isEmpty() ? 0 : spacing_);
  const qreal height = std::max<qreal>(metrics.height(), symbol_.isEmpty() ? 0 : symbolSize_);
  // The spare point keeps rounding from eliding a text that was given its full hint: 66.3 becomes
  // 67 + 1 = 68.
  return {int(std::ceil(width)) + 1, int(std::ceil(height))};
}

// Allows shrinking to the symbol, the spacing and 12 points of text, but never asks for more than
// the full hint; paintEvent elides whatever no longer fits.
QSize SymbolTextLabel::minimumSizeHint() const {
  const QSize full = sizeHint();
  return {std::min(full.width(), symbol_.isEmpty() ? 12 : symbolSize_ + spacing_ + 12), full.height()};
}

void SymbolTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  qreal x = 0;
  if (!symbol_.isEmpty()) {
    paintSymbol(painter, QRectF(0, (height() - symbolSize_) / 2.0, symbolSize_, symbolSize_), symbol_, symbolColor_);
    x = symbolSize_ + (text_.isEmpty() ? 0 : spacing_);
  }
  painter.setFont(font_);
  painter.setPen(textColor_);
  // In a label narrower than its symbol this width goes negative; elidedLine treats it as 0.
  const QRectF textRect(x, 0, width() - x, height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   storage_paint::elidedLine(text_, font_, textRect.width()));
}

WrappedTextLabel::WrappedTextLabel(const QString& text, const QFont& font, const QColor& color, qreal lineSpacing,
                                   QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), lineSpacing_(lineSpacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag, layouts would not consult heightForWidth and wrapped lines could be cut
  // off.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Positions the lines in the given layout and returns their total height. Spacing goes between
// lines only: three lines of 15 with a spacing of 4 take 53. Empty or negative widths are raised
// to 1.
qreal WrappedTextLabel::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFont(font_);
  layout.beginLayout();
  qreal y = 0;
  bool first = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max<qreal>(width, 1));
    if (!first) y += lineSpacing_;
    line.setPosition(QPointF(0, y));
    y += line.height();
    first = false;
  }
  layout.endLayout();
  return y;
}

int WrappedTextLabel::heightForWidth(int width) const {
  QTextLayout layout(text_);
  return int(std::ceil(layOut(layout, width)));
}

QSize WrappedTextLabel::sizeHint() const {
  // Prefers a single line up to 320 wide; longer text is wrapped at 320 and the height follows
  // from that.
  const int width = std::min(int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1, 320);
  return {width, heightForWidth(width)};
}

QSize WrappedTextLabel::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(font_).height()))}; }

void WrappedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  QTextLayout layout(text_);
  // Uses the same routine as heightForWidth, so the lines break where the reported height assumed.
  layOut(layout, width());
  layout.draw(&painter, QPointF(0, 0));
}
