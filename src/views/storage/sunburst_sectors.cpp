/*
 * Turns a list of sized items into up to three concentric rings of sectors, and finds and outlines
 * such sectors. Each ring-1 sector hands its start and its end before widening to the ring-2 pass,
 * which does the same for ring 3, so children spread over their parent's angles. In every ring a
 * cursor walks the angles: an item that is too narrow is dropped without moving it, the others are
 * inset at both ends and widened to a minimum. All results go into one flat vector, a parent right
 * before its descendants.
 */
#include "views/storage/sunburst_sectors.h"

#include "platform/random_uuid.h"
#include "views/storage/treemap_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const RingGeometry& ringGeometry(int level) {
  static const RingGeometry rings[3] = {
      {0.28, 0.58, 0.5, 0.5, 0.5},
      {0.61, 0.84, 0.6, 0.3, 0.4},
      {0.86, 0.98, 0.8, 0.2, 0.3},
  };
  // Clamping keeps the index inside the table: level 0 gives ring 1, level 7 gives ring 3.
  return rings[std::clamp(level, 1, 3) - 1];
}

const std::array<QColor, 12>& ringColorPalette() {
  static const std::array<QColor, 12> palette = {
      QColor::fromRgbF(1.0f, 0.28f, 0.38f), QColor::fromRgbF(1.0f, 0.6f, 0.0f),
      QColor::fromRgbF(0.0f, 0.85f, 0.65f), QColor::fromRgbF(0.0f, 0.82f, 1.0f),
      QColor::fromRgbF(0.3f, 0.55f, 1.0f),  QColor::fromRgbF(0.65f, 0.35f, 1.0f),
      QColor::fromRgbF(0.98f, 0.35f, 0.85f), QColor::fromRgbF(1.0f, 0.45f, 0.2f),
      QColor::fromRgbF(0.2f, 0.88f, 0.45f), QColor::fromRgbF(0.95f, 0.8f, 0.15f),
      QColor::fromRgbF(0.1f, 0.75f, 0.9f),  QColor::fromRgbF(0.85f, 0.4f, 0.65f),
  };
  return palette;
}

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.7 gives 0.35.
QColor withAlpha(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

void append(std::vector<SunburstSector>& out, const FileItemPtr& item, int level, double start, double end,
            const QColor& color, double percentage) {
  const RingGeometry& ring = ringGeometry(level);
  out.push_back({platform::fastRandomUuid(), item, level, start, end, ring.innerRadiusRatio, ring.outerRadiusRatio, color,
                 percentage});
}

// Converts before dividing, so 1 of 4 is 0.25 and not 0. Callers make sure that `total` is
// positive.
double fraction(int64_t size, double total) { return static_cast<double>(size) / total; }

// Ring 3 under a ring-2 sector that starts at `start` with raw end `rawEnd`.
void addRing3(std::vector<SunburstSector>& out, const FileItemPtr& child, double sweep, double start, double rawEnd,
              const QColor& base, double ring1Total) {
  const auto& children = child->children();
  // `sweep` is the ring-2 share before its insets. Written as a negation, the test turns away NaN
  // as well.
  if (!children || children->empty() || !(sweep > 6.0)) return;
  const std::vector<SizedItem> grandchildren = positiveLargestFirst(*children);
  const double total = sumOfSizes(grandchildren);
  if (!(total > 0)) return;
  const RingGeometry& ring = ringGeometry(3);
  const double span = std::max(rawEnd - start, ringGeometry(2).minimumWidth);
  double cursor = start;
  // The total still counts every grandchild, so the cap leaves a gap instead of stretching the
  // rest: of ten equal ones over 40 degrees, eight take 4 degrees each and the last 8 degrees stay
  // empty.
  const size_t walked = std::min<size_t>(grandchildren.size(), 8);
  for (size_t k = 0; k < walked; ++k) {
    const FileItemPtr& item = *grandchildren[k].item;
    const double sweep3 = fraction(grandchildren[k].size, total) * span;
    if (sweep3 < ring.minimumSweep) continue;
    const double begin = cursor + ring.inset;
    const double end = std::max(begin + ring.minimumWidth, cursor + sweep3 - ring.inset);
    append(out, item, 3, begin, end, withAlpha(base, k % 2 == 0 ? 0.7 : 0.9), fraction(item->size(), ring1Total));
    cursor += sweep3;
  }
}

// Ring 2 under a ring-1 sector that starts at `start` with raw end `rawEnd`.
void addRing2(std::vector<SunburstSector>& out, const FileItemPtr& parent, double start, double rawEnd,
              const QColor& base, double ring1Total) {
  const auto& children = parent->children();
  if (!children || children->empty()) return;
  const std::vector<SizedItem> kids = positiveLargestFirst(*children);
  const double total = sumOfSizes(kids);
  if (!(total > 0)) return;
  const RingGeometry& ring = ringGeometry(2);
  // The raw end can lie before the start: a ring-1 sweep of 0.5 from 0 starts at 0.5 and ends raw
  // at 0. The minimum width keeps the span positive, here 0.5.
  const double span = std::max(rawEnd - start, ringGeometry(1).minimumWidth);
  double cursor = start;
  for (size_t j = 0; j < kids.size(); ++j) {
    const FileItemPtr& item = *kids[j].item;
    const double sweep2 = fraction(kids[j].size, total) * span;
    if (sweep2 < ring.minimumSweep) continue;
    const double begin = cursor + ring.inset;
    const double childRawEnd = cursor + sweep2 - ring.inset;
    // With the cursor at 10, a sweep of 0.6 begins at 10.3 and ends raw at 10.3 too, so it is
    // widened to 10.7. The next sector begins no earlier than 10.9.
    const double end = std::max(begin + ring.minimumWidth, childRawEnd);
    append(out, item, 2, begin, end, j % 2 == 0 ? withAlpha(base, 0.85) : base, fraction(item->size(), ring1Total));
    addRing3(out, item, sweep2, begin, childRawEnd, base, ring1Total);
    cursor += sweep2;
  }
}

}  // namespace

