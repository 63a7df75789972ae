/*
 * Paints figures from a SmartCleanEngine in two containers: a panel of score tiles, and a grid of
 * category cards with a note below. Each container has a refresh() that reads the engine, lets
 * functions in care turn the figures into tile or card values, and passes those down by position.
 * Tiles and cards store the value and paint it themselves. Nothing here connects to the engine's
 * signals, so refresh() has to be called when figures or theme change. sizeHint() and paintEvent()
 * add up the same fonts and gaps separately, so a change to one needs the same change in the
 * other.
 */
#include "views/care/smart_care_panels.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "platform/formatters.h"
#include "theme/symbols.h"
#include "views/care/care_widgets.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"
#include "widgets/panels.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kRowSpacing = 8;  // the default spacing between the pieces of a row

// Rounded up so that a fractional height does not lose its last row: 13.2 becomes 14.
int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }

// Text on one line in the rectangle, cut at the end when it does not fit.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft) {
  painter.setFont(font);
  painter.setPen(color);
  // Measured with the font set for painting, so text that fits stays whole and longer text ends in
  // an ellipsis. Vertical centring is added below, so callers pass only the horizontal alignment.
  const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace

// ---- ParameterMiniCard

namespace {
constexpr int kTileInset = 10;
// Functions instead of constants, because a QFont needs the application object and a
// namespace-level one would be built before it.
QFont tileTitleFont() { return ui::font(11, QFont::DemiBold); }
QFont tileScoreFont() { return ui::font(11, QFont::Bold); }
QFont tileDetailFont() { return ui::font(10); }
}  // namespace

ParameterMiniCard::ParameterMiniCard(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ParameterMiniCard::setTile(const care::ParameterTile& tile) {
  tile_ = tile;
  setToolTip(QString());
  update();
}

// The first row is as tall as its tallest piece. With line heights of 14 for title and score and
// 13 for the detail, the height is 10 + 14 + 4 + 13 + 10 = 51. The detail text does not count
// towards the width, so a long one is cut when painted.
QSize ParameterMiniCard::sizeHint() const {
  const int row = std::max({11, lineHeight(tileTitleFont()), lineHeight(tileScoreFont())});
  const int height = kTileInset + row + 4 + lineHeight(tileDetailFont()) + kTileInset;
  const int width = int(std::ceil(2 * kTileInset + 11 + kRowSpacing + textWidth(tile_.title, tileTitleFont()) +
                                  kRowSpacing + textWidth(tile_.score, tileScoreFont())));
  return {width, height};
}

// Lets a layout squeeze a tile to 60 points, which may be narrower than its text; paintEvent()
// then shortens the title and keeps the score's full width.
QSize ParameterMiniCard::minimumSizeHint() const { return {2 * kTileInset + 40, sizeHint().height()}; }

void ParameterMiniCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(ui::roundedRect(rect(), 8), ui::withAlpha(QColor(Qt::white), 0.04));

  const int row = std::max({11, lineHeight(tileTitleFont()), lineHeight(tileScoreFont())});
  const qreal left = kTileInset, right = width() - kTileInset;
  qreal y = kTileInset;
  paintSymbol(painter, QRectF(left, y + (row - 11) / 2.0, 11, 11), tile_.icon, tile_.color);
  // The score is measured first and the title gets what is left. At width 200 with a score of 40,
  // the score starts at 150 and the title runs from 29 for 190 - 40 - 8 - 29 = 113. On a narrow
  // tile that difference can fall below 0, hence the max().
  const qreal scoreWidth = std::ceil(textWidth(tile_.score, tileScoreFont()));
  drawLine(painter, QRectF(right - scoreWidth, y, scoreWidth, row), tile_.score, tileScoreFont(), tile_.color,
           Qt::AlignRight);
  const qreal titleLeft = left + 11 + kRowSpacing;
  drawLine(painter, QRectF(titleLeft, y, std::max<qreal>(0, right - scoreWidth - kRowSpacing - titleLeft), row),
           tile_.title, tileTitleFont(), Qt::white);
  y += row + 4;
  drawLine(painter, QRectF(left, y, right - left, lineHeight(tileDetailFont())), tile_.detail, tileDetailFont(),
           ui::secondaryTextColor());
}

// ---- ParametersPanel

