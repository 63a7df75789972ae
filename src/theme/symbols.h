#pragma once

// System symbols by name ("trash.fill", "cpu", ...), drawn as glyphs of the embedded Material
// Icons font in the requested colour and size. An unknown name draws a neutral fallback glyph.
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The symbol font at a pixel size (the em square, which is the icon's box).
QFont symbolFont(int pixelSize);
bool hasSymbol(const QString& name);
// The glyph as text in symbolFont(); the fallback glyph for an unknown name.
QString symbolGlyph(const QString& name);
// Every name the table knows, sorted.
QStringList symbolNames();

// The symbol centred in `rect`, as large as its shorter side.
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
// A square pixmap of pixelSize logical pixels at the given device pixel ratio.
QPixmap symbolPixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio = 1.0);
// An icon holding the symbol at pixelSize for device pixel ratios 1 to 3.
QIcon symbolIcon(const QString& name, const QColor& color, int pixelSize);
