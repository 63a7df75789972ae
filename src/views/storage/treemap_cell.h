#pragma once

#include "views/storage/treemap_layout.h"

#include <QColor>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// What a cell's label block shows, judged on the laid-out rectangle.
enum class TreemapLabel { none, name, detail };
TreemapLabel treemapLabelFor(const QRectF& nodeRect);

// The cell of a node: 2 points narrower and lower than the node (never negative), same centre.
QRectF treemapCellFrame(const QRectF& nodeRect);

// Draws one treemap tile: the category gradient, the hover and selection outline and the label
// block. A folder shows "folder.fill", a file its category's symbol.
struct TreemapNodeCell {
  static void paint(QPainter& painter, const TreemapNode& node, const QRectF& frame, bool isSelected, bool isHovered,
                    const QColor& accent);
  // The parts of paint, in the order it draws them.
  static void paintFill(QPainter& painter, const TreemapNode& node, const QRectF& frame, bool isHovered);
  static void paintOutline(QPainter& painter, const QRectF& frame, const QPen& pen);
  static void paintLabel(QPainter& painter, const TreemapNode& node, const QRectF& frame);
  // The outline's pen: white at 2.5 when selected, the accent at 1.5 when hovered, else faint white.
  static QPen outlinePen(bool isSelected, bool isHovered, const QColor& accent);
  // How far the cell's painting reaches beyond its frame.
  static constexpr qreal kOutlineReach = 1.5;
  // "name • size (12.3%)" and the full path.
  static QStringList toolTipLines(const TreemapNode& node);
};