ParametersPanel::ParametersPanel(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  setObjectName("parametersPanel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(kRowSpacing);
  icon_ = new QLabel(this);
  header->addWidget(icon_);
  header->addWidget(
      ui::label(ui::localized("Health Score Evaluation Parameters"), ui::font(13, QFont::Bold), Qt::white, this));
  header->addStretch(1);
  score_ = ui::label(QString(), ui::font(11, QFont::Bold), ui::system_color::green(), this);
  score_->setObjectName("parametersScore");
  header->addWidget(score_);
  column->addLayout(header);

  divider_ = new care::Divider(this);
  column->addWidget(divider_);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(16);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i] = new ParameterMiniCard(this);
    tiles_[i]->setObjectName(QStringLiteral("parameterTile") + QString::number(i));
    tiles->addWidget(tiles_[i], 1);
  }
  column->addLayout(tiles);
  refresh();
}

void ParametersPanel::refresh() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  care::setLabelSymbol(icon_, QStringLiteral("slider.horizontal.3"), 13, theme.secondaryAccent);
  divider_->setColor(theme.border);
  score_->setText(care::healthScoreText(smartEngine_->healthScore()));
  const auto tiles = care::parameterTiles(smartEngine_->clutterScore(), smartEngine_->diskScore(),
                                          smartEngine_->memoryScore(), smartEngine_->summary());
  // Tile i takes value i, so parameterTiles() must not return more entries than tiles_ holds.
  for (size_t i = 0; i < tiles.size(); ++i) tiles_[i]->setTile(tiles[i]);
  update();
}

void ParametersPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  // The 1-point pen is centred on the path, so half a point of inset keeps the whole stroke
  // inside: at width 300 the path runs from 0.5 to 299.5 and the stroke from 0 to 300.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = ui::roundedRect(r, 12);
  painter.fillPath(shape, theme.cardBackground);
  painter.strokePath(shape, QPen(ui::withAlpha(theme.secondaryAccent, 0.3), 1));
}

// ---- CategoryCleanCard

namespace {
constexpr int kCardInset = 14;
QFont cardSizeFont() { return ui::font(13, QFont::Bold); }
QFont cardTitleFont() { return ui::font(13, QFont::DemiBold); }
QFont cardSubtitleFont() { return ui::font(11); }
// The taller of a line in the 16-point font and a line of the size text. Info cards use it too,
// although they show no size, so all cards keep equal heights.
int cardTopRow() { return std::max(lineHeight(ui::font(16)), lineHeight(cardSizeFont())); }
}  // namespace

CategoryCleanCard::CategoryCleanCard(ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), themeManager_(themeManager), card_{} {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CategoryCleanCard::setCard(const care::CategoryCard& card) {
  card_ = card;
  update();
}

QString CategoryCleanCard::sizeText() const {
  return card_.isInfoCard ? QString() : platform::formatFileBytes(card_.size);
}

// The width follows the longer of title and subtitle: 120 and 150.4 give 151 + 28 = 179. The size
// text is left out, so on a card with short texts it may be cut.
QSize CategoryCleanCard::sizeHint() const {
  const int height =
      kCardInset + cardTopRow() + 10 + lineHeight(cardTitleFont()) + 2 + lineHeight(cardSubtitleFont()) + kCardInset;
  const qreal text = std::max(textWidth(card_.title, cardTitleFont()), textWidth(card_.subtitle, cardSubtitleFont()));
  return {int(std::ceil(text)) + 2 * kCardInset, height};
}

// Almost no minimum width, so that long subtitles cannot force the grid wider; drawLine() cuts the
// texts instead.
QSize CategoryCleanCard::minimumSizeHint() const { return {10, sizeHint().height()}; }

void CategoryCleanCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const QPainterPath shape = ui::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
  painter.fillPath(shape, theme.cardBackground);
  painter.strokePath(shape, QPen(theme.border, 1));

  const qreal left = kCardInset, right = width() - kCardInset;
  qreal y = kCardInset;
  const int row = cardTopRow();
  paintSymbol(painter, QRectF(left + 4, y + (row - 16) / 2.0, 16, 16), card_.icon, card_.color);
  if (!card_.isInfoCard) {
    // Reserves 24 points for the symbol and 8 for the gap. At width 200 the size text gets 186 -
    // 14 - 24 - 8 = 140 and starts at 46, clear of the symbol, which ends at 34.
    const qreal available = std::max<qreal>(0, right - left - 24 - kRowSpacing);
    drawLine(painter, QRectF(right - available, y, available, row), sizeText(), cardSizeFont(), sizeColor(),
             Qt::AlignRight);
  }
  y += row + 10;
  drawLine(painter, QRectF(left, y, right - left, lineHeight(cardTitleFont())), card_.title, cardTitleFont(),
           Qt::white);
  y += lineHeight(cardTitleFont()) + 2;
  drawLine(painter, QRectF(left, y, right - left, lineHeight(cardSubtitleFont())), card_.subtitle, cardSubtitleFont(),
           ui::secondaryTextColor());
}

