#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

class ThemeManager;
enum class AppTheme : uint8_t;

// Small widgets and helpers shared by the shell's pages.
namespace ui {

// The one secondary text colour of the always-dark window.
QColor secondaryTextColor();
QColor withAlpha(QColor color, double opacity);

// The five colours of a theme.
struct ThemeColors {
  QColor background;
  QColor cardBackground;
  QColor border;
  QColor accent;
  QColor secondaryAccent;
};
ThemeColors colorsOf(AppTheme theme);
// The colours of the manager's current theme.
ThemeColors currentColors(const ThemeManager* manager);
// Calls `react` (in the context of `receiver`) whenever the manager announces a new choice.
void onThemeChange(ThemeManager* manager, QObject* receiver, std::function<void()> react);

// The application font at a size in points (pixels), with a weight.
QFont font(int pointSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(int pointSize, QFont::Weight weight = QFont::Normal);

// "&" doubled so action and button texts show it instead of taking it as a mnemonic.
QString literalText(const QString& text);

// A plain-text label (names and status lines may hold "<", "&" and newlines).
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

// A label showing a system symbol at a size in a colour.
QLabel* symbolLabel(const QString& name, int pointSize, const QColor& color, QWidget* parent = nullptr);
QPixmap symbolPixmap(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio = 1.0);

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
  QColor tint_ = QColor(0x0A, 0x84, 0xFF);
  int pointSize_ = 12;
};

// Removes and deletes every item and widget of a layout.
void clearLayout(class QLayout* layout);

}  // namespace ui

namespace ui {
// Fills a section page that is not built yet: its title and a line saying so.
void buildStandInPage(QWidget* page, const QString& title);
}  // namespace ui

namespace ui {
// The always-dark palette of the Fusion style.
QPalette darkPalette();
}  // namespace ui

#include <QSplitter>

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

class QMessageBox;
namespace ui {
// Draws an alert's message text bold, as the title above its informative text, and shows the
// informative text as plain text (QMessageBox takes text that looks like markup for rich text
// there whatever its own text format).
void prepareAlertTexts(QMessageBox& alert);
}  // namespace ui
