/*
 * Implements a page base with appear and disappear hooks, plus small widgets that keep their own
 * state and paint it with QPainter. Visual setters store a value and request a repaint or a new
 * layout pass. User actions leave as signals, while state set from code on the check box or the
 * segmented picker emits nothing. The text label and the shadow card each derive their geometry
 * and their painting from one shared calculation, so measured and drawn results agree.
 */
#include "widgets/kit.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace ui {

// ---- Page

void Page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, such as restoring a minimised window; the hook
  // runs when the application itself shows the page.
  if (!event->spontaneous()) appeared();
}

void Page::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) disappeared();
}

// ---- Check boxes

void paintCheckBox(QPainter& painter, const QRectF& box, CheckState state, const QColor& accent) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.width() * 0.25;
  const QPainterPath path = roundedRect(r, radius);
  if (state == CheckState::off) {
    painter.fillPath(path, withAlpha(QColor(Qt::white), 0.06));
    painter.strokePath(path, QPen(withAlpha(QColor(Qt::white), 0.45), 1.0));
  } else {
    painter.fillPath(path, accent);
    QPen pen(Qt::white, std::max<qreal>(1.5, box.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal w = box.width(), h = box.height();
    if (state == CheckState::on) {
      QPainterPath mark;
      // In a 16-point box the mark runs from (4, 8.3) down to (6.9, 11.2) and up to (12.2, 5.1).
      mark.moveTo(box.left() + w * 0.25, box.top() + h * 0.52);
      mark.lineTo(box.left() + w * 0.43, box.top() + h * 0.70);
      mark.lineTo(box.left() + w * 0.76, box.top() + h * 0.32);
      painter.drawPath(mark);
    } else {
      painter.drawLine(QPointF(box.left() + w * 0.28, box.center().y()), QPointF(box.right() - w * 0.28, box.center().y()));
    }
  }
  painter.restore();
}

MirrorCheckBox::MirrorCheckBox(QWidget* parent, int side) : QAbstractButton(parent), side_(side) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, &MirrorCheckBox::toggleRequested);
}

void MirrorCheckBox::setState(CheckState state) {
  // An owner may push the same state again without causing a repaint.
  if (state == state_) return;
  state_ = state;
  update();
}

void MirrorCheckBox::setAccent(const QColor& accent) {
  accent_ = accent;
  update();
}

void MirrorCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The shorter side makes the square; a 40 by 16 widget draws its box at x = 12.
  const qreal side = std::min(width(), height());
  paintCheckBox(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), state_, accent_);
}

// ---- SpinningSymbolButton

SpinningSymbolButton::SpinningSymbolButton(const QString& text, QWidget* parent)
    : PillButton(text, parent), turn_(new QVariantAnimation(this)), settle_(new QVariantAnimation(this)) {
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1000);
  // Loops until stopped. Linear easing over exactly 360 degrees hides the seam between two turns.
  turn_->setLoopCount(-1);
  turn_->setEasingCurve(QEasingCurve::Linear);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toReal();
    update();
  });
  settle_->setEasingCurve(QEasingCurve::OutCubic);
  connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // A settle ending at 360 is stored as 0, so the symbol rests upright and the next turn starts
    // from there.
    angle_ = std::fmod(value.toReal(), 360.0);
    update();
  });
}

void SpinningSymbolButton::setSpinning(bool spinning) {
  if (spinning == spinning_) return;
  spinning_ = spinning;
  if (spinning) {
    // Both animations write angle_, so one is stopped before the other starts.
    settle_->stop();
    turn_->setStartValue(angle_);
    turn_->setEndValue(angle_ + 360.0);
    turn_->start();
  } else {
    turn_->stop();
    // The rest of the turn, at most half a second.
    const qreal remaining = angle_ > 0 ? 360.0 - angle_ : 0.0;
    settle_->setStartValue(angle_);
    settle_->setEndValue(angle_ + remaining);
    settle_->setDuration(std::max(1, int(500 * remaining / 360.0)));
    settle_->start();
  }
}

// ---- SegmentedPicker

