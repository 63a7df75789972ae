#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSplitter>
#include <QWidget>

class QLayout;
class ThemeManager;

// Panels and cards: the rounded surfaces that controls lie on, the themed splitter, and a layout helper.
namespace ui {

// A rounded panel painted with a fill and an optional outline; lays out its children as usual.
class Panel : public QWidget {
  Q_OBJECT
 public:
  explicit Panel(QWidget* parent = nullptr);
  void setColors(const QColor& fill, const QColor& outline, qreal outlineWidth = 1.0);
  void setCornerRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor outline_;
  qreal outlineWidth_ = 1.0;
  qreal radius_ = 10.0;
};

// A rounded card with a fill, a 1-point outline and a soft drop shadow painted around it; its
// children lay out inside the card (the shadow lies in the margins the card keeps for it).
class ShadowCard : public QWidget {
  Q_OBJECT
 public:
  explicit ShadowCard(QWidget* parent = nullptr);
  void setColors(const QColor& fill, const QColor& outline, qreal outlineWidth = 1.0);
  void setShadow(const QColor& color, qreal blurRadius, const QPointF& offset = {});
  void setCornerRadius(qreal radius);
  // The card's own rectangle (inside the shadow margins).
  QRectF cardRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateMargins();

  QColor fill_;
  QColor outline_;
  qreal outlineWidth_ = 1.0;
  QColor shadowColor_ = QColor(0, 0, 0, 90);
  qreal shadowRadius_ = 10;
  QPointF shadowOffset_;
  qreal radius_ = 12;
};

// A splitter whose 1-point divider is drawn in the theme's border colour (no style sheet, so the
// palettes of the panes stay their own).
class ThemedSplitter : public QSplitter {
  Q_OBJECT
 public:
  ThemedSplitter(ThemeManager* themeManager, Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  QSplitterHandle* createHandle() override;

 private:
  ThemeManager* themeManager_;
};

// Removes and deletes every item and widget of a layout.
void clearLayout(QLayout* layout);

}  // namespace ui
