/*
 * Builds the page once in the constructor and from then on rewrites its texts, colours and enabled
 * states from the engine through refresh(). Ten engine signals and the theme hook all lead to that
 * one method, which also passes the update on to the parameters panel and the breakdown, so the
 * page keeps no copy of the engine's figures. Clicks run the other way: Scan Again calls the
 * engine, Parameters toggles the reveal container, and Smart Clean opens a sheet instead of
 * cleaning directly. The hero card's background is painted by a local widget, and refresh() tells
 * it which button glows and in what colour.
 */
#include "views/care/smart_clean_dashboard_view.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "theme/theme_manager.h"
#include "views/care/care_rules.h"
#include "views/care/care_widgets.h"
#include "views/care/dry_run_manifest_sheet.h"
#include "views/care/score_ring.h"
#include "views/care/smart_care_panels.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/paint.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace care {

// The hero card's back layer: a rounded gradient from the accent to the card colour, outlined,
// with the soft glow of one of its buttons painted beneath that button.
class HeroCard : public QWidget {
 public:
  HeroCard(ThemeManager* themeManager, QWidget* parent) : QWidget(parent), themeManager_(themeManager) {}

  // The card paints the glow because a child widget is clipped to its own rectangle and could not
  // draw around itself. The event filter follows the target, whose own events would otherwise not
  // repaint the margin where the glow lies.
  void setGlow(QWidget* target, const QColor& color) {
    if (target != target_) {
      if (target_) target_->removeEventFilter(this);
      target_ = target;
      if (target_) target_->installEventFilter(this);
    }
    // Dropping the image makes the next paint render it again. refresh() calls this on every
    // engine change, mostly with the same colour, and then the cached image is kept.
    if (color != glowColor_) {
      glowColor_ = color;
      glow_ = {};
    }
    update();
  }
  QColor glowColor() const { return glowColor_; }

 protected:
  // New button text can resize or move the button through the layout, and the glow has to follow.
  // The event is passed on to the base class and not consumed, so the button still handles it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == target_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                               event->type() == QEvent::Show || event->type() == QEvent::Hide))
      update();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ThemeColors theme = ui::currentColors(themeManager_);
    // The half-point inset keeps the 1-point outline inside the widget: on a card 400 wide the
    // path runs from 0.5 to 399.5 and its stroke covers 0 to 400. Without it the outer half would
    // be cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ui::roundedRect(r, 16);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, ui::withAlpha(theme.accent, 0.12));
    gradient.setColorAt(1, theme.cardBackground);
    painter.fillPath(shape, gradient);
    painter.strokePath(shape, QPen(theme.border, 1));

    // A fully transparent colour is how refresh() turns the glow off while keeping the target.
    if (target_ && target_->isVisible() && glowColor_.alpha() > 0) {
      // mapTo() needs this card to be an ancestor of the target, so a glowing button must live
      // inside the card.
      const QRect button(target_->mapTo(this, QPoint(0, 0)), target_->size());
      // The image depends on size, pixel ratio and colour, and colour changes are handled in
      // setGlow(). Position is left out of the test because the image is built around (0, 0): a
      // button that only moves reuses it, one that grows from 180 to 200 points gets a new one.
      if (glow_.image.isNull() || glowSize_ != button.size() || glowDpr_ != devicePixelRatioF()) {
        glowSize_ = button.size();
        glowDpr_ = devicePixelRatioF();
        glow_ = ui::makeShadow(ui::roundedRect(QRectF(QPointF(0, 0), QSizeF(glowSize_)), 10), glowColor_, 8, glowDpr_);
      }
      // The shadow's own origin is shifted to the button and then 4 points down. For a button at
      // (100, 50) the shift is (100, 54).
      painter.drawImage(glow_.origin + QPointF(button.topLeft()) + QPointF(0, 4), glow_.image);
    }
  }

 private:
  ThemeManager* themeManager_;
  // Becomes null by itself when the button is destroyed, so neither painting nor setGlow() touches
  // a dead widget.
  QPointer<QWidget> target_;
  QColor glowColor_ = Qt::transparent;
  ui::Shadow glow_;
  QSize glowSize_;
  qreal glowDpr_ = 0;
};

}  // namespace care

namespace {

// Stores the symbol's name as a property beside the drawn symbol. Symbols of this page's buttons
// should be changed through here, or the property goes stale.
void setSymbol(ui::PillButton* button, const QString& symbol, int size) {
  button->setSymbol(symbol, size);
  button->setProperty("symbolName", symbol);
}

}  // namespace

