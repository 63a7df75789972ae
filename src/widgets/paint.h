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

// Keyboard focus. A control shows a focus ring while it holds focus that came from the keyboard: Tab,
// Backtab, a shortcut or the menu bar, or the window or a popup handing back focus that the keyboard
// had given. Focus from a click or from the program shows none.
// Follows `widget`'s focus and repaints `painted` (the widget itself when null) as it comes and goes.
void trackKeyboardFocus(QWidget* widget, QWidget* painted = nullptr);
// Whether `widget` has focus and that focus came from the keyboard (false for an untracked widget).
bool hasKeyboardFocus(const QWidget* widget);
// The colour of the ring: the accent of the chosen theme.
QColor focusRingColor();
// The ring when `focused` has keyboard focus, else nothing: 2 points of the ring colour along the
// inside of `bounds`, rounded by `radius`, with a dark hairline within so that it shows on an accent fill.
void paintFocusRing(QPainter& painter, const QWidget* focused, const QRectF& bounds, qreal radius);

// Text on one line, cut in the middle to fit `width` (whitespace shown as spaces).
QString elidedLine(const QString& text, const QFont& font, qreal width);

}  // namespace ui

