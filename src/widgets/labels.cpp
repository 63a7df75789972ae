/*
 * Builds plain-text QLabels and paints custom labels straight from stored strings, fonts and
 * colours, so HTML in a text is never interpreted. The widgets keep no laid-out state: size hints
 * and paintEvent() each compute from the same members, and must keep using the same arithmetic or
 * text gets cut. Setters that affect size call updateGeometry() so the parent layout asks for the
 * hints again, while colour setters only repaint. The two multi-line labels measure and paint
 * through their own layOut(), which sets wrapping and formats and then hands over to
 * layOutLines().
 */
#include "widgets/labels.h"

#include "theme/symbols.h"
#include "widgets/fonts.h"
#include "widgets/paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>

namespace ui {

namespace {

// Lays the layout's text out in lines of the width (at least 1), `lineSpacing` apart; returns the
// height they take.
qreal layOutLines(QTextLayout& layout, qreal width, qreal lineSpacing) {
  // Lines can only be created between beginLayout() and endLayout(); createLine() returns an
  // invalid line once the text is used up, which ends the loop.
  layout.beginLayout();
  qreal y = 0;
  bool first = true;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before height() is read, because it decides which text, and so which
    // fonts, fall on the line. The floor of 1 covers a widget that has no width yet.
    line.setLineWidth(std::max<qreal>(width, 1));
    // Spacing goes between lines only: three lines of 16 with a spacing of 4 take 16 + 4 + 16 + 4
    // + 16 = 56, with no gap after the last.
    if (!first) y += lineSpacing;
    line.setPosition(QPointF(0, y));
    y += line.height();
    first = false;
  }
  layout.endLayout();
  return y;
}

}  // namespace

// "R&D" becomes "R&&D". The replacement works on a copy, since replace() changes the string it is
// called on.
QString literalText(const QString& text) {
  QString doubled = text;
  return doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Undoes literalText(): "R&&D" gives "R&D". Pairs are taken from the left without overlapping, so
// "&&&&" gives "&&", and a single "&" stays.
QString shownText(const QString& buttonText) {
  QString text = buttonText;
  return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // QLabel detects rich text by default, so without this a name such as "<b>x</b>" would be shown
  // as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(font);
  setLabelColor(l, color);
  return l;
}

void setLabelColor(QLabel* label, const QColor& color) {
  // Starting from the label's present palette keeps its other colour roles.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  label->setPalette(p);
}

QPixmap symbolPixmap(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio) {
  // The `::` names the global function, which takes the colour before the size; this one takes the
  // size first.
  return ::symbolPixmap(name, color, pointSize, devicePixelRatio);
}

QLabel* symbolLabel(const QString& name, int pointSize, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // The pixmap is rendered once, at the parent's pixel ratio (1.0 without a parent), and is not
  // rendered again if that ratio changes later.
  const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
  l->setPixmap(symbolPixmap(name, pointSize, color, dpr));
  // A pixmap does not carry the name it was made from, so the name is kept as a property for
  // lookups.
  l->setProperty("symbolName", name);
  return l;
}

// The symbol starts as large as the text and in its colour. pixelSize() is -1 for a font sized in
// points, in which case the symbol gets 12.
SymbolTextLabel::SymbolTextLabel(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                                 QWidget* parent)
    : QWidget(parent),
      symbol_(symbol),
      symbolSize_(font.pixelSize() > 0 ? font.pixelSize() : 12),
      symbolColor_(color),
      text_(text),
      font_(font),
      textColor_(color) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SymbolTextLabel::setSymbol(const QString& symbol, int symbolSize, const QColor& symbolColor) {
  symbol_ = symbol;
  symbolSize_ = symbolSize;
  symbolColor_ = symbolColor;
  updateGeometry();
  update();
}

void SymbolTextLabel::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

void SymbolTextLabel::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void SymbolTextLabel::setColor(const QColor& color) {
  symbolColor_ = textColor_ = color;
  update();
}

void SymbolTextLabel::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void SymbolTextLabel::setSpacing(int spacing) {
  spacing_ = spacing;
  updateGeometry();
  update();
}

// Measures the string through the same elidedLine() that paintEvent() draws with, at a width so
// large that nothing needs cutting. A 13-point symbol, spacing 4 and a text 50.2 wide make 67.2,
// rounded up to 68, plus 1 spare so that rounding does not elide a label at its natural width.
// Spacing counts only when both symbol and text are present.
QSize SymbolTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font_);
  const QString line = elidedLine(text_, font_, 1e9);
  qreal width = metrics.horizontalAdvance(line);
  if (!symbol_.isEmpty()) width += symbolSize_ + (text_.isEmpty() ? 0 : spacing_);
  const qreal height = std::max<qreal>(metrics.height(), symbol_.isEmpty() ? 0 : symbolSize_);
  return {int(std::ceil(width)) + 1, int(std::ceil(height))};
}

