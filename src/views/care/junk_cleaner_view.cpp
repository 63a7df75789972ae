/*
 * Lays out a fixed header above a stack of three pages and keeps both in step with a JunkScanner.
 * The scan buttons call the scanner, its change signals run refresh(), and refresh() re-reads the
 * scanner, sets texts, colours and enabled states, and picks the page to show. On the way it calls
 * syncCards(), which matches the cards to the scanner's groups by id. A clean goes through
 * confirmClean(), which raises cleaningHere_ so that refresh() can tell this page's clean from
 * another's.
 */
#include "views/care/junk_cleaner_view.h"

#include "engines/junk_scanner.h"
#include "platform/formatters.h"
#include "theme/theme_manager.h"
#include "views/care/care_rules.h"
#include "views/care/care_widgets.h"
#include "views/care/junk_group_card.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/panels.h"
#include "widgets/progress.h"
#include "widgets/retire.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace care {

// The page's header bar: the card colour with a 1-point border line along its bottom edge.
class HeaderBar : public QWidget {
 public:
  HeaderBar(ThemeManager* themeManager, QWidget* parent) : QWidget(parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colours are read at each paint and none is stored, so update() is enough after a theme
    // change.
    const ui::ThemeColors theme = ui::currentColors(themeManager_);
    painter.fillRect(rect(), theme.cardBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.border);
  }

 private:
  ThemeManager* themeManager_;
};

}  // namespace care

namespace {

// A null parent leaves the page without an owner until the caller hands it over, as the
// constructor does with the scrolled list through setWidget().
QWidget* transparentPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setAutoFillBackground(false);
  return page;
}

}  // namespace

