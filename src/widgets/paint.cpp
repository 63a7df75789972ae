/*
 * Draws rounded shapes, focus rings, soft shadows and elided text for widgets, and keeps the state
 * behind the focus ring. trackKeyboardFocus installs an event filter that records in a dynamic
 * property of the widget whether its focus came from the keyboard; hasKeyboardFocus reads it and
 * paintFocusRing draws only when it holds, so a widget must be tracked before it can show a ring.
 * makeShadow fills the shape on a transparent image padded by shadowReach and blurs the pixels
 * with boxBlur; drawShadow builds that image anew on each call. Callers pass logical sizes, and
 * the images carry their device pixel ratio.
 */
#include "widgets/paint.h"

#include "theme/app_theme.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  // Holds the radius to half the shorter side and to no less than zero: a 40 by 10 rectangle asked
  // for radius 8 gets 5.
  const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
  path.addRoundedRect(rect, r, r);
  return path;
}

void paintRounded(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill, const QColor& outline,
                  qreal outlineWidth) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A stroke is centred on its path, so without the inset half of the outline would fall outside
  // bounds.
  const qreal inset = outline.alpha() > 0 ? outlineWidth / 2 : 0;
  const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  if (fill.alpha() > 0) painter.fillPath(path, fill);
  if (outline.alpha() > 0 && outlineWidth > 0) painter.strokePath(path, QPen(outline, outlineWidth));
}

namespace {

constexpr char kKeyboardFocus[] = "quivaneKeyboardFocus";
constexpr qreal kRingWidth = 2;

// Keeps the widget's property kKeyboardFocus: set by focus from the keyboard, kept while the window
// or a popup holds the focus for a while, cleared by any other change of focus.
class KeyboardFocusTracker : public QObject {
 public:
  // The tracker is a child of the widget and dies with it; painted_ is a bare pointer, so that
  // widget must live as long as focus events reach the tracked one.
  KeyboardFocusTracker(QWidget* widget, QWidget* painted) : QObject(widget), widget_(widget), painted_(painted) {
    // Even a false value makes the property valid, which is how trackKeyboardFocus recognises a
    // widget that is already tracked.
    widget->setProperty(kKeyboardFocus, false);
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // These reasons don't tell how the focus was first gained, so the property stays as it was:
      // a tabbed control gets its ring back, a clicked one stays without.
      const bool handedBack = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
      if (!handedBack) {
        const bool keyboard =
            event->type() == QEvent::FocusIn && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                                 reason == Qt::ShortcutFocusReason || reason == Qt::MenuBarFocusReason);
        widget_->setProperty(kKeyboardFocus, keyboard);
      }
      // Needed for handed-back focus too, because hasFocus() changes there although the property
      // does not.
      painted_->update();
    }
    return false;
  }

 private:
  QWidget* widget_;
  QWidget* painted_;
};

}  // namespace

void trackKeyboardFocus(QWidget* widget, QWidget* painted) {
  if (!widget || widget->property(kKeyboardFocus).isValid()) return;
  new KeyboardFocusTracker(widget, painted ? painted : widget);
}

bool hasKeyboardFocus(const QWidget* widget) {
  return widget && widget->hasFocus() && widget->property(kKeyboardFocus).toBool();
}

QColor focusRingColor() { return app_theme::accent(ThemeManager::storedTheme()); }

