#pragma once

#include "model/file_item.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <array>
#include <cstdint>
#include <vector>

// One annular sector of the colour rings. Angles in degrees, 0 along the positive x axis, growing
// clockwise on screen (y points down).
struct SunburstSector {
  QUuid id;  // fresh for every sector made
  FileItemPtr item;
  int64_t level;  // ring 1, 2 or 3
  double startAngle;
  double endAngle;
  double innerRadiusRatio;  // fractions of the ring radius R
  double outerRadiusRatio;
  QColor color;
  double percentage;  // share of the ring-1 total, 0...1
};

// Geometry of one ring.
struct RingGeometry {
  double innerRadiusRatio;
  double outerRadiusRatio;
  double minimumSweep;  // sectors narrower than this are skipped
  double inset;         // taken off each end
  double minimumWidth;  // a drawn sector is at least this wide
};
const RingGeometry& ringGeometry(int level);  // level 1...3

// The twelve ring colours.
const std::array<QColor, 12>& ringColorPalette();

// The sectors of `items` and up to two levels of their children, depth first. Empty when
// totalSize <= 0 or no item has a positive size.
std::vector<SunburstSector> computeSunburstSectors(const FileItemList& items, int64_t totalSize);

// Index of the first sector containing `point` (all bounds inclusive), or -1. Rings are measured from
// `center` in units of `radius`; a radius of 0 or less hits nothing.
int hitTestSectors(const std::vector<SunburstSector>& sectors, const QPointF& center, double radius,
                   const QPointF& point);

// The outline of one sector: angles in radians (clockwise on screen), radii in points, centred on
// the middle of the rectangle it is laid out in.
struct AnnularSectorShape {
  double startAngle;
  double endAngle;
  double innerRadius;
  double outerRadius;

  QPainterPath path(const QRectF& rect) const;
};
