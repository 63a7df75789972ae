#include "views/storage/treemap_cell.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "platform/path.h"
#include "theme/symbols.h"
#include "widgets/paint.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

using ui::withAlpha;

TreemapLabel treemapLabelFor(const QRectF& nodeRect) {
  const qreal w = nodeRect.width(), h = nodeRect.height();
  if (w > 80 && h > 55) return TreemapLabel::detail;
  if (w > 50 && h > 35) return TreemapLabel::name;
  return TreemapLabel::none;
}

QRectF treemapCellFrame(const QRectF& nodeRect) {
  const qreal w = std::max<qreal>(nodeRect.width() - 2, 0);
  const qreal h = std::max<qreal>(nodeRect.height() - 2, 0);
  const QPointF c = nodeRect.center();
  return {c.x() - w / 2, c.y() - h / 2, w, h};
}

QStringList TreemapNodeCell::toolTipLines(const TreemapNode& node) {
  return {node.item->displayName() + QStringLiteral(" \u2022 ") + node.item->formattedSize() + QStringLiteral(" (") +
              ui::percentText(node.percentage) + QStringLiteral(")"),
          platform::displayPath(node.item->url())};
}

void TreemapNodeCell::paint(QPainter& painter, const TreemapNode& node, const QRectF& frame, bool isSelected,
                            bool isHovered, const QColor& accent) {
  if (frame.width() <= 0 || frame.height() <= 0) return;
  paintFill(painter, node, frame, isHovered);
  paintOutline(painter, frame, outlinePen(isSelected, isHovered, accent));
  paintLabel(painter, node, frame);
}

namespace {

constexpr qreal kCornerRadius = 6;

// A cell thinner than a point: its rounded corners are less than half a point, so it is drawn as a
// rectangle, which is far cheaper for the painter when a big folder yields thousands of them.
bool isSliver(const QRectF& frame) { return frame.width() < 1 || frame.height() < 1; }

// A rounded rectangle as a polygon whose corners are cut into as few straight pieces as keep within
// a fifth of a device pixel of the arc (about what the painter keeps to when it cuts up curves
// itself): the painter fills such a polygon several times faster than the curved path, and a big
// folder has tens of thousands of cells. A second outline may follow the first, joined to it by a
// seam that the odd-even rule leaves unfilled: the two make a ring.
class RoundedPolygon {
 public:
  RoundedPolygon(const QRectF& rect, qreal radius, qreal pixelRatio) { append(rect, radius, pixelRatio); }

  // Adds the outline of `rect`, clockwise on screen from the top of its left side, and goes back to
  // where this outline began.
  void append(const QRectF& rect, qreal radius, qreal pixelRatio) {
    const int first = count_;
    const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    const int steps = cornerSteps(r * pixelRatio);
    const auto& unit = quarterTurn(steps);
    const qreal left = rect.left() + r, right = rect.right() - r, top = rect.top() + r, bottom = rect.bottom() - r;
    // Each corner's arc: the quarter turn rotated by 180, 270, 0 and 90 degrees.
    for (int k = 0; k <= steps; ++k) add(left - r * unit[size_t(k)].x(), top - r * unit[size_t(k)].y());
    for (int k = 0; k <= steps; ++k) add(right + r * unit[size_t(k)].y(), top - r * unit[size_t(k)].x());
    for (int k = 0; k <= steps; ++k) add(right + r * unit[size_t(k)].x(), bottom + r * unit[size_t(k)].y());
    for (int k = 0; k <= steps; ++k) add(left - r * unit[size_t(k)].y(), bottom + r * unit[size_t(k)].x());
    add(points_[size_t(first)].x(), points_[size_t(first)].y());
  }

  // Fills the polygon with the brush, leaving the painter's pen and brush as they were.
  void fill(QPainter& painter, const QBrush& brush) const {
    const QPen pen = painter.pen();
    const QBrush before = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPolygon(points_.data(), count_, Qt::OddEvenFill);
    painter.setBrush(before);
    painter.setPen(pen);
  }

 private:
  static constexpr int kMaxSteps = 12;

  // The pieces a quarter circle of `radius` device pixels needs; 0 for a corner drawn square.
  static int cornerSteps(qreal radius) {
    if (radius <= 0.2) return 0;
    const qreal widest = std::acos(1 - 0.2 / radius);  // the widest angle whose chord keeps within 0.2
    return std::clamp(int(std::ceil(M_PI / 2 / widest)), 1, kMaxSteps);
  }
  // cos and sin of k / steps of a quarter turn, k = 0...steps.
  static const std::array<QPointF, kMaxSteps + 1>& quarterTurn(int steps) {
    static const auto tables = [] {
      std::array<std::array<QPointF, kMaxSteps + 1>, kMaxSteps + 1> out{};
      for (int n = 0; n <= kMaxSteps; ++n)
        for (int k = 0; k <= n; ++k) {
          const double angle = n == 0 ? 0 : M_PI / 2 * k / n;
          out[size_t(n)][size_t(k)] = QPointF(std::cos(angle), std::sin(angle));
        }
      return out;
    }();
    return tables[size_t(steps)];
  }
  void add(qreal x, qreal y) { points_[size_t(count_++)] = QPointF(x, y); }

  // Two outlines, each closed.
  std::array<QPointF, 2 * (4 * (kMaxSteps + 1) + 1)> points_;
  int count_ = 0;
};

}  // namespace

