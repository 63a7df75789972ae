/*
 * Draws the theme cards and lays out the settings page that holds them with a privacy note and a
 * support card. A card reads its look from its own theme's palette and asks the theme manager only
 * whether that theme is current, so no selection is stored in the cards. A click writes the
 * theme's name to the manager, and the change callbacks then repaint the cards and recolour the
 * page. Card measuring and card painting share the same constants, fonts and line breaking, and
 * have to stay in step.
 */
#include "views/settings/themes_page.h"

#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/paint.h"
#include "widgets/panels.h"
#include "platform/workspace.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// heightForWidth() adds these up and paintEvent() steps through them, so a row added or resized in
// one needs the same change in the other.
constexpr int kPadding = 16;
constexpr int kSpacing = 12;
constexpr int kTopRow = 16;
constexpr int kSwatchHeight = 12;

// Used for both measuring and painting; a different font in either place would make the text miss
// the height reserved for it.
QFont nameFont() { return ui::font(15, QFont::Bold); }
QFont descriptionFont() { return ui::font(11); }

}  // namespace

// Both results take their colour from the card's own palette, not the current theme's: the current
// card gets its accent, 2 wide, with the checkmark, and any other its border colour, 1 wide.
ThemeCardStyle themeCardStyle(AppTheme card, AppTheme current) {
  const ui::ThemeColors colors = ui::colorsOf(card);
  if (card == current) return {true, colors.accent, 2};
  return {false, colors.border, 1};
}

QString themeDescription(AppTheme theme) {
  switch (theme) {
    case AppTheme::obsidian: return QStringLiteral("Classic Quivane dark with coral red and fiery orange accents.");
    case AppTheme::forest: return QStringLiteral("Deep woodland greens with emerald neon and sage highlights.");
    case AppTheme::ocean: return QStringLiteral("Deep sapphire tones with cyan and electric blue indicators.");
    case AppTheme::aurora: return QStringLiteral("Midnight purple skies with vivid magenta and ultraviolet glow.");
  }
  // Reached only by a value outside the four enumerators; the switch has no default, so a new
  // theme needs its own case or its card shows no description.
  return {};
}

// Lets QTextLayout break the text and asks for a third line only to learn whether anything is left
// over. If there is, the second line is rebuilt from everything after the first line and elided,
// because the text as broken would end without an ellipsis.
QStringList firstTwoLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  int secondStart = 0;
  bool cut = false;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (lines.size() == 2) {
      cut = true;
      break;
    }
    // A card narrower than its padding gives a width of zero or less; the layout then still gets a
    // positive one.
    line.setLineWidth(std::max(1, width));
    // Kept because the elided version needs the text from here to the very end, not just the part
    // that fitted on line two.
    if (lines.size() == 1) secondStart = line.textStart();
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // Runs only after two lines were stored, so index 1 exists.
  if (cut) lines[1] = QFontMetrics(font).elidedText(text.mid(secondStart).trimmed(), Qt::ElideRight, width);
  return lines;
}

// ThemeCard

ThemeCard::ThemeCard(AppTheme theme, ThemeManager* themeManager, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), themeManager_(themeManager) {
  // paintEvent() draws the name itself, so this text is not painted; it remains the button's text
  // for Qt, for instance as its accessible name.
  setText(ui::literalText(app_theme::rawValue(theme)));
  setCursor(Qt::PointingHandCursor);
  // As tall as the grid row gives, which is what heightForWidth() asks for every card.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QAbstractButton::clicked, this, [this] {
    themeManager_->setCurrentThemeName(app_theme::rawValue(theme_));
  });
  // Every card listens, since a switch changes two of them: the one losing the checkmark and the
  // one gaining it.
  ui::onThemeChange(themeManager_, this, [this] { update(); });
  ui::trackKeyboardFocus(this);
}

ThemeCardStyle ThemeCard::style() const { return themeCardStyle(theme_, themeManager_->current()); }

int ThemeCard::heightForWidth(int width) const {
  const int nameHeight = QFontMetrics(nameFont()).height();
  const int lineHeight = QFontMetrics(descriptionFont()).height();
  // Every card leaves room for the longest description, so that all share one height.
  int lines = 1;
  for (AppTheme theme : app_theme::allCases())
    lines = std::max(
        lines,
        static_cast<int>(firstTwoLines(themeDescription(theme), descriptionFont(), width - 2 * kPadding).size()));
  // The fixed parts come to 88, so the height is 88 plus the name's height plus one or two
  // description lines. The 4 is the gap under the name that paintEvent() also adds.
  return kPadding + kTopRow + kSpacing + nameHeight + 4 + lines * lineHeight + kSpacing + kSwatchHeight + kPadding;
}

