/*
 * Paints a metric card with a progress bar, and a small dot-and-text pill for one memory figure.
 * The card is made of child widgets: its setters pass text and progress straight to them, while
 * the accent is stored and spread by recolour(), which also runs on theme changes. The bar and the
 * pill paint themselves and schedule a repaint when their data changes. The pill measures its text
 * with the same fonts and spacing that it paints with, so its size hint and its painting have to
 * change together.
 */
#include "views/telemetry/metric_card.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"
#include "widgets/panels.h"
#include "widgets/progress.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDotSide = 6;
constexpr int kDotSpacing = 5;
constexpr int kPillSpacing = 4;

QFont pillTitleFont() { return ui::font(11, QFont::Medium); }
QFont pillValueFont() { return ui::font(13, QFont::Bold); }

}  // namespace

qreal metricBarFillWidth(double progress, qreal width) {
  // The floor is applied after the conversion, so even zero progress leaves a visible stub of
  // minimumFill.
  return std::max(MetricBar::minimumFill, ui::barFillWidth(progress, width));
}

// MetricBar

MetricBar::MetricBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(barHeight);
}

void MetricBar::setProgress(double progress) {
  progress_ = progress;
  update();
}

void MetricBar::setAccentColor(const QColor& accent) {
  accent_ = accent;
  update();
}

void MetricBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = rect();
  const qreal radius = track.height() / 2;
  painter.fillPath(ui::roundedRect(track, radius), ui::withAlpha(QColor(Qt::white), 0.08));

  const QRectF fill(track.left(), track.top(), fillWidth(), track.height());
  // The gradient runs over the fill and not the whole track, so the faded end sits at the tip of
  // the bar at every progress value.
  QLinearGradient gradient(fill.topLeft(), fill.topRight());
  gradient.setColorAt(0, accent_);
  gradient.setColorAt(1, ui::withAlpha(accent_, 0.7));
  // A short fill gets a smaller radius, since corners wider than half the fill would not fit: a
  // fill 4 wide is rounded by at most 2.
  painter.fillPath(ui::roundedRect(fill, std::min(radius, fill.width() / 2)), gradient);
}

// MetricCard

MetricCard::MetricCard(const QString& title, const QString& value, const QString& subtitle, const QString& icon,
                       const QColor& accentColor, double progress, ThemeManager* themeManager, QWidget* parent)
    : ui::Panel(parent), themeManager_(themeManager), icon_(icon), accent_(accentColor) {
  setCornerRadius(12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  header_ = new ui::SymbolTextLabel(icon, title, ui::font(12, QFont::Medium), ui::secondaryTextColor(), this);
  header_->setObjectName("metricTitle");
  header_->setSpacing(8);
  column->addWidget(header_);

  value_ = ui::label(value, ui::font(26, QFont::ExtraBold), Qt::white, this);
  value_->setObjectName("metricValue");
  value_->setMinimumWidth(1);  // a narrow column cuts the figure instead of widening the grid
  column->addWidget(value_);

  bar_ = new MetricBar(this);
  bar_->setProgress(progress);
  column->addWidget(bar_);

  subtitle_ = ui::label(subtitle, ui::font(10), ui::secondaryTextColor(), this);
  subtitle_->setObjectName("metricSubtitle");
  subtitle_->setMinimumWidth(1);
  column->addWidget(subtitle_);

  // The subscription covers later theme changes; the direct call below gives the card, the symbol
  // and the bar their colours at construction. It has to come after header_ and bar_ are created,
  // because recolour() uses both.
  ui::onThemeChange(themeManager_, this, [this] { recolour(); });
  recolour();
}

void MetricCard::setValue(const QString& value) { value_->setText(value); }

void MetricCard::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

void MetricCard::setProgress(double progress) { bar_->setProgress(progress); }

void MetricCard::setAccentColor(const QColor& accentColor) {
  accent_ = accentColor;
  recolour();
}

QString MetricCard::title() const { return header_->text(); }
QString MetricCard::value() const { return value_->text(); }
QString MetricCard::subtitle() const { return subtitle_->text(); }

// Applies everything that depends on the theme or the accent in one pass. The symbol is set again
// from icon_, which is why the card keeps the icon name. Text colours are chosen in the
// constructor and stay as they are.
void MetricCard::recolour() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  setColors(colors.cardBackground, colors.border);
  header_->setSymbol(icon_, 16, accent_);
  bar_->setAccentColor(accent_);
}

// MemoryStatPill

MemoryStatPill::MemoryStatPill(const QString& title, const QString& value, const QColor& color, QWidget* parent)
    : QWidget(parent), title_(title), value_(value), color_(color) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MemoryStatPill::setValue(const QString& value) {
  // An unchanged value returns early, which spares the parent a layout pass on repeated updates.
  if (value == value_) return;
  value_ = value;
  // The size hint depends on the value text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QSize MemoryStatPill::sizeHint() const {
  const QFontMetricsF title(pillTitleFont());
  const QFontMetricsF value(pillValueFont());
  // The wider of the two rows decides: the dot, its gap and the title, or the value alone. The
  // limit of 1e9 is far beyond any real text width, so the strings are measured in full but pass
  // through the same function as when painted.
  const qreal width = std::max(kDotSide + kDotSpacing + title.horizontalAdvance(ui::elidedLine(title_, pillTitleFont(), 1e9)),
                               value.horizontalAdvance(ui::elidedLine(value_, pillValueFont(), 1e9)));
  const qreal height = std::max<qreal>(kDotSide, title.height()) + kPillSpacing + value.height();
  // Rounding up and adding one keeps fractional text widths from being elided at the hinted size:
  // 40.2 becomes 42.
  return {int(std::ceil(width)) + 1, int(std::ceil(height))};
}

// The pill may shrink to 23 wide, the dot and gap plus 12 for the title, while the height stays
// that of the full hint.
QSize MemoryStatPill::minimumSizeHint() const { return {kDotSide + kDotSpacing + 12, sizeHint().height()}; }

void MemoryStatPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont titleFont = pillTitleFont();
  const QFont valueFont = pillValueFont();
  const qreal rowHeight = std::max<qreal>(kDotSide, QFontMetricsF(titleFont).height());

  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  // The dot is centred on the title row: in a row 14 high its top is at 4.
  painter.drawEllipse(QRectF(0, (rowHeight - kDotSide) / 2, kDotSide, kDotSide));

  const qreal textLeft = kDotSide + kDotSpacing;
  const QRectF titleRect(textLeft, 0, width() - textLeft, rowHeight);
  painter.setFont(titleFont);
  painter.setPen(ui::secondaryTextColor());
  // Both texts are elided to the current width, so a pill narrower than its hint shortens them
  // instead of painting past its edge.
  painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ui::elidedLine(title_, titleFont, titleRect.width()));

  const QRectF valueRect(0, rowHeight + kPillSpacing, width(), QFontMetricsF(valueFont).height());
  painter.setFont(valueFont);
  painter.setPen(Qt::white);
  painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ui::elidedLine(value_, valueFont, valueRect.width()));
}