SmartCleanDashboardView::SmartCleanDashboardView(SmartCleanEngine* smartEngine, ThemeManager* themeManager,
                                                 QWidget* parent)
    : ui::Page(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  setObjectName("smartCareDashboard");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("smartCareScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The content takes the viewport's width, which matters because the horizontal bar is switched
  // off: anything wider could not be scrolled to.
  scroll_->setWidgetResizable(true);
  ui::setSlimScrollBar(scroll_->verticalScrollBar());
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);

  // Header
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new ui::PageTitles(
      ui::localized("Smart Care & Health Score"),
      ui::localized("Instant 1-Click disk hygiene, developer bloat purge, and orphaned residue cleaner"), 22, content));
  header->addStretch(1);
  scanAgain_ = new ui::PillButton(ui::localized("Scan Again"), content);
  scanAgain_->setObjectName("scanAgainButton");
  scanAgain_->setTextFont(ui::font(12, QFont::DemiBold));
  scanAgain_->setPadding(12, 7);
  scanAgain_->setSpacing(6);
  scanAgain_->setCornerRadius(8);
  header->addWidget(scanAgain_, 0, Qt::AlignVCenter);
  column->addLayout(header);
  column->addSpacing(24);

  // Hero card
  hero_ = new care::HeroCard(themeManager_, content);
  hero_->setObjectName("heroCard");
  auto* front = new QHBoxLayout(hero_);
  // The ring's widget keeps half its line width around the 120-point circle.
  front->setContentsMargins(24 - ScoreRing::kMargin, 24 - ScoreRing::kMargin, 24, 24 - ScoreRing::kMargin);
  // The ring's widget already adds its margin on the right, so with a margin of m the layout
  // leaves 32 - m and 32 points remain visible between circle and text.
  front->setSpacing(32 - ScoreRing::kMargin);
  ring_ = new ScoreRing(hero_);
  front->addWidget(ring_, 0, Qt::AlignVCenter);
  // Centred beside the taller ring at its own height, 8 points between its rows.
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  text->addStretch(1);
  auto* conditionRow = new QHBoxLayout;
  conditionRow->setSpacing(8);
  condition_ = ui::label(QString(), ui::font(20, QFont::Bold), Qt::white, hero_);
  condition_->setObjectName("conditionText");
  conditionRow->addWidget(condition_);
  parameters_ = new ui::PillButton(ui::localized("Parameters"), hero_);
  parameters_->setObjectName("parametersButton");
  setSymbol(parameters_, QStringLiteral("info.circle"), 11);
  parameters_->setTextFont(ui::font(11, QFont::Medium));
  parameters_->setPadding(8, 3);
  parameters_->setSpacing(4);
  parameters_->setCornerRadius(6);
  conditionRow->addWidget(parameters_, 0, Qt::AlignVCenter);
  conditionRow->addStretch(1);
  text->addLayout(conditionRow);
  text->addSpacing(8);
  description_ = ui::label(QString(), ui::font(13), ui::secondaryTextColor(), hero_);
  description_->setObjectName("reclaimDescription");
  description_->setWordWrap(true);
  text->addWidget(description_);
  text->addSpacing(8);
  auto* cleanRow = new QHBoxLayout;
  // These 4 points add to the 8 above, giving 12 between the description and the buttons.
  cleanRow->setContentsMargins(0, 4, 0, 0);
  cleanRow->setSpacing(12);
  smartClean_ = new ui::PillButton(QString(), hero_);
  smartClean_->setObjectName("smartCleanButton");
  smartClean_->setTextFont(ui::font(14, QFont::Bold));
  smartClean_->setPadding(22, 12);
  smartClean_->setSpacing(8);
  smartClean_->setCornerRadius(10);
  cleanRow->addWidget(smartClean_, 0, Qt::AlignVCenter);
  saved_ = new ui::SymbolTextLabel(QStringLiteral("checkmark.circle.fill"), QString(), ui::font(12, QFont::DemiBold),
                                   ui::system_color::green(), hero_);
  saved_->setObjectName("savedBadge");
  saved_->setSpacing(6);
  cleanRow->addWidget(saved_, 0, Qt::AlignVCenter);
  cleanRow->addStretch(1);
  text->addLayout(cleanRow);
  text->addStretch(1);
  front->addLayout(text, 1);
  column->addWidget(hero_);

  // Parameters panel, with the gap above it, sliding in from the top
  parametersPanel_ = new ParametersPanel(smartEngine_, themeManager_);
  parametersReveal_ =
      new care::RevealContainer(parametersPanel_, care::RevealContainer::Motion::slideFromTop, true, 24, 200, content);
  parametersReveal_->setObjectName("parametersReveal");
  column->addWidget(parametersReveal_);
  // This gap stays whether the panel is open or closed; the one above the panel belongs to the
  // container and goes with it.
  column->addSpacing(24);

  breakdown_ = new BreakdownSection(smartEngine_, themeManager_, content);
  column->addWidget(breakdown_);
  // Takes up spare height, so the cards stay at the top of a tall window.
  column->addStretch(1);
  // The scroll area takes ownership of the content, which was created without a parent.
  scroll_->setWidget(content);

  connect(scanAgain_, &QAbstractButton::clicked, this, [this] { smartEngine_->runSmartScan(); });
  connect(parameters_, &QAbstractButton::clicked, this, &SmartCleanDashboardView::toggleParameters);
  connect(smartClean_, &QAbstractButton::clicked, this, &SmartCleanDashboardView::presentManifest);

  // The braced list compiles because these signals share one signature; a signal with other
  // parameters needs its own connect(). One engine step may emit several of them, so refresh()
  // must bear being called repeatedly.
  for (auto signal : {&SmartCleanEngine::summaryChanged, &SmartCleanEngine::healthScoreChanged,
                      &SmartCleanEngine::clutterScoreChanged, &SmartCleanEngine::diskScoreChanged,
                      &SmartCleanEngine::memoryScoreChanged, &SmartCleanEngine::isScanningChanged,
                      &SmartCleanEngine::isCleaningChanged, &SmartCleanEngine::cleanedBytesLastRunChanged,
                      &SmartCleanEngine::removedForGoodLastRunChanged, &SmartCleanEngine::hasCompletedCleanChanged})
    connect(smartEngine_, signal, this, &SmartCleanDashboardView::refresh);
  ui::onThemeChange(themeManager_, this, [this] { refresh(); });
  // First fill. refresh() uses the widgets without null checks, so this has to stay after all of
  // them are created.
  refresh();
}