void paintFocusRing(QPainter& painter, const QWidget* focused, const QRectF& bounds, qreal radius) {
  if (!hasKeyboardFocus(focused)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = kRingWidth / 2;
  // A 2-point stroke centred 1 point in covers the outermost 2 points of bounds; the radius
  // shrinks by the same 1 to keep the corners concentric.
  painter.strokePath(roundedRect(bounds.adjusted(half, half, -half, -half), radius - half),
                     QPen(focusRingColor(), kRingWidth));
  // Centred 2.5 points in, the 1-point hairline covers 2 to 3, right against the ring.
  const qreal inner = kRingWidth + 0.5;
  painter.strokePath(roundedRect(bounds.adjusted(inner, inner, -inner, -inner), std::max<qreal>(0, radius - inner)),
                     QPen(QColor(0, 0, 0, 150), 1));
  painter.restore();
}

QImage transparentImage(const QSize& size, qreal devicePixelRatio) {
  // Rounded up so that no edge is lost (101 points at ratio 1.5 give 152 pixels), and at least 1
  // because an empty QImage is null and cannot be painted on.
  const QSize pixels(std::max(1, int(std::ceil(size.width() * devicePixelRatio))),
                     std::max(1, int(std::ceil(size.height() * devicePixelRatio))));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  return image;
}

void restoreImageRegion(QPainter& painter, const QImage& image, const QRect& region) {
  const qreal dpr = image.devicePixelRatio();
  const QRectF target = QRectF(region).intersected(QRectF(QPointF(0, 0), QSizeF(image.size()) / dpr));
  if (target.isEmpty()) return;
  // The source rectangle is in image pixels: at ratio 2, logical (10, 5) sized 20 by 10 reads from
  // (20, 10) sized 40 by 20.
  const QRectF source(target.x() * dpr, target.y() * dpr, target.width() * dpr, target.height() * dpr);
  painter.save();
  // The default mode would blend transparent pixels with what is already there instead of
  // replacing it.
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
  const size_t step = horizontal ? 1 : size_t(width);  // between neighbours along a line
  // Radius 2 averages 5 pixels. Near the ends of a line the sum is still divided by the full
  // window, so everything outside counts as transparent.
  const int window = 2 * radius + 1;
  // sum / window for every sum a channel can reach.
  std::vector<uint8_t> divided(size_t(255) * window + 1);
  for (size_t s = 0; s < divided.size(); ++s) divided[s] = uint8_t(s / size_t(window));
  std::vector<uint32_t> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    uint32_t* first = pixels.data() + (horizontal ? size_t(l) * width : size_t(l));
    // Results are written in place, while the running sums still need the original values, hence
    // the copy.
    for (int i = 0; i < length; ++i) line[size_t(i)] = first[size_t(i) * step];
    int b = 0, g = 0, r = 0, a = 0;
    const auto add = [&](uint32_t p) { b += p & 0xff, g += (p >> 8) & 0xff, r += (p >> 16) & 0xff, a += p >> 24; };
    const auto remove = [&](uint32_t p) { b -= p & 0xff, g -= (p >> 8) & 0xff, r -= (p >> 16) & 0xff, a -= p >> 24; };
    // Primes the sums with pixels 0 to radius - 1. The loop adds i + radius before writing and
    // drops i - radius after, so at radius 2 pixel 3 averages pixels 1 to 5.
    for (int i = 0; i < std::min(radius, length); ++i) add(line[size_t(i)]);
    for (int i = 0; i < length; ++i) {
      if (i + radius < length) add(line[size_t(i + radius)]);
      first[size_t(i) * step] = uint32_t(divided[size_t(b)]) | uint32_t(divided[size_t(g)]) << 8 |
                                uint32_t(divided[size_t(r)]) << 16 | uint32_t(divided[size_t(a)]) << 24;
      if (i - radius >= 0) remove(line[size_t(i - radius)]);
    }
  }
}

}  // namespace

// Room for three box passes, each spreading the shape by about half the blur radius, plus a spare
// point: a blur of 10 reaches 16.
qreal shadowReach(qreal blurRadius) { return std::ceil(blurRadius * 1.5) + 1; }

Shadow makeShadow(const QPainterPath& shape, const QColor& color, qreal blurRadius, qreal devicePixelRatio) {
  const qreal reach = shadowReach(blurRadius);
  const QRectF bounds = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
  const QPointF origin(std::floor(bounds.x()), std::floor(bounds.y()));
  const QSize size(int(std::ceil(bounds.right() - origin.x())), int(std::ceil(bounds.bottom() - origin.y())));
  QImage image = transparentImage(size, devicePixelRatio);
  {
    // The painter has its own block so that it ends before the pixels are read and rewritten
    // below.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-origin);
    painter.fillPath(shape, color);
  }
  // Three box passes approximate a Gaussian of sigma = blurRadius / 2.
  const double sigma = blurRadius / 2 * devicePixelRatio;
  // Worked in device pixels: a blur of 10 at ratio 2 gives sigma 10 and box 10. A very small blur
  // gives 0 and leaves the shape sharp.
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

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blurRadius) {
  if (color.alpha() == 0) return;
  const Shadow shadow = makeShadow(shape, color, blurRadius, painter.device()->devicePixelRatioF());
  painter.drawImage(shadow.origin, shadow.image);
}

QString elidedLine(const QString& text, const QFont& font, qreal width) {
  QString line = text;
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QFontMetricsF metrics(font);
  // A line that fits is kept whole; eliding to a very large width mangles the text.
  if (metrics.horizontalAdvance(line) <= width) return line;
  return metrics.elidedText(line, Qt::ElideMiddle, std::max<qreal>(width, 0), Qt::TextSingleLine);
}

}  // namespace ui
