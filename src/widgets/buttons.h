#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantAnimation>
#include <optional>

// Buttons: the pill, the bordered or prominent text button, and the pill whose symbol spins.
namespace ui {

// A plain button drawn as a rounded pill: an optional symbol and a text, with its own fill, outline
// and text colour.
class PillButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PillButton(const QString& text, QWidget* parent = nullptr);

  void setSymbol(const QString& name, int pointSize);
  void setTextFont(const QFont& font);
  // Reserves the width of the text in `font` too (the bolder font of a chosen state), so that a change
  // between the two fonts moves nothing beside the button; the content is centred in that width.
  void setReservedFont(const QFont& font);
  void setColors(const QColor& content, const QColor& fill, const QColor& outline, qreal outlineWidth = 1.0);
  void setPadding(int horizontal, int vertical);
  void setSpacing(int spacing);
  void setCornerRadius(qreal radius);
  // An optional trailing symbol (the pull-down mark of a menu button).
  void setTrailingSymbol(const QString& name, int pointSize, const QColor& color);
  // The symbol's own colour when it differs from the text colour.
  void setSymbolColor(const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Degrees the leading symbol is turned by (clockwise) when painted.
  virtual qreal symbolRotation() const { return 0; }

 private:
  // The width of the text: the widest of the font's and the reserved font's.
  int textWidth() const;

  QString symbol_;
  int symbolSize_ = 12;
  QColor symbolColor_;
  QString trailingSymbol_;
  int trailingSize_ = 10;
  QColor trailingColor_;
  QFont font_;
  std::optional<QFont> reservedFont_;
  QColor content_ = Qt::white;
  QColor fill_;
  QColor outline_;
  qreal outlineWidth_ = 1.0;
  int padH_ = 12;
  int padV_ = 6;
  int spacing_ = 6;
  qreal radius_ = 8.0;
};

// A push button in the bordered or the prominent (accent-filled) style, small control size.
class TextButton : public QAbstractButton {
  Q_OBJECT
 public:
  TextButton(const QString& text, bool prominent, QWidget* parent = nullptr);
  void setTint(const QColor& tint);
  void setPointSize(int pointSize);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool prominent_;
  bool hovered_ = false;
  QColor tint_ = QColor(0x0A, 0x84, 0xFF);  // the system blue
  int pointSize_ = 12;
};

// A pill button whose symbol can spin: while spinning it turns once a second at a steady speed;
// when spinning stops it eases back to rest.
class SpinningSymbolButton : public PillButton {
  Q_OBJECT
 public:
  explicit SpinningSymbolButton(const QString& text, QWidget* parent = nullptr);
  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }
  qreal symbolAngle() const { return angle_; }

 protected:
  qreal symbolRotation() const override { return angle_; }

 private:
  bool spinning_ = false;
  qreal angle_ = 0;
  QVariantAnimation* turn_;
  QVariantAnimation* settle_;
};

}  // namespace ui
