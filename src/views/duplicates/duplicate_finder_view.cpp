/*
 * Shows a duplicate scan as one of three stacked pages, chosen from the scanner's state, and lets
 * the user mark copies and move them to the Trash. The scanner holds the groups and the selection;
 * this page edits them through modifyDuplicateGroups() and redraws when the scanner signals a
 * change. Clicks on rows come back from the list through a callback to toggleFile(), and the bulk
 * buttons go through autoSelect(). Trashing runs through a queued call, a confirmation and a
 * completion callback, and since the page may be gone after any of these dialogs, that path checks
 * a guarded pointer before it touches the page again.
 */
#include "views/duplicates/duplicate_finder_view.h"

#include "engines/duplicate_scanner.h"
#include "views/duplicates/duplicate_group_section.h"
#include "views/duplicates/duplicate_selection.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/paint.h"
#include "widgets/progress.h"
#include "widgets/rule_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Gives Keep Newest and Keep Oldest one shared look; the caller adds the object name and the click
// handler.
ui::PillButton* bulkButton(const QString& text, QWidget* parent) {
  auto* button = new ui::PillButton(text, parent);
  button->setTextFont(ui::font(11, QFont::Medium));
  button->setPadding(8, 4);
  button->setCornerRadius(6);
  button->setColors(Qt::white, ui::withAlpha(QColor(Qt::white), 0.06), Qt::transparent, 0);
  return button;
}

}  // namespace