// Leaves room for the symbol, the spacing and 12 points of text, but never asks for more than the
// full width: a 16-point symbol without text gives min(17, 16 + 4 + 12) = 17.
QSize SymbolTextLabel::minimumSizeHint() const {
  const QSize full = sizeHint();
  return {std::min(full.width(), symbol_.isEmpty() ? 12 : symbolSize_ + spacing_ + 12), full.height()};
}

void SymbolTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  qreal x = 0;
  if (!symbol_.isEmpty()) {
    // Centres the symbol vertically: 14 points in a height of 20 start at y = 3. The text offset
    // below must match the width sizeHint() adds for the symbol.
    paintSymbol(painter, QRectF(0, (height() - symbolSize_) / 2.0, symbolSize_, symbolSize_), symbol_, symbolColor_);
    x = symbolSize_ + (text_.isEmpty() ? 0 : spacing_);
  }
  painter.setFont(font_);
  painter.setPen(textColor_);
  const QRectF textRect(x, 0, width() - x, height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   elidedLine(text_, font_, textRect.width()));
}

ElidedTextLabel::ElidedTextLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Depends on the current width, so the result changes with a resize. Line breaks are replaced
// before eliding, so that the text is measured as the single line that is drawn.
QString ElidedTextLabel::shownText() const {
  QString line = text_;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QFontMetricsF(font_).elidedText(line, Qt::ElideRight, width());
}

QSize ElidedTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font_);
  return {int(std::ceil(metrics.horizontalAdvance(text_))) + 1, int(std::ceil(metrics.height()))};
}

// A minimum width of 0 lets a layout squeeze the label; the text is then elided instead of holding
// the window open.
QSize ElidedTextLabel::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(font_).height()))}; }

void ElidedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(color_);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

