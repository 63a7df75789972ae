/*
 * Builds a search field out of a transparent line edit on a background the outer widget paints
 * itself. The line edit holds the text; typing, setText() and the clear button all change it
 * there, and its textChanged signal is the single path that updates the clear button and tells
 * listeners.
 */
#include "widgets/fields.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"

#include <QHBoxLayout>
#include <QPainter>

namespace ui {

namespace {
class ClearButton : public QAbstractButton {
 public:
  explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(16, 16);
    setToolTip(QStringLiteral("Clear"));
    trackKeyboardFocus(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A 14 point symbol at (1, 1) sits centred in the fixed 16 by 16 button.
    painter.drawPixmap(QPointF(1, 1), symbolPixmap(QStringLiteral("xmark.circle.fill"), 14, secondaryTextColor(),
                                                   devicePixelRatioF()));
    paintFocusRing(painter, this, rect(), width() / 2.0);
  }
};
}  // namespace

SearchField::SearchField(const QString& placeholder, QWidget* parent)
    : QWidget(parent), fill_(withAlpha(QColor(Qt::white), 0.06)), outline_(withAlpha(QColor(Qt::white), 0.1)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 8, 6);
  row->setSpacing(6);
  row->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 12, secondaryTextColor(), this));
  edit_ = new QLineEdit(this);
  edit_->setFrame(false);
  edit_->setPlaceholderText(placeholder);
  edit_->setFont(ui::font(13));
  QPalette p = edit_->palette();
  // A clear base lets the rounded fill painted by the parent show through the line edit.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::PlaceholderText, secondaryTextColor());
  edit_->setPalette(p);
  // The native macOS ring would frame the inner line edit; paintEvent() draws one around the whole
  // field instead.
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  trackKeyboardFocus(edit_, this);
  row->addWidget(edit_, 1);
  clear_ = new ClearButton(this);
  clear_->setObjectName("clearSearchButton");
  // An empty field has emitted no change yet, so the button must start hidden.
  clear_->hide();
  row->addWidget(clear_);
  connect(clear_, &QAbstractButton::clicked, edit_, &QLineEdit::clear);
  // The button's visibility is settled before the signal goes on, so listeners see it up to date.
  // Clearing arrives here too, with an empty text that hides the button.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    emit textChanged(text);
  });
}

QString SearchField::text() const { return edit_->text(); }

// QLineEdit reports only real changes, so setting the text it already holds emits nothing.
void SearchField::setText(const QString& text) { edit_->setText(text); }

void SearchField::setColors(const QColor& fill, const QColor& outline) {
  fill_ = fill;
  outline_ = outline;
  update();
}

void SearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
  painter.fillPath(path, fill_);
  painter.strokePath(path, QPen(outline_, 1.0));
  // Focus is read from the line edit, but the ring follows the outer rectangle with the same
  // radius of 8 as the background.
  paintFocusRing(painter, edit_, rect(), 8);
}

}  // namespace ui
