#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// Painting helpers shared by the storage views.
namespace storage_paint {

QColor withOpacity(QColor color, double opacity);
QPainterPath roundedRect(const QRectF& rect, qreal radius);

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

}  // namespace storage_paint

// A symbol followed by a text, painted as one label (plain text, one line, cut in the middle when
// narrower than its natural width).
class SymbolTextLabel : public QWidget {
  Q_OBJECT
 public:
  SymbolTextLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                  QWidget* parent = nullptr);

  void setSymbol(const QString& symbol, int symbolSize, const QColor& symbolColor);
  void setText(const QString& text);
  void setTextFont(const QFont& font);
  void setColor(const QColor& color);  // text and symbol
  void setTextColor(const QColor& color);
  void setSpacing(int spacing);
  const QString& text() const { return text_; }
  const QString& symbol() const { return symbol_; }
  QColor textColor() const { return textColor_; }
  QColor symbolColor() const { return symbolColor_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  int symbolSize_;
  QColor symbolColor_;
  QString text_;
  QFont font_;
  QColor textColor_;
  int spacing_ = 4;
};

// Plain text wrapped onto as many lines as it needs, with extra points between the lines.
class WrappedTextLabel : public QWidget {
  Q_OBJECT
 public:
  WrappedTextLabel(const QString& text, const QFont& font, const QColor& color, qreal lineSpacing,
                   QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  qreal lineSpacing() const { return lineSpacing_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out at the width; returns its height.
  qreal layOut(class QTextLayout& layout, qreal width) const;

  QString text_;
  QFont font_;
  QColor color_;
  qreal lineSpacing_;
};