std::vector<SunburstSector> computeSunburstSectors(const FileItemList& items, int64_t totalSize) {
  std::vector<SunburstSector> out;
  // `totalSize` only decides whether anything is drawn; angles and percentages use the sum of the
  // ring-1 sizes.
  if (totalSize <= 0) return out;
  const std::vector<SizedItem> ring1 = positiveLargestFirst(items);
  if (ring1.empty()) return out;
  const double total = sumOfSizes(ring1);
  if (!(total > 0)) return out;
  const RingGeometry& ring = ringGeometry(1);
  const auto& palette = ringColorPalette();
  double cursor = 0;
  for (size_t i = 0; i < ring1.size(); ++i) {
    const FileItemPtr& item = *ring1[i].item;
    const double sweep = fraction(ring1[i].size, total) * 360.0;
    if (sweep < ring.minimumSweep) continue;
    const double start = cursor + ring.inset;
    const double rawEnd = cursor + sweep - ring.inset;
    // The index counts skipped items too, and the colours repeat after twelve.
    const QColor& color = palette[i % palette.size()];
    append(out, item, 1, start, std::max(start + ring.minimumWidth, rawEnd), color, fraction(item->size(), total));
    addRing2(out, item, start, rawEnd, color, total);
    cursor += sweep;
  }
  return out;
}

int hitTestSectors(const std::vector<SunburstSector>& sectors, const QPointF& center, double radius,
                   const QPointF& point) {
  if (!(radius > 0) || !std::isfinite(radius)) return -1;
  const double dx = point.x() - center.x();
  const double dy = point.y() - center.y();
  const double distance = std::hypot(dx, dy);
  double angle = std::atan2(dy, dx) * (180.0 / std::numbers::pi);
  // atan2 gives -180 to 180, while sectors count from 0 up to 360: a point straight above the
  // centre comes out as -90 and becomes 270.
  if (angle < 0) angle += 360.0;
  const double r = distance / radius;
  for (size_t i = 0; i < sectors.size(); ++i) {
    const SunburstSector& s = sectors[i];
    // A point in the gap between two rings, such as r = 0.6, matches no sector.
    if (s.innerRadiusRatio <= r && r <= s.outerRadiusRatio && s.startAngle <= angle && angle <= s.endAngle)
      return static_cast<int>(i);
  }
  return -1;
}

QPainterPath AnnularSectorShape::path(const QRectF& rect) const {
  // Qt measures arc angles in degrees counter-clockwise on screen: the negated clockwise angle.
  const QPointF c = rect.center();
  const double toDegrees = 180.0 / std::numbers::pi;
  const double start = startAngle * toDegrees;
  const double sweep = (endAngle - startAngle) * toDegrees;
  // At least one point, so that the boxes of the arcs never collapse.
  const double outer = std::max(outerRadius, 1.0);
  const double inner = std::max(innerRadius, 1.0);
  const QRectF outerBox(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
  QPainterPath path;
  path.arcMoveTo(outerBox, -start);
  path.arcTo(outerBox, -start, -sweep);
  path.lineTo(c + QPointF(innerRadius * std::cos(endAngle), innerRadius * std::sin(endAngle)));
  // Runs back along the inner edge, against the outer arc. For a sector from 0 to a quarter turn,
  // the outer arc goes from 0 by -90 and this one from -90 by +90, which ends next to the starting
  // point.
  path.arcTo(innerBox, -(start + sweep), sweep);
  path.closeSubpath();
  return path;
}
