#pragma once

#include "widgets/controls.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

class QPainter;

// Controls shared by the Smart Care, junk, uninstaller, duplicate, search and telemetry pages.
namespace ui {

// ---- Pages -------------------------------------------------------------------------------------

// A section page. appeared() runs when the program shows the page (not when the window comes back
// from being minimised); disappeared() when the program hides it or it is replaced.
class Page : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  virtual void appeared() {}
  virtual void disappeared() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

// ---- Check boxes -------------------------------------------------------------------------------

enum class CheckState { off, on, mixed };

// Paints a rounded check box of `side` points at `origin`: an outline when off, the accent fill with
// a check mark when on, with a dash when mixed. Delegates paint their rows' boxes with it.
void paintCheckBox(QPainter& painter, const QRectF& box, CheckState state, const QColor& accent);

// A check box that only mirrors its model: a click emits toggleRequested() and changes nothing;
// the owner asks the model and shows what it then holds through setState().
class MirrorCheckBox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit MirrorCheckBox(QWidget* parent = nullptr, int side = 16);
  CheckState state() const { return state_; }
  void setState(CheckState state);
  void setAccent(const QColor& accent);
  QSize sizeHint() const override { return {side_, side_}; }

 signals:
  void toggleRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  CheckState state_ = CheckState::off;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
  int side_;
};

// ---- Buttons -----------------------------------------------------------------------------------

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

// Exclusive pill buttons in a row, one of them current.
class SegmentedPicker : public QWidget {
  Q_OBJECT
 public:
  struct Option {
    QString title;
    QString symbol;  // may be empty
  };
  explicit SegmentedPicker(std::vector<Option> options, QWidget* parent = nullptr);

  int currentIndex() const { return current_; }
  // Changes the current option without emitting.
  void setCurrentIndex(int index);
  void setAccent(const QColor& accent);
  PillButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
  int count() const { return static_cast<int>(buttons_.size()); }

 signals:
  // A click on an option that was not current.
  void currentIndexChanged(int index);

 private:
  void restyle();

  std::vector<PillButton*> buttons_;
  int current_ = 0;
  QColor accent_ = QColor(0x0A, 0x84, 0xFF);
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

// ---- Text --------------------------------------------------------------------------------------

// A search field: a frameless line edit with a leading magnifying glass and a clear button that
// shows while there is text.
class SearchField : public QWidget {
  Q_OBJECT
 public:
  explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return edit_; }
  QAbstractButton* clearButton() const { return clear_; }
  void setColors(const QColor& fill, const QColor& outline);

 signals:
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLineEdit* edit_;
  QAbstractButton* clear_;
  QColor fill_;
  QColor outline_;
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

// ---- Cards and bars ----------------------------------------------------------------------------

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

// The width a bar fills for a fraction: clamped to 0...1, NaN as 0.
qreal barFillWidth(double fraction, qreal width);

// A thin rounded progress bar: a track and a fill from the left, both capsules.
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr, int height = 6);
  void setFraction(double fraction);
  double fraction() const { return fraction_; }
  void setColors(const QColor& track, const QColor& fill);
  // A fill that runs from `fill` to `fillEnd` across the bar.
  void setGradient(const QColor& fill, const QColor& fillEnd);
  QSize sizeHint() const override { return {120, height_}; }
  QSize minimumSizeHint() const override { return {0, height_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_ = 0;
  QColor track_ = QColor(255, 255, 255, 25);
  QColor fill_ = QColor(0x0A, 0x84, 0xFF);
  QColor fillEnd_;
  int height_;
};

}  // namespace ui