SegmentedPicker::SegmentedPicker(std::vector<Option> options, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(2);
  for (size_t i = 0; i < options.size(); ++i) {
    auto* button = new PillButton(options[i].title, this);
    if (!options[i].symbol.isEmpty()) button->setSymbol(options[i].symbol, 11);
    button->setPadding(10, 5);
    button->setSpacing(5);
    button->setCornerRadius(6);
    const int index = static_cast<int>(i);
    // A click on the active segment does nothing. Otherwise the index and styles are updated
    // first, so a slot connected to currentIndexChanged already sees the new state.
    connect(button, &QAbstractButton::clicked, this, [this, index] {
      if (index == current_) return;
      setCurrentIndex(index);
      emit currentIndexChanged(index);
    });
    buttons_.push_back(button);
    row->addWidget(button);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  restyle();
}

// Emits no signal, so an owner can mirror its own state here without a loop; an index out of range
// leaves the choice as it is.
void SegmentedPicker::setCurrentIndex(int index) {
  if (index < 0 || index >= count()) return;
  current_ = index;
  restyle();
}

void SegmentedPicker::setAccent(const QColor& accent) {
  accent_ = accent;
  restyle();
}

void SegmentedPicker::restyle() {
  for (int i = 0; i < count(); ++i) {
    PillButton* button = buttons_[static_cast<size_t>(i)];
    const bool active = i == current_;
    // Bold text is wider, and setTextFont also updates the button's geometry so the row can make
    // room.
    button->setTextFont(ui::font(11, active ? QFont::Bold : QFont::Medium));
    if (active)
      button->setColors(Qt::white, withAlpha(accent_, 0.85), Qt::transparent);
    else
      button->setColors(secondaryTextColor(), Qt::transparent, Qt::transparent);
    button->setProperty("active", active);
  }
  update();
}

// ---- Badge

Badge::Badge(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent), text_(text), font_(font) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::setColors(const QColor& text, const QColor& fill) {
  textColor_ = text;
  fill_ = fill;
  update();
}

void Badge::setInsets(qreal horizontal, qreal vertical) {
  insetH_ = horizontal;
  insetV_ = vertical;
  updateGeometry();
}

void Badge::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

QSize Badge::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // Rounded up, as a lost fraction could clip the text: 30.2 wide with insets of 6 gives 43.
  return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * insetH_)),
          int(std::ceil(metrics.height() + 2 * insetV_))};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // A negative radius asks for a capsule, rounded by half the height.
  painter.fillPath(roundedRect(r, radius_ < 0 ? r.height() / 2 : radius_), fill_);
  painter.setFont(font_);
  painter.setPen(textColor_);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// ---- SearchField

namespace {
class ClearButton : public QAbstractButton {
 public:
  explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(16, 16);
    setToolTip(QStringLiteral("Clear"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(QPointF(1, 1), symbolPixmap(QStringLiteral("xmark.circle.fill"), 14, secondaryTextColor(),
                                                   devicePixelRatioF()));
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
  // The line edit paints no background of its own, leaving the field's rounded fill visible.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::PlaceholderText, secondaryTextColor());
  edit_->setPalette(p);
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  row->addWidget(edit_, 1);
  clear_ = new ClearButton(this);
  clear_->setObjectName("clearSearchButton");
  clear_->hide();
  row->addWidget(clear_);
  // Clearing goes through the line edit, so its textChanged below hides the button and reaches the
  // field's listeners.
  connect(clear_, &QAbstractButton::clicked, edit_, &QLineEdit::clear);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    emit textChanged(text);
  });
}

QString SearchField::text() const { return edit_->text(); }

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
}

// ---- Marked text

MarkedText parseMarkedText(const QString& marked, const QFont& base, const QFont& code) {
  // Strips the marks and records where each bold or code span lies in the stripped text. "Use
  // **git** or `ls`" becomes "Use git or ls" with bold at 4, length 3, and code at 11, length 2.
  // Marks do not nest: whatever stands inside a span is copied as it is. A mark without a closing
  // partner, or with nothing between the pair, stays in the text literally.
  MarkedText out;
  QFont bold = base;
  bold.setBold(true);
  int i = 0;
  const int n = static_cast<int>(marked.size());
  while (i < n) {
    if (marked.mid(i, 2) == QLatin1String("**")) {
      const int end = static_cast<int>(marked.indexOf(QLatin1String("**"), i + 2));
      if (end > i + 2) {
        QTextCharFormat format;
        format.setFont(bold);
        // The start is the length of the output so far, so the format must be recorded before the
        // text is appended.
        out.formats.append({static_cast<int>(out.text.size()), end - i - 2, format});
        out.text += marked.mid(i + 2, end - i - 2);
        i = end + 2;
        continue;
      }
    } else if (marked[i] == QLatin1Char('`')) {
      const int end = static_cast<int>(marked.indexOf(QLatin1Char('`'), i + 1));
      if (end > i + 1) {
        QTextCharFormat format;
        format.setFont(code);
        out.formats.append({static_cast<int>(out.text.size()), end - i - 1, format});
        out.text += marked.mid(i + 1, end - i - 1);
        i = end + 1;
        continue;
      }
    }
    // QTextLayout breaks lines only at the line separator.
    out.text += marked[i] == QLatin1Char('\n') ? QChar(QChar::LineSeparator) : marked[i];
    ++i;
  }
  return out;
}

