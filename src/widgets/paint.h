#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// Painting helpers shared by the canvases and controls.
namespace ui {

QPainterPath roundedRect(const QRectF& rect, qreal radius);
// Fills and outlines a rounded rectangle inside `bounds` (the outline inset by half its width), with
// antialiasing; a clear fill or outline is left out.
void paintRounded(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill, const QColor& outline,
                  qreal outlineWidth);

// A transparent image of `size` logical pixels at the device pixel ratio.
QImage transparentImage(const QSize& size, qreal devicePixelRatio);
// Puts back the part of `image` (same logical coordinates and size as the painter's device) that
// lies in `region`, replacing what is there.
void restoreImageRegion(QPainter& painter, const QImage& image, const QRect& region);

// A soft shadow of the filled shape, no offset: the shape in `color`, blurred by `blurRadius` points.
// Returns the image and where it goes (logical coordinates).
struct Shadow {
  QImage image;
  QPointF origin;
};
Shadow makeShadow(const QPainterPath& shape, const QColor& color, qreal blurRadius, qreal devicePixelRatio);
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blurRadius);
// How far a shadow of that blur radius reaches beyond its shape.
qreal shadowReach(qreal blurRadius);

// Text on one line, cut in the middle to fit `width` (whitespace shown as spaces).
QString elidedLine(const QString& text, const QFont& font, qreal width);

}  // namespace ui

