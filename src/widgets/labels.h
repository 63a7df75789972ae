#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTextLayout>
#include <QWidget>

// Text and labels: plain, symbol, wrapped and marked text, and the badge.
namespace ui {

// "&" doubled so action and button texts show it instead of taking it as a mnemonic.
QString literalText(const QString& text);
// The text a button shows for a text set through literalText.
QString shownText(const QString& buttonText);

// A plain-text label (names and status lines may hold "<", "&" and newlines).
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);

// A label showing a system symbol at a size in a colour.
QLabel* symbolLabel(const QString& name, int pointSize, const QColor& color, QWidget* parent = nullptr);
QPixmap symbolPixmap(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio = 1.0);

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

// One line of plain text cut at its end, with an ellipsis, when narrower than the text (a line break
// shows as a space).
class ElidedTextLabel : public QWidget {
  Q_OBJECT
 public:
  ElidedTextLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  // The text as drawn at the current width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  QColor color_;
};

// Plain text wrapped onto as many lines as it needs, with extra points between the lines.
class WrappedTextLabel : public QWidget {
  Q_OBJECT
 public:
  WrappedTextLabel(const QString& text, const QFont& font, const QColor& color, qreal lineSpacing,
                   QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  const QFont& textFont() const { return font_; }
  qreal lineSpacing() const { return lineSpacing_; }
  // Breaks lines only between words, is never narrower than its widest word and prefers one line
  // (a title), instead of preferring a narrow column and breaking anywhere.
  void setWholeWords(bool wholeWords);
  // The number of lines at the current width.
  int lineCount() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out at the width; returns its height.
  qreal layOut(QTextLayout& layout, qreal width) const;

  QString text_;
  QFont font_;
  QColor color_;
  qreal lineSpacing_;
  bool wholeWords_ = false;
};

// Plain text in which a run between double asterisks is bold and a run between backquotes is code,
// without the marks. Unclosed marks stay as written; a line break becomes a line separator.
struct MarkedText {
  QString text;
  QList<QTextLayout::FormatRange> formats;  // bold and monospaced runs over `text`
};
MarkedText parseMarkedText(const QString& marked, const QFont& base, const QFont& code);

// A wrapped label for marked text (see parseMarkedText), laid out with QTextLayout; never HTML.
class MarkedTextLabel : public QWidget {
  Q_OBJECT
 public:
  MarkedTextLabel(const QString& marked, const QFont& font, const QColor& color, qreal lineSpacing = 0,
                  QWidget* parent = nullptr);
  const QString& text() const { return shown_.text; }
  void setColor(const QColor& color);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal layOut(QTextLayout& layout, qreal width) const;

  MarkedText shown_;
  QFont font_;
  QColor color_;
  qreal lineSpacing_;
};

// A short caption on a tinted rounded rectangle (a capsule when the radius is negative).
class Badge : public QWidget {
  Q_OBJECT
 public:
  Badge(const QString& text, const QFont& font, QWidget* parent = nullptr);
  void setColors(const QColor& text, const QColor& fill);
  void setInsets(qreal horizontal, qreal vertical);
  void setCornerRadius(qreal radius);
  const QString& text() const { return text_; }
  QColor textColor() const { return textColor_; }
  QColor fillColor() const { return fill_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  QColor textColor_ = Qt::white;
  QColor fill_;
  qreal insetH_ = 6;
  qreal insetV_ = 2;
  qreal radius_ = 4;
};

}  // namespace ui