WrappedTextLabel::WrappedTextLabel(const QString& text, const QFont& font, const QColor& color, qreal lineSpacing,
                                   QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), lineSpacing_(lineSpacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrappedTextLabel::setText(const QString& text) {
  // An unchanged text causes no new layout or repaint.
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void WrappedTextLabel::setWholeWords(bool wholeWords) {
  wholeWords_ = wholeWords;
  updateGeometry();
  update();
}

// Shared by heightForWidth(), lineCount() and paintEvent(), so the height reported and the lines
// painted agree. The font and wrap mode must be set before the lines are made. WordWrap lets a
// word wider than the line stick out, which is why minimumSizeHint() reserves the widest word in
// that mode; the other mode splits such a word.
qreal WrappedTextLabel::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(wholeWords_ ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFont(font_);
  return layOutLines(layout, width, lineSpacing_);
}

int WrappedTextLabel::heightForWidth(int width) const {
  QTextLayout layout(text_);
  return int(std::ceil(layOut(layout, width)));
}

int WrappedTextLabel::lineCount() const {
  QTextLayout layout(text_);
  layOut(layout, width());
  return layout.lineCount();
}

// A text 500.3 wide has a natural width of 502. In whole-word mode that is the hint, giving one
// line; otherwise it is capped at 320 and the height is that of the wrapped lines.
QSize WrappedTextLabel::sizeHint() const {
  const int natural = int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1;
  const int width = wholeWords_ ? natural : std::min(natural, 320);
  return {width, heightForWidth(width)};
}

// The height is one line only; the height for more lines comes from heightForWidth().
QSize WrappedTextLabel::minimumSizeHint() const {
  const QFontMetricsF metrics(font_);
  int width = 0;
  if (wholeWords_) {
    for (const QString& word : text_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      width = std::max(width, int(std::ceil(metrics.horizontalAdvance(word))) + 1);
  }
  return {width, int(std::ceil(metrics.height()))};
}

void WrappedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  QTextLayout layout(text_);
  layOut(layout, width());
  layout.draw(&painter, QPointF(0, 0));
}

// Scans once from the left, copying characters and turning closed runs into formats. "a **b** `c`"
// gives the text "a b c" with a bold run at 2 and a code run at 4, each of length 1. Marks of the
// other kind inside a run are not parsed.
MarkedText parseMarkedText(const QString& marked, const QFont& base, const QFont& code) {
  MarkedText out;
  QFont bold = base;
  bold.setBold(true);
  int i = 0;
  const int n = static_cast<int>(marked.size());
  // A run between two marks, the first at i, that holds something is shown in `font` without them.
  const auto takeRun = [&](QLatin1String mark, const QFont& font) {
    const int length = static_cast<int>(mark.size());
    if (marked.mid(i, length) != mark) return false;
    const int end = static_cast<int>(marked.indexOf(mark, i + length));
    // Covers both a missing closing mark (end is -1) and an empty run: in "****" the closing mark
    // is found at i + 2, so the asterisks are copied as written.
    if (end <= i + length) return false;
    QTextCharFormat format;
    format.setFont(font);
    // Must come before the text is appended: the run starts at the present end of the unmarked
    // text, not at its position in `marked`.
    out.formats.append({static_cast<int>(out.text.size()), end - i - length, format});
    out.text += marked.mid(i + length, end - i - length);
    i = end + length;
    return true;
  };
  while (i < n) {
    // On success takeRun() has already moved i past the closing mark; otherwise one character is
    // copied, so the loop always advances.
    if (takeRun(QLatin1String("**"), bold) || takeRun(QLatin1String("`"), code)) continue;
    // QTextLayout breaks lines only at the line separator.
    out.text += marked[i] == QLatin1Char('\n') ? QChar(QChar::LineSeparator) : marked[i];
    ++i;
  }
  return out;
}

MarkedTextLabel::MarkedTextLabel(const QString& marked, const QFont& font, const QColor& color, qreal lineSpacing,
                                 QWidget* parent)
    : QWidget(parent), font_(font), color_(color), lineSpacing_(lineSpacing) {
  // Code is one pixel smaller than the text, 12 for a 13-pixel font, and never below 1. The marks
  // are parsed only here, with the fonts built into the formats.
  QFont code = monospacedFont(std::max(1, font.pixelSize() - 1));
  shown_ = parseMarkedText(marked, font, code);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MarkedTextLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

qreal MarkedTextLabel::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  // Formats have to be in place before the lines are made, since bold and code runs change the
  // widths that decide the breaks.
  layout.setFormats(shown_.formats);
  return layOutLines(layout, width, lineSpacing_);
}

int MarkedTextLabel::heightForWidth(int width) const {
  QTextLayout layout(shown_.text, font_);
  return int(std::ceil(layOut(layout, width)));
}

QSize MarkedTextLabel::sizeHint() const {
  QTextLayout layout(shown_.text, font_);
  layOut(layout, 1e6);
  const int natural = int(std::ceil(layout.boundingRect().width()));
  const int width = std::min(natural, 480);
  return {width, heightForWidth(width)};
}

QSize MarkedTextLabel::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(font_).height()))}; }

void MarkedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The formats hold fonts but no colour, so bold and code runs are drawn with this pen too.
  painter.setPen(color_);
  QTextLayout layout(shown_.text, font_);
  layOut(layout, width());
  layout.draw(&painter, QPointF(0, 0));
}

// Fixed in both directions: a layout keeps the badge at its hint instead of stretching the tinted
// shape.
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

// Insets count on both sides: a text 30.4 wide with insets of 6 gives 42.4, rounded up to 43.
QSize Badge::sizeHint() const {
  const QFontMetricsF metrics(font_);
  return {int(std::ceil(metrics.horizontalAdvance(text_) + 2 * insetH_)),
          int(std::ceil(metrics.height() + 2 * insetV_))};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // A negative radius becomes half the height, so a badge 18 high gets round ends of radius 9.
  painter.fillPath(roundedRect(r, radius_ < 0 ? r.height() / 2 : radius_), fill_);
  painter.setFont(font_);
  painter.setPen(textColor_);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace ui