MarkedTextLabel::MarkedTextLabel(const QString& marked, const QFont& font, const QColor& color, qreal lineSpacing,
                                 QWidget* parent)
    : QWidget(parent), font_(font), color_(color), lineSpacing_(lineSpacing) {
  // The font has to be sized in pixels: pixelSize() is -1 for one sized in points, and the code
  // font would then be 1 pixel. A 13-pixel font gives 12-pixel code.
  QFont code = monospacedFont(std::max(1, font.pixelSize() - 1));
  shown_ = parseMarkedText(marked, font, code);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MarkedTextLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

// Breaks the text into lines for a width and returns the total height. Measuring and painting both
// come through here, so they wrap alike; each caller builds its own QTextLayout, which is why the
// options and formats are set on each call. The spacing goes between lines only: three lines of 16
// with a spacing of 4 make 56.
qreal MarkedTextLabel::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(shown_.formats);
  layout.beginLayout();
  qreal y = 0;
  bool first = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // A width of zero or less is raised to 1 so that lines can still be formed.
    line.setLineWidth(std::max<qreal>(1, width));
    if (!first) y += lineSpacing_;
    line.setPosition(QPointF(0, y));
    y += line.height();
    first = false;
  }
  layout.endLayout();
  return y;
}

int MarkedTextLabel::heightForWidth(int width) const {
  QTextLayout layout(shown_.text, font_);
  return int(std::ceil(layOut(layout, width)));
}

QSize MarkedTextLabel::sizeHint() const {
  QTextLayout layout(shown_.text, font_);
  layOut(layout, 1e6);
  const int natural = int(std::ceil(layout.boundingRect().width()));
  // The hint stops at 480 points; longer text wraps, and the height is taken for the chosen width.
  const int width = std::min(natural, 480);
  return {width, heightForWidth(width)};
}

// Width 0 lets a layout squeeze the label and rewrap it.
QSize MarkedTextLabel::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(font_).height()))}; }

void MarkedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  QTextLayout layout(shown_.text, font_);
  layOut(layout, width());
  layout.draw(&painter, QPointF(0, 0));
}

// ---- ShadowCard

ShadowCard::ShadowCard(QWidget* parent) : QWidget(parent) { updateMargins(); }

void ShadowCard::setColors(const QColor& fill, const QColor& outline, qreal outlineWidth) {
  fill_ = fill;
  outline_ = outline;
  outlineWidth_ = outlineWidth;
  update();
}

void ShadowCard::setShadow(const QColor& color, qreal blurRadius, const QPointF& offset) {
  shadowColor_ = color;
  shadowRadius_ = blurRadius;
  shadowOffset_ = offset;
  updateMargins();
  update();
}

void ShadowCard::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void ShadowCard::updateMargins() {
  // A transparent shadow needs no room, so the card then fills the widget. The margins also hold
  // child layouts inside the card, since Qt lays out within contentsRect().
  const int reach = shadowColor_.alpha() > 0 ? int(std::ceil(shadowReach(shadowRadius_) / 2)) : 0;
  setContentsMargins(reach, reach, reach, reach);
}

QRectF ShadowCard::cardRect() const { return QRectF(contentsRect()); }

void ShadowCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  const QPainterPath shape = roundedRect(card, radius_);
  // The shadow goes first so the fill covers the part beneath the card.
  if (shadowColor_.alpha() > 0) drawShadow(painter, shape.translated(shadowOffset_), shadowColor_, shadowRadius_);
  if (fill_.alpha() > 0) painter.fillPath(shape, fill_);
  if (outline_.alpha() > 0 && outlineWidth_ > 0) {
    const qreal inset = outlineWidth_ / 2;
    painter.strokePath(roundedRect(card.adjusted(inset, inset, -inset, -inset), radius_), QPen(outline_, outlineWidth_));
  }
}

// ---- ProgressBar

qreal barFillWidth(double fraction, qreal width) {
  // NaN would pass through std::clamp, so it is caught first. On a 200-point bar 0.25 fills 50 and
  // 1.5 fills 200.
  if (std::isnan(fraction) || width <= 0) return 0;
  return std::clamp(fraction, 0.0, 1.0) * width;
}

ProgressBar::ProgressBar(QWidget* parent, int height) : QWidget(parent), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(height);
}

void ProgressBar::setFraction(double fraction) {
  fraction_ = fraction;
  update();
}

void ProgressBar::setColors(const QColor& track, const QColor& fill) {
  track_ = track;
  fill_ = fill;
  // An invalid end colour means a plain fill, so this call cancels an earlier gradient.
  fillEnd_ = QColor();
  update();
}

void ProgressBar::setGradient(const QColor& fill, const QColor& fillEnd) {
  fill_ = fill;
  fillEnd_ = fillEnd;
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  const qreal radius = r.height() / 2;
  painter.fillPath(roundedRect(r, radius), track_);
  const qreal w = barFillWidth(fraction_, r.width());
  if (w <= 0) return;
  const QRectF fillRect(r.left(), r.top(), w, r.height());
  if (fillEnd_.isValid()) {
    // The gradient spans the whole track, not the filled part, so a colour keeps its place as the
    // bar grows; at half full the fill ends in the midway colour.
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, fill_);
    gradient.setColorAt(1, fillEnd_);
    painter.fillPath(roundedRect(fillRect, radius), gradient);
  } else {
    painter.fillPath(roundedRect(fillRect, radius), fill_);
  }
}

}  // namespace ui