DuplicateFinderView::DuplicateFinderView(DuplicateScanner* duplicateScanner, ThemeManager* themeManager, QWidget* parent)
    : ui::Page(parent), scanner_(duplicateScanner), themeManager_(themeManager) {
  setObjectName("duplicateFinderView");
  const QColor secondary = ui::secondaryTextColor();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header bar.
  header_ = new ui::RuleBar(themeManager_, this);
  header_->setObjectName("duplicatesHeader");
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 16, 16, 16);
  auto* titles = new ui::PageTitles(
      QStringLiteral("Duplicate File Hunter"),
      QStringLiteral("Detect byte-for-byte identical redundant files across your computer"), 20, header_);
  // The "NEW" badge: black heavy text on the theme's second accent.
  badge_ = new ui::Badge(QStringLiteral("NEW"), ui::font(9, QFont::ExtraBold), header_);
  badge_->setInsets(5, 2);
  titles->addBesideTitle(badge_);
  headerRow->addWidget(titles);
  headerRow->addStretch(1);
  scanButton_ = new ui::PillButton(QStringLiteral("Scan Duplicates"), header_);
  scanButton_->setObjectName("scanButton");
  scanButton_->setTextFont(ui::font(12, QFont::DemiBold));
  scanButton_->setPadding(12, 7);
  scanButton_->setSpacing(6);
  scanButton_->setCornerRadius(8);
  connect(scanButton_, &QAbstractButton::clicked, this, [this] { scanner_->scan(); });
  headerRow->addWidget(scanButton_);
  column->addWidget(header_);

  // The pages get their indexes from the order in which they are added: 0 scanning, 1 empty, 2
  // results. content() and refreshContent() use these numbers, so a page added in between means
  // changing both.
  content_ = new QStackedWidget(this);
  // Scanning.
  auto* scanning = new QWidget(content_);
  auto* scanningColumn = new QVBoxLayout(scanning);
  scanningColumn->setSpacing(12);
  scanningColumn->addStretch(1);
  scanningColumn->addWidget(new ui::Spinner(scanning), 0, Qt::AlignHCenter);
  status_ = ui::label(QString(), ui::font(13), secondary, scanning);
  status_->setObjectName("statusText");
  status_->setAlignment(Qt::AlignCenter);
  scanningColumn->addWidget(status_, 0, Qt::AlignHCenter);
  scanningColumn->addStretch(1);
  content_->addWidget(scanning);
  // Empty.
  auto* empty = new QWidget(content_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(14);
  emptyColumn->addStretch(1);
  emptySymbol_ = new QLabel(empty);
  emptyColumn->addWidget(emptySymbol_, 0, Qt::AlignHCenter);
  auto* emptyTitle = ui::label(QStringLiteral("No Duplicates Found"), ui::font(16, QFont::Bold), Qt::white, empty);
  emptyTitle->setObjectName("emptyTitle");
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* explanation = ui::label(
      QStringLiteral("Click 'Scan Duplicates' above to locate redundant files in your Downloads, Documents, Pictures, "
                     "and Videos folders."),
      ui::font(13), secondary, empty);
  explanation->setObjectName("emptyText");
  explanation->setWordWrap(true);
  explanation->setAlignment(Qt::AlignHCenter);
  // The explanation gets a row of its own for the 40-point side margins. Adding it with a centre
  // alignment, like its neighbours, would hold the wrapped text to its preferred width instead of
  // letting it use the row.
  auto* padded = new QHBoxLayout;
  padded->setContentsMargins(40, 0, 40, 0);
  padded->addWidget(explanation);
  emptyColumn->addLayout(padded);
  emptyScanButton_ = new ui::TextButton(QStringLiteral("Scan For Duplicate Files"), /*prominent=*/true, empty);
  emptyScanButton_->setObjectName("emptyScanButton");
  // Needs no disabled state of its own: this button sits on the empty page, which is not shown
  // while a scan runs.
  connect(emptyScanButton_, &QAbstractButton::clicked, this, [this] { scanner_->scan(); });
  emptyColumn->addWidget(emptyScanButton_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  content_->addWidget(empty);
  // Results: the toolbar over the groups.
  auto* results = new QWidget(content_);
  auto* resultsColumn = new QVBoxLayout(results);
  resultsColumn->setContentsMargins(0, 0, 0, 0);
  resultsColumn->setSpacing(0);
  auto* toolbar = new ui::RuleBar(themeManager_, results, ui::withAlpha(QColor(Qt::white), 0.02));
  toolbar->setObjectName("selectionToolbar");
  auto* toolbarRow = new QHBoxLayout(toolbar);
  toolbarRow->setContentsMargins(16, 10, 16, 10);
  auto* figures = new QVBoxLayout;
  figures->setSpacing(2);
  sets_ = ui::label(QString(), ui::font(13, QFont::DemiBold), Qt::white, toolbar);
  sets_->setObjectName("setsText");
  figures->addWidget(sets_);
  // White is just a starting value; applyTheme() sets the theme's second accent before the
  // constructor ends.
  wasted_ = ui::label(QString(), ui::font(11), Qt::white, toolbar);
  wasted_->setObjectName("wastedText");
  figures->addWidget(wasted_);
  toolbarRow->addLayout(figures);
  toolbarRow->addStretch(1);
  keepNewest_ = bulkButton(QStringLiteral("Keep Newest"), toolbar);
  keepNewest_->setObjectName("keepNewestButton");
  connect(keepNewest_, &QAbstractButton::clicked, this, [this] { autoSelect(true); });
  toolbarRow->addWidget(keepNewest_);
  keepOldest_ = bulkButton(QStringLiteral("Keep Oldest"), toolbar);
  keepOldest_->setObjectName("keepOldestButton");
  connect(keepOldest_, &QAbstractButton::clicked, this, [this] { autoSelect(false); });
  toolbarRow->addWidget(keepOldest_);
  // Created without text because the caption carries an amount, which refreshToolbar() fills in.
  trashButton_ = new ui::PillButton(QString(), toolbar);
  trashButton_->setObjectName("trashButton");
  trashButton_->setSymbol(QStringLiteral("trash.fill"), 12);
  trashButton_->setTextFont(ui::font(12, QFont::Bold));
  trashButton_->setPadding(12, 6);
  trashButton_->setSpacing(6);
  trashButton_->setCornerRadius(6);
  // Qt drops a queued call whose receiver has been destroyed, so leaving the page right after the
  // click is harmless here.
  connect(trashButton_, &QAbstractButton::clicked, this, [this] {
    // Presented once the button has finished handling its click.
    QMetaObject::invokeMethod(this, &DuplicateFinderView::confirmTrash, Qt::QueuedConnection);
  });
  toolbarRow->addWidget(trashButton_);
  resultsColumn->addWidget(toolbar);
  // The callback hands over positions together with the file's id, so that toggleFile() can check
  // the click against the groups as they are by then.
  list_ = new DuplicateGroupList(scanner_, themeManager_,
                                 [this](int group, int file, bool select, const QUuid& id) {
                                   toggleFile(group, file, select, id);
                                 },
                                 results);
  resultsColumn->addWidget(list_, 1);
  content_->addWidget(results);
  column->addWidget(content_, 1);

  // The connections refresh what a signal can affect: changed groups touch the list, the toolbar
  // and the visible page, scan state and status text touch the page, and a pending trash run
  // touches the toolbar.
  connect(scanner_, &DuplicateScanner::duplicateGroupsChanged, this, &DuplicateFinderView::refreshGroups);
  connect(scanner_, &DuplicateScanner::isScanningChanged, this, [this] {
    if (scanner_->isScanning()) list_->scrollToTop();  // a new scan's list starts with its largest sets
    refreshContent();
  });
  connect(scanner_, &DuplicateScanner::statusMessageChanged, this, &DuplicateFinderView::refreshContent);
  connect(scanner_, &DuplicateScanner::isTrashPendingChanged, this, &DuplicateFinderView::refreshToolbar);
  ui::onThemeChange(themeManager_, this, [this] { applyTheme(); });
  // First fill of the labels and buttons that were created empty. The refresh methods use the
  // widgets without null checks, so this stays at the end.
  applyTheme();
  refreshContent();
}

// Read back from the visible page instead of a separate field, so the answer cannot differ from
// what is on screen.
DuplicateFinderView::Content DuplicateFinderView::content() const {
  switch (content_->currentIndex()) {
    case 0: return Content::scanning;
    case 1: return Content::empty;
    default: return Content::results;
  }
}

// The test is for groups and not for an earlier scan, so coming back after a scan that found
// nothing starts another one.
void DuplicateFinderView::appeared() {
  if (scanner_->duplicateGroups().empty() && !scanner_->isScanning()) scanner_->scan();
}

void DuplicateFinderView::autoSelect(bool keepNewest) {
  // With no groups there is nothing to select, and the scanner is spared a change without effect.
  if (scanner_->duplicateGroups().empty()) return;
  // One in-place change for every group: one notice, one repaint.
  scanner_->modifyDuplicateGroups(
      [keepNewest](std::vector<DuplicateGroup>& groups) { duplicate_selection::autoSelect(groups, keepNewest); });
}

// Sets one file's selection to the wanted value instead of flipping it, so a repeated click event
// cannot undo the first.
void DuplicateFinderView::toggleFile(int group, int file, bool select, const QUuid& fileId) {
  // Must come before the casts below: as a 64-bit size_t, -1 would become 18446744073709551615.
  if (group < 0 || file < 0) return;
  if (!duplicate_selection::toggleApplies(scanner_->duplicateGroups(), size_t(group), size_t(file), select, fileId))
    return;
  // The indexing here is unchecked and relies on toggleApplies() having accepted this position
  // just before. The change is made in the scanner's own data, and the page hears of it through
  // the scanner's signal.
  scanner_->modifyDuplicateGroups([group, file, select](std::vector<DuplicateGroup>& groups) {
    groups[size_t(group)].mutableFiles()[size_t(file)].setSelected(select);
  });
}

// Asks first, then starts the trash run and reports its outcome. The two flags show from outside
// which of the two alerts is open.
void DuplicateFinderView::confirmTrash() {
  // This runs a little after the click, so the button may have been disabled since. The flag stops
  // a second queued click from opening another confirmation over the first.
  if (showingTrashConfirm_ || !trashButton_->isEnabled()) return;
  showingTrashConfirm_ = true;
  // The alerts hang off the window, which outlives this page: the section may be left while one is
  // open or while the scanner works, and then nothing more reaches this page.
  QPointer<DuplicateFinderView> self(this);
  // Waits for the answer while events go on being handled. The page can be destroyed or the
  // scanner's state can change in that time, which is why both are tested afterwards.
  const bool confirmed =
      ui::confirmDestructive(window(), duplicate_selection::confirmationTitle(), duplicate_selection::confirmationMessage(),
                             QStringLiteral("Move to Trash"), QStringLiteral("trashConfirmation"));
  // Has to come before any member is used, since even resetting the flag would write to a
  // destroyed page.
  if (!self) return;
  showingTrashConfirm_ = false;
  // The answer may come after another trash run has begun, and then this one is not started.
  if (!confirmed || scanner_->isTrashPending()) return;
  // Captures the guarded pointer instead of this. If the page is gone when the run ends, the files
  // have been dealt with all the same and just the report is skipped.
  scanner_->trashSelected([self](int moved, int64_t movedBytes, int failed) {
    if (!self) return;
    self->trashResultMessage_ =
        duplicate_selection::trashResultText(moved, movedBytes, failed, self->scanner_->lastHiddenTrashCount());
    self->showingTrashResult_ = true;
    // A single failure decides the tone: 5 files moved and 1 failed is shown as a failure, with
    // the figures in the message.
    ui::showResult(self->window(), failed > 0 ? ui::Outcome::failure : ui::Outcome::success,
                   QStringLiteral("Duplicate File Hunter"), self->trashResultMessage_, QStringLiteral("OK"),
                   QStringLiteral("trashResult"));
    // The result alert is another wait in which the page can go away, so the pointer is tested
    // once more.
    if (self) self->showingTrashResult_ = false;
  });
}

// The row model is synced first, so the list already matches the scanner's groups when
// refreshContent() brings the results page forward.
void DuplicateFinderView::refreshGroups() {
  list_->rowModel()->sync();
  refreshToolbar();
  refreshContent();
}

void DuplicateFinderView::refreshToolbar() {
  const std::vector<DuplicateGroup>& groups = scanner_->duplicateGroups();
  const int64_t wasted = duplicate_selection::totalWastedBytes(groups);
  sets_->setText(duplicate_selection::setsText(groups.size()));
  wasted_->setText(duplicate_selection::wastedSpaceText(wasted));
  trashButton_->setText(ui::literalText(duplicate_selection::trashButtonText(wasted)));
  // A trash run in progress disables the button whatever the amount; isTrashPendingChanged leads
  // back here and enables it again if there are still bytes to free.
  const bool enabled = wasted > 0 && !scanner_->isTrashPending();
  trashButton_->setEnabled(enabled);
  const QColor red = ui::system_color::red();
  trashButton_->setColors(Qt::white, ui::withAlpha(red, 0.85), Qt::transparent, 0);  // the kit dims it while disabled
}

// Also sets the Scan button's symbol, state and colour, since these change with the same scanner
// state and the theme.
void DuplicateFinderView::refreshContent() {
  const bool scanning = scanner_->isScanning();
  status_->setText(scanner_->statusMessage());
  scanButton_->setSymbol(scanning ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise"), 12);
  scanButton_->setEnabled(!scanning);
  const QColor accent = ui::currentColors(themeManager_).accent;
  scanButton_->setColors(Qt::white, accent, Qt::transparent, 0);
  // Scanning is tested first, so a rescan shows the progress page even while the scanner holds
  // groups, say 12 from the last run. They become visible again only if some remain when the scan
  // ends.
  if (scanning)
    content_->setCurrentIndex(0);
  else if (scanner_->duplicateGroups().empty())
    content_->setCurrentIndex(1);
  else
    content_->setCurrentIndex(2);
}

// Most colours here are handed to the widgets as values, so a theme change has to set them again.
void DuplicateFinderView::applyTheme() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  // The colour and the pixel ratio are rendered into the pixmap, so it has to be drawn anew for
  // another theme.
  emptySymbol_->setPixmap(ui::symbolPixmap(QStringLiteral("doc.on.doc.fill"), 44, colors.secondaryAccent, devicePixelRatioF()));
  emptyScanButton_->setTint(colors.accent);
  ui::setLabelColor(wasted_, colors.secondaryAccent);
  refreshToolbar();
  refreshContent();
  badge_->setColors(Qt::black, colors.secondaryAccent);
  // A scroll area draws its contents in the viewport, and update() on the list itself would not
  // repaint the rows.
  list_->viewport()->update();
}