JunkCleanerView::JunkCleanerView(JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent)
    : ui::Page(parent), junkScanner_(junkScanner), themeManager_(themeManager) {
  setObjectName("junkCleanerPage");
  const QColor secondary = ui::secondaryTextColor();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header bar
  header_ = new care::HeaderBar(themeManager_, this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 16, 16, 16);
  headerRow->setSpacing(8);
  headerRow->addWidget(
      new ui::PageTitles(
          ui::localized("Developer & System Junk Cleaner"),
          ui::localized("Reclaim disk space from Xcode DerivedData, node_modules bloat, user caches, and app logs"), 20,
          header_),
      1);
  scan_ = new ui::SpinningSymbolButton(ui::localized("Scan Junk"), header_);
  scan_->setObjectName("scanJunkButton");
  scan_->setTextFont(ui::font(12, QFont::DemiBold));
  scan_->setPadding(12, 7);
  scan_->setSpacing(6);
  scan_->setCornerRadius(8);
  headerRow->addWidget(scan_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  stack_ = new QStackedWidget(this);
  column->addWidget(stack_, 1);

  // Scanning state
  QWidget* scanning = transparentPage(stack_);
  auto* scanningColumn = new QVBoxLayout(scanning);
  scanningColumn->setSpacing(12);
  scanningColumn->addStretch(1);
  auto* spinner = new ui::Spinner(scanning);
  spinner->setObjectName("junkScanSpinner");
  scanningColumn->addWidget(spinner, 0, Qt::AlignHCenter);
  status_ = ui::label(QString(), ui::font(13), secondary, scanning);
  status_->setObjectName("junkStatus");
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  scanningColumn->addWidget(status_);
  scanningColumn->addStretch(1);
  // The order of the three addWidget() calls fixes the stack's indexes: 0 scanning, 1 list, 2
  // empty. content() and refresh() use these numbers, so a new order needs both changed.
  stack_->addWidget(scanning);

  // Group list
  scroll_ = new QScrollArea(stack_);
  scroll_->setObjectName("junkGroupScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  ui::setSlimScrollBar(scroll_->verticalScrollBar());
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  QWidget* list = transparentPage(nullptr);
  cardColumn_ = new QVBoxLayout(list);
  cardColumn_->setContentsMargins(16, 16, 16, 16);
  cardColumn_->setSpacing(16);
  summary_ = new ui::Panel(list);
  summary_->setObjectName("junkSummaryBar");
  summary_->setCornerRadius(12);
  auto* summaryRow = new QHBoxLayout(summary_);
  summaryRow->setContentsMargins(16, 16, 16, 16);
  summaryRow->setSpacing(8);
  auto* totals = new QVBoxLayout;
  totals->setSpacing(4);
  totals->addWidget(ui::label(ui::localized("Reclaimable Storage"), ui::font(12, QFont::Medium), secondary, summary_));
  selected_ = ui::label(QString(), ui::font(28, QFont::ExtraBold), secondary, summary_);
  selected_->setObjectName("junkSelectedTotal");
  totals->addWidget(selected_);
  found_ = ui::label(QString(), ui::font(11), secondary, summary_);
  found_->setObjectName("junkTotalFound");
  totals->addWidget(found_);
  summaryRow->addLayout(totals);
  summaryRow->addStretch(1);
  clean_ = new ui::PillButton(QString(), summary_);
  clean_->setObjectName("cleanSelectedJunkButton");
  clean_->setSymbol(QStringLiteral("trash.fill"), 14);
  clean_->setTextFont(ui::font(14, QFont::Bold));
  clean_->setPadding(20, 12);
  clean_->setSpacing(8);
  clean_->setCornerRadius(10);
  summaryRow->addWidget(clean_, 0, Qt::AlignVCenter);
  cardColumn_->addWidget(summary_);
  // The summary bar stays at index 0 and this stretch stays last. syncCards() inserts the cards
  // between them, and the stretch takes spare height, so a few cards sit at the top instead of
  // spreading out.
  cardColumn_->addStretch(1);
  scroll_->setWidget(list);
  stack_->addWidget(scroll_);

  // Empty state
  QWidget* empty = transparentPage(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(14);
  emptyColumn->addStretch(1);
  emptyIcon_ = new QLabel(empty);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  auto* ready = ui::label(ui::localized("Ready to Scan"), ui::font(16, QFont::Bold), Qt::white, empty);
  ready->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(ready);
  auto* hint = ui::label(ui::localized("Click 'Scan Junk' above to locate Xcode DerivedData, simulator caches, "
                                       "node_modules bloat, and system logs."),
                         ui::font(13), secondary, empty);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  hint->setContentsMargins(40, 0, 40, 0);
  emptyColumn->addWidget(hint);
  start_ = new ui::TextButton(ui::localized("Start Deep Scan"), true, empty);
  start_->setObjectName("startDeepScanButton");
  start_->setPointSize(14);
  emptyColumn->addWidget(start_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  stack_->addWidget(empty);

  connect(scan_, &QAbstractButton::clicked, this, [this] { junkScanner_->scan(); });
  connect(start_, &QAbstractButton::clicked, this, [this] { junkScanner_->scan(); });
  connect(clean_, &QAbstractButton::clicked, this, &JunkCleanerView::confirmClean);
  // One handler serves all four signals because refresh() derives everything from the scanner's
  // current state and needs no argument. The list compiles only while the four signals share one
  // signature.
  for (auto signal : {&JunkScanner::junkGroupsChanged, &JunkScanner::isScanningChanged,
                      &JunkScanner::statusMessageChanged, &JunkScanner::isCleaningChanged})
    connect(junkScanner_, signal, this, &JunkCleanerView::refresh);
  ui::onThemeChange(themeManager_, this, [this] {
    header_->update();
    for (JunkGroupCard* card : cards_) card->refresh();
    refresh();
  });
  // Fills the labels made with empty texts and selects the first page. It has to come last because
  // it uses widgets from the header and from all three pages.
  refresh();
}

// Reads the answer from the stack, not from the scanner, so it names the page on show since the
// last refresh().
JunkCleanerView::Content JunkCleanerView::content() const {
  switch (stack_->currentIndex()) {
    case 0:
      return Content::scanning;
    case 1:
      return Content::list;
    default:
      return Content::empty;
  }
}

// Groups from an earlier scan are kept. A scan that found nothing leaves the list empty, so the
// next appearance scans again.
void JunkCleanerView::appeared() {
  if (junkScanner_->junkGroups().empty() && !junkScanner_->isScanning()) junkScanner_->scan();
}

// Keeps the cards when the scanner holds the same group ids in the same order, so their fold state
// survives a change of selection; any difference in count, id or order rebuilds them all. Cards A,
// B against groups A, B are refreshed in place, while groups A, B, C give sizes 3 and 2 and so
// three new cards.
void JunkCleanerView::syncCards() {
  const std::vector<JunkGroup>& groups = junkScanner_->junkGroups();
  bool same = groups.size() == cards_.size();
  // The size test comes first and same is checked before each step, so cards_[i] stays in range
  // and the loop stops at the first mismatch.
  for (size_t i = 0; same && i < groups.size(); ++i) same = cards_[i]->groupId() == groups[i].id;
  if (same) {
    for (JunkGroupCard* card : cards_) card->refresh();
    return;
  }
  // A new scan: new identities, so every card starts anew (unfolded).
  for (JunkGroupCard* card : cards_) {
    cardColumn_->removeWidget(card);
    ui::retireWidget(card, this);
  }
  cards_.clear();
  QWidget* list = scroll_->widget();
  for (size_t i = 0; i < groups.size(); ++i) {
    auto* card = new JunkGroupCard(groups[i].id, junkScanner_, themeManager_, list);
    // The + 1 skips the summary bar: group 0 goes to layout index 1 and group 2 to index 3, each
    // ahead of the closing stretch.
    cardColumn_->insertWidget(static_cast<int>(i) + 1, card);
    cards_.push_back(card);
  }
}

void JunkCleanerView::refresh() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const QColor white(Qt::white);
  const bool scanning = junkScanner_->isScanning();
  const std::vector<JunkGroup>& groups = junkScanner_->junkGroups();

  scan_->setSymbol(scanning ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise"), 12);
  scan_->setProperty("symbolName",
                     scanning ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise"));
  scan_->setColors(white, ui::withAlpha(white, 0.08), Qt::transparent);
  scan_->setSpinning(scanning);
  scan_->setEnabled(!scanning);

  status_->setText(junkScanner_->statusMessage());
  care::setLabelSymbol(emptyIcon_, QStringLiteral("sparkles"), 44, theme.accent);
  start_->setTint(theme.accent);

  syncCards();
  const int64_t selected = care::selectedTotal(groups);
  selected_->setText(platform::formatFileBytes(selected));
  ui::setLabelColor(selected_, theme.secondaryAccent);
  found_->setText(ui::localized("Selected out of ") + platform::formatFileBytes(care::totalFound(groups)) +
                  ui::localized(" total found"));
  summary_->setColors(theme.cardBackground, theme.border);
  // Any running clean blocks the button, whoever started it. With groups listed but nothing
  // ticked, selected is 0 and the button is disabled too.
  const bool canClean = selected > 0 && !junkScanner_->isCleaning();
  clean_->setEnabled(canClean);
  // The scanner's clean is held by the one other claimant, Smart Care.
  clean_->setText(ui::literalText(care::junkCleanLabel(selected, junkScanner_->isCleaning() && !cleaningHere_)));
  clean_->setColors(white, theme.accent, Qt::transparent);  // the kit dims it while disabled

  // A running scan wins over groups already found: with 3 groups the stack shows page 0 during a
  // rescan and page 1 after it, or page 2 if the scan ends with none.
  stack_->setCurrentIndex(scanning ? 0 : groups.empty() ? 2 : 1);
  update();
}

void JunkCleanerView::confirmClean() {
  // The enabled state stands for the canClean test of the last refresh(), so nothing is asked with
  // an empty selection or during a clean.
  if (!clean_->isEnabled()) return;
  showingCleanConfirm_ = true;
  const care::CleanConfirmation confirmation = care::junkCleanConfirmation(junkScanner_->junkGroups());
  const bool confirmed = ui::confirmDestructive(this, ui::localized("Clean Selected Items?"), confirmation.message,
                                                confirmation.button, QStringLiteral("junkCleanConfirm"));
  showingCleanConfirm_ = false;
  if (!confirmed) return;
  // Starts at 0, so no result is shown unless the clean writes a count here.
  int removedForGood = 0;
  // Raised before the call and lowered after it, so a refresh() that runs inside
  // cleanAllSelected() passes false for the waiting state and the button does not claim to wait
  // for Smart Care.
  cleaningHere_ = true;
  junkScanner_->cleanAllSelected(&removedForGood);
  cleaningHere_ = false;
  // Items that were to go to the Trash and went for good are reported; nothing else is.
  if (removedForGood > 0) {
    ui::showResult(this, ui::Outcome::failure, ui::localized("Clean Complete"),
                   JunkScanner::removedForGoodText(removedForGood), QStringLiteral("OK"),
                   QStringLiteral("junkCleanResult"));
  }
}