void TreemapNodeCell::paintFill(QPainter& painter, const TreemapNode& node, const QRectF& frame, bool isHovered) {
  if (frame.width() <= 0 || frame.height() <= 0) return;
  const QColor color = file_category::color(node.item->category());
  QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
  gradient.setColorAt(0, withAlpha(color, isHovered ? 0.85 : 0.65));
  gradient.setColorAt(1, withAlpha(color, isHovered ? 0.70 : 0.45));
  if (isSliver(frame))
    painter.fillRect(frame, gradient);
  else
    RoundedPolygon(frame, kCornerRadius, painter.device()->devicePixelRatioF()).fill(painter, gradient);
}

QPen TreemapNodeCell::outlinePen(bool isSelected, bool isHovered, const QColor& accent) {
  QPen outline(withAlpha(Qt::white, 0.15), 0.8);
  if (isSelected)
    outline = QPen(Qt::white, 2.5);
  else if (isHovered)
    outline = QPen(accent, 1.5);
  outline.setCapStyle(Qt::FlatCap);
  outline.setJoinStyle(Qt::MiterJoin);
  return outline;
}

void TreemapNodeCell::paintOutline(QPainter& painter, const QRectF& frame, const QPen& pen) {
  if (frame.width() <= 0 || frame.height() <= 0) return;
  if (isSliver(frame)) {
    // Across so thin a cell the stroke's inner edge passes its outer one: what is left, as the
    // painter draws it, is a strip as wide as the cell (at most the pen) half a pen out on each
    // long side, reaching half a pen beyond both ends.
    const qreal half = pen.widthF() / 2;
    if (frame.width() < frame.height()) {
      const qreal strip = std::min(frame.width(), 2 * half);
      const qreal top = frame.top() - half, length = frame.height() + 2 * half;
      painter.fillRect(QRectF(frame.left() - half, top, strip, length), pen.brush());
      painter.fillRect(QRectF(frame.right() + half - strip, top, strip, length), pen.brush());
    } else {
      const qreal strip = std::min(frame.height(), 2 * half);
      const qreal left = frame.left() - half, length = frame.width() + 2 * half;
      painter.fillRect(QRectF(left, frame.top() - half, length, strip), pen.brush());
      painter.fillRect(QRectF(left, frame.bottom() + half - strip, length, strip), pen.brush());
    }
    return;
  }
  // The stroke of the rounded frame, filled as the ring between its outer and inner edges: the
  // outer one as round as the frame widened by half the pen, the inner one as round as what the
  // pen leaves of the frame's corners.
  const qreal half = pen.widthF() / 2;
  const qreal ratio = painter.device()->devicePixelRatioF();
  const qreal radius = std::min({kCornerRadius, frame.width() / 2, frame.height() / 2});
  RoundedPolygon ring(frame.adjusted(-half, -half, half, half), radius + half, ratio);
  const QRectF inner = frame.adjusted(half, half, -half, -half);
  if (inner.width() > 0 && inner.height() > 0) ring.append(inner, std::max<qreal>(radius - half, 0), ratio);
  ring.fill(painter, pen.brush());
}

void TreemapNodeCell::paintLabel(QPainter& painter, const TreemapNode& node, const QRectF& frame) {
  if (frame.width() <= 0 || frame.height() <= 0) return;
  const FileItem& item = *node.item;
  const TreemapLabel label = treemapLabelFor(node.rect);
  if (label == TreemapLabel::none) return;
  const bool detail = label == TreemapLabel::detail;
  const qreal padding = detail ? 6 : 4;
  const int iconSize = detail ? 11 : 9;
  const QFont nameFont = ui::font(detail ? 11 : 10, QFont::DemiBold);
  const qreal nameHeight = QFontMetricsF(nameFont).height();
  const qreal rowHeight = std::max<qreal>(iconSize, nameHeight);

  painter.save();
  painter.setClipRect(frame, Qt::IntersectClip);
  qreal y = frame.top() + padding;
  const qreal x = frame.left() + padding;
  const QString icon = item.isDirectory() ? QStringLiteral("folder.fill") : file_category::iconName(item.category());
  paintSymbol(painter, QRectF(x, y + (rowHeight - iconSize) / 2, iconSize, iconSize), icon, Qt::white);
  const qreal nameX = x + iconSize + 4;
  const qreal nameWidth = frame.right() - padding - nameX;
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(nameX, y, std::max<qreal>(nameWidth, 0), rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ui::elidedLine(item.displayName(), nameFont, nameWidth));
  if (detail) {
    y += rowHeight + 3;
    const QFont sizeFont = ui::font(10, QFont::Medium);
    const qreal sizeHeight = QFontMetricsF(sizeFont).height();
    painter.setFont(sizeFont);
    painter.setPen(withAlpha(Qt::white, 0.85));
    painter.drawText(QRectF(x, y, frame.right() - padding - x, sizeHeight), Qt::AlignLeft | Qt::TextSingleLine,
                     item.formattedSize());
    y += sizeHeight + 3;
    const QFont percentFont = ui::font(9);
    painter.setFont(percentFont);
    painter.setPen(withAlpha(Qt::white, 0.70));
    painter.drawText(QRectF(x, y, frame.right() - padding - x, QFontMetricsF(percentFont).height()),
                     Qt::AlignLeft | Qt::TextSingleLine, ui::percentText(node.percentage));
  }
  painter.restore();
}