// ---- BreakdownSection

namespace {
const char* const kTransparencyNote =
    "• **File-System Snapshots**: If free space differs after cleanup, Btrfs, ZFS or LVM snapshots may retain freed "
    "blocks until those snapshots are deleted.\n• **Safety First**: Smart Clean moves files to the freedesktop Trash, "
    "each with its `.trashinfo` record for Restore; items already in the Trash, or refused by it, are removed for "
    "good.";
}  // namespace

BreakdownSection::BreakdownSection(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  setObjectName("breakdownSection");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(ui::label(ui::localized("Optimization Breakdown"), ui::font(14, QFont::DemiBold), Qt::white, this));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(kRowSpacing);
  grid->setVerticalSpacing(14);
  for (size_t i = 0; i < cards_.size(); ++i) {
    cards_[i] = new CategoryCleanCard(themeManager_, this);
    cards_[i]->setObjectName(QStringLiteral("categoryCard") + QString::number(i));
    // Fills rows of three from the left: index 2 ends the first row and index 3 starts the second.
    grid->addWidget(cards_[i], int(i / 3), int(i % 3));
  }
  for (int c = 0; c < 3; ++c) {
    grid->setColumnStretch(c, 1);
    grid->setColumnMinimumWidth(c, 10);
  }
  column->addLayout(grid);

  transparency_ = new ui::Panel(this);
  transparency_->setObjectName("transparencyPanel");
  transparency_->setCornerRadius(12);
  auto* row = new QHBoxLayout(transparency_);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(14);
  auto* icon =
      ui::symbolLabel(QStringLiteral("internaldrive.badge.questionmark"), 18, ui::system_color::cyan(), transparency_);
  // A fixed width keeps the start of the text column independent of the symbol's own width.
  icon->setFixedWidth(24);
  icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  auto* title = new QHBoxLayout;
  title->setSpacing(kRowSpacing);
  title->addWidget(ui::label(ui::localized("Storage & Permission Transparency"), ui::font(12, QFont::Bold), Qt::white,
                             transparency_));
  title->addStretch(1);
  auto* badge = new ui::Badge(ui::localized("Snapshot Aware"), ui::font(9, QFont::Bold), transparency_);
  badge->setObjectName("apfsBadge");
  badge->setColors(ui::system_color::cyan(), ui::withAlpha(ui::system_color::cyan(), 0.15));
  badge->setInsets(6, 2);
  badge->setCornerRadius(4);
  title->addWidget(badge);
  text->addLayout(title);
  // A line separator, not a newline: text layouts break lines only there.
  QString noteText = ui::localized(kTransparencyNote);
  noteText.replace(QLatin1Char('\n'), QChar::LineSeparator);
  note_ = new ui::MarkedTextLabel(noteText, ui::font(11), ui::secondaryTextColor(), 2, transparency_);
  note_->setObjectName("transparencyNote");
  QSizePolicy notePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The note wraps, so its height depends on its width. Without this flag the layout would take
  // the height from the size hint alone, and a narrow window could cut off the last lines.
  notePolicy.setHeightForWidth(true);
  note_->setSizePolicy(notePolicy);
  text->addWidget(note_);
  row->addLayout(text, 1);
  column->addWidget(transparency_);
  refresh();
}

void BreakdownSection::refresh() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const auto cards = care::breakdownCards(smartEngine_->summary(), theme);
  // Cards are matched by position too, so breakdownCards() must not return more entries than
  // cards_ holds.
  for (size_t i = 0; i < cards.size(); ++i) cards_[i]->setCard(cards[i]);
  // Set here and not in the constructor, so that a new theme reaches the panel with the next
  // refresh().
  transparency_->setColors(ui::withAlpha(QColor(Qt::white), 0.03), theme.border);
}