DryRunManifestSheetView* SmartCleanDashboardView::manifestSheet() const { return sheet_.data(); }

// Coming back to the page while the first scan still runs does not start a second one, and once it
// is done new scans come from Scan Again.
void SmartCleanDashboardView::appeared() {
  if (!smartEngine_->hasScannedInitial() && !smartEngine_->isScanning()) smartEngine_->runSmartScan();
}

// Works from the engine's current state alone, so the order in which signals arrive does not
// matter. It leaves the open or closed state of the parameters panel untouched.
void SmartCleanDashboardView::refresh() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const SmartCleanSummary& summary = smartEngine_->summary();
  const int64_t total = summary.totalReclaimableBytes();
  const QString totalText = summary.formattedTotal();
  const int score = smartEngine_->healthScore();
  const bool scanning = smartEngine_->isScanning();
  const bool cleaning = smartEngine_->isCleaning();
  const QColor white(Qt::white);

  setSymbol(scanAgain_, scanning ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("sparkles"), 12);
  scanAgain_->setColors(white, ui::withAlpha(white, 0.06), theme.border);
  scanAgain_->setEnabled(!scanning && !cleaning);

  ring_->setScore(score, theme);
  condition_->setText(care::conditionText(score, total));
  parameters_->setColors(theme.secondaryAccent, ui::withAlpha(white, 0.05), Qt::transparent);
  // After a clean, until the next scan finds something, the sentence also tells of junk that the
  // Trash did not take and that went for good.
  const QString removedForGood = JunkScanner::removedForGoodText(smartEngine_->removedForGoodLastRun());
  // A clean that leaves something behind has a total above 0 but is still the clean's own result,
  // so the sentence stays. When a later scan then finds junk, both tests fail and it goes.
  const bool tellsOfClean = smartEngine_->hasCompletedClean() && (total == 0 || smartEngine_->summaryIsCleanResult());
  description_->setText(care::reclaimDescription(total, totalText) +
                        (tellsOfClean && !removedForGood.isEmpty() ? QLatin1Char(' ') + removedForGood : QString()));

  const care::SymbolText label = care::cleanLabel(cleaning, total, totalText);
  setSymbol(smartClean_, label.symbol, 14);
  smartClean_->setText(ui::literalText(label.text));
  if (total > 0)
    smartClean_->setColors(white, theme.accent, Qt::transparent);
  else
    smartClean_->setColors(ui::secondaryTextColor(), ui::withAlpha(white, 0.1), Qt::transparent);
  // Colour, enabled state and glow all hang on total > 0, so at 0 the button is grey, disabled and
  // without glow. During a clean it keeps the accent but cannot be clicked.
  smartClean_->setEnabled(total > 0 && !cleaning);
  hero_->setGlow(smartClean_, total > 0 ? ui::withAlpha(theme.accent, 0.4) : QColor(Qt::transparent));

  saved_->setVisible(
      care::showsSavedBadge(smartEngine_->hasCompletedClean(), smartEngine_->cleanedBytesLastRun(), total));
  saved_->setText(care::savedBadgeText(smartEngine_->cleanedBytesLastRun()));

  parametersPanel_->refresh();
  breakdown_->refresh();
  // The card reads the theme while painting, so a theme change reaches it through a repaint. Qt
  // merges repeated update() calls into one paint.
  hero_->update();
  update();
}

// The flag here decides, and the container is told to match it.
void SmartCleanDashboardView::toggleParameters() {
  showParametersInfo_ = !showParametersInfo_;
  parametersReveal_->setRevealed(showParametersInfo_);
}

void SmartCleanDashboardView::presentManifest() {
  // The pointer stays set as long as the sheet exists, so a second click cannot open another.
  if (sheet_) return;
  showingDryRunManifest_ = true;
  sheet_ = new DryRunManifestSheetView(smartEngine_, themeManager_, this);
  // The closed sheet is deleted later by the event loop; sheet_ then turns null and the next click
  // builds a new one.
  sheet_->setAttribute(Qt::WA_DeleteOnClose);
  connect(sheet_, &QDialog::finished, this, [this] { showingDryRunManifest_ = false; });
  // open() returns at once, so the end of the sheet is learnt from the finished signal and not
  // from a return value.
  sheet_->open();
}