QSize ThemeCard::sizeHint() const { return {260, heightForWidth(260)}; }

// Leaves 10 for the text between the two paddings of 16, giving a width of 42.
QSize ThemeCard::minimumSizeHint() const { return {10 + 2 * kPadding, heightForWidth(10 + 2 * kPadding)}; }

void ThemeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ui::ThemeColors colors = ui::colorsOf(theme_);
  const ThemeCardStyle cardStyle = style();

  // A pen is centred on its path, so half its width would fall outside the widget and be clipped;
  // a width of 2 insets by 1, a width of 1 by 0.5.
  const qreal inset = cardStyle.outlineWidth / 2;
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
  painter.fillPath(background, colors.cardBackground);
  painter.strokePath(background, QPen(cardStyle.outline, cardStyle.outlineWidth));

  const int left = kPadding;
  const int right = width() - kPadding;
  int y = kPadding;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.accent);
  // The dots are 14 across in a row of 16, hence the offset of 1 to centre them.
  painter.drawEllipse(QRectF(left, y + 1, 14, 14));
  painter.setBrush(colors.secondaryAccent);
  painter.drawEllipse(QRectF(left + 14 + 8, y + 1, 14, 14));
  if (cardStyle.showsCheckmark)
    painter.drawPixmap(QPointF(right - 16, y),
                       ui::symbolPixmap(QStringLiteral("checkmark.circle.fill"), 16, colors.accent, devicePixelRatioF()));
  y += kTopRow + kSpacing;

  const QFontMetrics nameMetrics(nameFont());
  painter.setFont(nameFont());
  painter.setPen(Qt::white);
  painter.drawText(QRect(left, y, right - left, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(app_theme::rawValue(theme_), Qt::ElideRight, right - left));
  y += nameMetrics.height() + 4;

  const QFontMetrics lineMetrics(descriptionFont());
  painter.setFont(descriptionFont());
  painter.setPen(ui::secondaryTextColor());
  // right - left equals the width - 2 * kPadding that heightForWidth() measures with, so the lines
  // break alike in both.
  for (const QString& line : firstTwoLines(themeDescription(theme_), descriptionFont(), right - left)) {
    painter.drawText(QRect(left, y, right - left, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lineMetrics.height();
  }
  // Measured from the bottom edge instead of following the text, so the swatches line up across
  // cards whose descriptions differ in length.
  y = height() - kPadding - kSwatchHeight;

  const QColor swatches[] = {colors.background, colors.cardBackground, colors.accent, colors.secondaryAccent};
  // Three gaps of 4 separate four swatches: a card 260 wide has 228 inside its padding, so each
  // swatch is (228 - 12) / 4 = 54 wide. Dividing by 4.0 keeps the fraction at other widths.
  const qreal swatchWidth = (right - left - 3 * 4) / 4.0;
  for (int i = 0; i < 4; ++i) {
    QPainterPath swatch;
    swatch.addRoundedRect(QRectF(left + i * (swatchWidth + 4), y, swatchWidth, kSwatchHeight), 3, 3);
    painter.fillPath(swatch, swatches[i]);
    if (i == 0) painter.strokePath(swatch, QPen(ui::withAlpha(QColor(Qt::white), 0.2), 0.5));
  }
  // Inside the outline, which is already in the accent on the chosen card.
  ui::paintFocusRing(painter, this, QRectF(rect()).adjusted(3, 3, -3, -3), 9);
}

// ThemeSelectorView

ThemeSelectorView::ThemeSelectorView(ThemeManager* themeManager, SupportContact contact,
                                     std::shared_ptr<platform::Workspace> workspace, QWidget* parent)
    : QWidget(parent), themeManager_(themeManager), contact_(std::move(contact)), workspace_(std::move(workspace)) {
  setObjectName("themesPage");
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(20, 20, 20, 20);
  page->setSpacing(20);

  page->addWidget(new ui::PageTitles(QStringLiteral("Appearance & Themes"),
                                     QStringLiteral("Customize your Quivane aesthetic with crafted developer palettes"),
                                     20, this));

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(16);
  grid->setHorizontalSpacing(8);
  int index = 0;
  for (AppTheme theme : app_theme::allCases()) {
    auto* card = new ThemeCard(theme, themeManager_, this);
    card->setObjectName(QStringLiteral("themeCard") + QString::number(index));
    cards_.push_back(card);
    // Fills row by row in two columns: index 2 lands in row 1, column 0, and index 3 beside it.
    grid->addWidget(card, index / 2, index % 2);
    ++index;
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  page->addLayout(grid);
  // Takes up spare height, which keeps the two panels at the bottom of the page.
  page->addStretch(1);

  privacy_ = new ui::Panel(this);
  privacy_->setObjectName("privacyNote");
  auto* note = new QHBoxLayout(privacy_);
  note->setContentsMargins(14, 14, 14, 14);
  note->setSpacing(12);
  privacySymbol_ = new QLabel(privacy_);
  note->addWidget(privacySymbol_);
  auto* noteText = ui::label(
      QStringLiteral("Quivane runs 100% locally on your machine with no network telemetry or account needed."),
      ui::font(12), ui::secondaryTextColor(), privacy_);
  noteText->setWordWrap(true);
  note->addWidget(noteText, 1);
  page->addWidget(privacy_);

  help_ = new ui::Panel(this);
  help_->setObjectName("helpCard");
  auto* helpRow = new QHBoxLayout(help_);
  helpRow->setContentsMargins(14, 14, 14, 14);
  helpRow->setSpacing(14);
  helpSymbol_ = new QLabel(help_);
  helpRow->addWidget(helpSymbol_);
  auto* helpText = new QVBoxLayout;
  helpText->setSpacing(3);
  helpText->addWidget(ui::label(QStringLiteral("Help & Customer Support"), ui::font(13, QFont::Bold), Qt::white, help_));
  email_address_ = ui::label(contact_.emailAddress, ui::monospacedFont(12, QFont::DemiBold), Qt::white, help_);
  helpText->addWidget(email_address_);
  helpRow->addLayout(helpText);
  helpRow->addStretch(1);
  email_ = new ui::TextButton(QStringLiteral("Email Support"), true, help_);
  email_->setObjectName("emailSupportButton");
  email_->setPointSize(11);
  guides_ = new ui::TextButton(QStringLiteral("Help Guides"), false, help_);
  guides_->setObjectName("helpGuidesButton");
  guides_->setPointSize(11);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(email_);
  buttons->addWidget(guides_);
  helpRow->addLayout(buttons);
  page->addWidget(help_);
  // What has no contact behind it is left out; without any contact, the whole card.
  email_address_->setVisible(!contact_.emailAddress.isEmpty());
  email_->setVisible(!contact_.mailLink.isEmpty());
  guides_->setVisible(!contact_.guidesLink.isEmpty());
  // The address alone does not keep the card: with both links empty it is hidden even if
  // emailAddress is set.
  help_->setVisible(!contact_.mailLink.isEmpty() || !contact_.guidesLink.isEmpty());

  // Evaluated at each click, so the process-wide workspace is looked up only when a link is opened
  // and none was passed in. The page shares ownership of a passed one, which keeps the raw pointer
  // valid.
  auto links = [this] { return workspace_ ? workspace_.get() : &platform::workspace(); };
  connect(email_, &QAbstractButton::clicked, this, [this, links] { platform::openLink(*links(), contact_.mailLink); });
  connect(guides_, &QAbstractButton::clicked, this, [this, links] { platform::openLink(*links(), contact_.guidesLink); });

  ui::onThemeChange(themeManager_, this, [this] { recolour(); });
  // Gives the first colours and symbols. It has to follow the creation of both panels, their
  // labels and the buttons, because recolour() uses those pointers unchecked.
  recolour();
}

// The symbols are pixmaps with the accent and pixel ratio already rendered in, so they are made
// anew for each theme instead of being tinted. Texts in white or the secondary colour keep what
// the constructor gave them.
void ThemeSelectorView::recolour() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const qreal dpr = devicePixelRatioF();
  privacy_->setColors(colors.cardBackground, colors.border, 1);
  help_->setColors(colors.cardBackground, colors.border, 1);
  privacySymbol_->setPixmap(ui::symbolPixmap(QStringLiteral("info.circle.fill"), 16, colors.accent, dpr));
  helpSymbol_->setPixmap(ui::symbolPixmap(QStringLiteral("questionmark.circle.fill"), 20, colors.accent, dpr));
  ui::setLabelColor(email_address_, colors.accent);
  email_->setTint(colors.accent);
}
