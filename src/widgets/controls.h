#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QSplitter>
#include <QString>
#include <QWidget>

class ThemeManager;
class QLayout;

// The shared controls of the pages.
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

// A plain button drawn as a rounded pill: an optional symbol and a text, with its own fill, outline
// and text colour.
class PillButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PillButton(const QString& text, QWidget* parent = nullptr);

  void setSymbol(const QString& name, int pointSize);
  void setTextFont(const QFont& font);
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
  QString symbol_;
  int symbolSize_ = 12;
  QColor symbolColor_;
  QString trailingSymbol_;
  int trailingSize_ = 10;
  QColor trailingColor_;
  QFont font_;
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

// A small indeterminate spinner.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// Removes and deletes every item and widget of a layout.
void clearLayout(QLayout* layout);

}  // namespace ui

namespace ui {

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
}  // namespace ui
