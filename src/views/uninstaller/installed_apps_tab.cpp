/*
 * Lays out the installed apps tab and keeps it in step with the scanner and the page's shared
 * state. Search text goes from the field into the state and returns as a signal that filters the
 * list again; a selection made in the list returns the same way and changes the detail pane. Each
 * side is a stack of pages chosen by index, so the order in which pages are added is fixed by the
 * code that switches them. The rows must be refreshed before the list page is chosen, because the
 * choice depends on their number.
 */
#include "views/uninstaller/installed_apps_tab.h"

#include "engines/app_scanner.h"
#include "views/uninstaller/app_detail_pane.h"
#include "views/uninstaller/app_row.h"
#include "views/uninstaller/uninstaller_rules.h"
#include "views/uninstaller/uninstaller_state.h"
#include "widgets/colors.h"
#include "widgets/fields.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/progress.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A centred column of a symbol and texts that fills its space.
QWidget* centredState(QWidget* parent, int spacing, const std::function<void(QVBoxLayout*, QWidget*)>& fill) {
  // The equal stretches above and below keep the content in the middle. fill runs before this
  // returns, so members it assigns can be used right afterwards; it should parent its widgets to
  // the holder.
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setSpacing(spacing);
  column->addStretch(1);
  fill(column, holder);
  column->addStretch(1);
  return holder;
}

}  // namespace

// Builds both columns, then connects the signals, then refreshes once by hand, since whatever the
// scanner and state already hold was announced before this tab was listening.
InstalledAppsTab::InstalledAppsTab(AppScanner* appScanner, ThemeManager* themeManager, UninstallerState* state,
                                   std::function<void()> onUninstallRequested, QWidget* parent)
    : QWidget(parent),
      appScanner_(appScanner),
      themeManager_(themeManager),
      state_(state),
      onUninstallRequested_(std::move(onUninstallRequested)) {
  setObjectName("installedAppsTab");
  const QColor secondary = ui::secondaryTextColor();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  split_ = new ui::ThemedSplitter(themeManager_, Qt::Horizontal, this);
  split_->setObjectName("appsSplit");
  outer->addWidget(split_);

  // List column.
  auto* listColumn = new QWidget(split_);
  listColumn->setObjectName("listColumn");
  listColumn->setMinimumWidth(320);
  listColumn->setMaximumWidth(460);
  auto* column = new QVBoxLayout(listColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  search_ = new ui::SearchField(QStringLiteral("Search installed apps..."), listColumn);
  search_->setObjectName("appSearch");
  // Set before the signal is connected, so taking over the existing text does not write it back to
  // the state.
  search_->setText(state_->searchText());
  // The field does not filter by itself; the list follows the state's searchTextChanged.
  connect(search_, &ui::SearchField::textChanged, state_, &UninstallerState::setSearchText);
  auto* searchRow = new QVBoxLayout;
  searchRow->setContentsMargins(12, 12, 12, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  listStack_ = new QStackedWidget(listColumn);
  // Page 0 is progress, page 1 the empty state and page 2 the list; refreshContent() and
  // listState() rely on this order. The filler also sets progressText_, which refreshContent()
  // uses without a check.
  listStack_->addWidget(centredState(listStack_, 8, [this, secondary](QVBoxLayout* c, QWidget* holder) {
    auto* spinner = new ui::Spinner(holder);
    c->addWidget(spinner, 0, Qt::AlignHCenter);
    progressText_ = ui::label(QString(), ui::font(12), secondary, holder);
    progressText_->setObjectName("progressText");
    progressText_->setAlignment(Qt::AlignCenter);
    c->addWidget(progressText_, 0, Qt::AlignHCenter);
  }));
  listStack_->addWidget(centredState(listStack_, 8, [secondary](QVBoxLayout* c, QWidget* holder) {
    c->addWidget(ui::symbolLabel(QStringLiteral("questionmark.app"), 36, ui::withAlpha(secondary, 0.4), holder), 0,
                 Qt::AlignHCenter);
    auto* text = ui::label(QStringLiteral("No applications found"), ui::font(13), secondary, holder);
    text->setObjectName("emptyText");
    c->addWidget(text, 0, Qt::AlignHCenter);
  }));
  list_ = new AppList(themeManager_, state_, listStack_);
  listStack_->addWidget(list_);
  column->addWidget(listStack_, 1);
  split_->addWidget(listColumn);

  // Detail side.
  detailStack_ = new QStackedWidget(split_);
  detailStack_->setObjectName("detailSide");
  // Page 0 is the placeholder and page 1 the holder, as refreshDetail() expects.
  detailStack_->addWidget(centredState(detailStack_, 12, [secondary](QVBoxLayout* c, QWidget* holder) {
    c->addWidget(ui::symbolLabel(QStringLiteral("cursorarrow.click.2"), 40, ui::withAlpha(secondary, 0.4), holder), 0,
                 Qt::AlignHCenter);
    auto* title = ui::label(QStringLiteral("Select an Application"), ui::font(16, QFont::DemiBold), Qt::white, holder);
    title->setObjectName("placeholderTitle");
    c->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = ui::label(
        QStringLiteral("View its bundle size, associated caches, container sandboxes, and preference residues."),
        ui::font(12), secondary, holder);
    text->setObjectName("placeholderText");
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    auto* padded = new QHBoxLayout;
    padded->setContentsMargins(32, 0, 32, 0);
    padded->addWidget(text);
    c->addLayout(padded);
  }));
  // The holder stays for the life of the tab while panes are created and deleted inside it, so the
  // stack's indexes never shift.
  detailHolder_ = new QWidget(detailStack_);
  auto* holderLayout = new QVBoxLayout(detailHolder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  detailStack_->addWidget(detailHolder_);
  // As wide at least as a pane needs, also while the placeholder shows, so the divider keeps its
  // place when an application is selected. A pane's minimum does not depend on the application.
  detailHolder_->setMinimumWidth(
      AppDetailPane(AppInfo::make({}, {}, {}, {}, 0), themeManager_, nullptr).minimumSizeHint().width());
  split_->addWidget(detailStack_);
  // Factors 0 and 1 give extra width to the detail side when the window grows, while the list
  // column stays between its limits of 320 and 460.
  split_->setStretchFactor(0, 0);
  split_->setStretchFactor(1, 1);
  split_->setSizes({380, 10000});

  connect(appScanner_, &AppScanner::installedAppsChanged, this, [this] {
    // The rows come first: refreshContent() counts them to choose between the list and the empty
    // page.
    refreshList();
    refreshContent();
  });
  connect(appScanner_, &AppScanner::isScanningChanged, this, &InstalledAppsTab::refreshContent);
  connect(appScanner_, &AppScanner::statusMessageChanged, this, &InstalledAppsTab::refreshContent);
  connect(state_, &UninstallerState::searchTextChanged, this, [this] {
    // While the user types, the state already equals the field, and setting the text again could
    // move the cursor. Only a change made elsewhere gets through, which also ends the loop between
    // the two signals.
    if (search_->text() != state_->searchText()) search_->setText(state_->searchText());
    refreshList();
    refreshContent();
  });
  connect(state_, &UninstallerState::selectedAppChanged, this, &InstalledAppsTab::refreshDetail);
  ui::onThemeChange(themeManager_, this, [this] { applyTheme(); });
  applyTheme();
  refreshList();
  refreshContent();
  refreshDetail();
}

// Defined here because QPointer has to cast from QObject to the pane's type, which the header only
// declares.
AppDetailPane* InstalledAppsTab::detailPane() const { return pane_; }

InstalledAppsTab::ListState InstalledAppsTab::listState() const {
  // Read from the page actually shown instead of being tracked separately, so the two cannot
  // disagree.
  switch (listStack_->currentIndex()) {
    case 0: return ListState::progress;
    case 1: return ListState::empty;
    default: return ListState::list;
  }
}

void InstalledAppsTab::refreshList() {
  list_->rowModel()->setApps(uninstaller::filteredApps(appScanner_->installedApps(), state_->searchText()));
  // setApps() sends no signal when the ids are unchanged, yet the new records may have other sizes
  // or icons, so the repaint is requested here.
  list_->viewport()->update();
}

// A running scan wins over existing rows, so a rescan hides the list until it ends. Otherwise zero
// rows show the empty page, whether nothing is installed or the search matches nothing.
void InstalledAppsTab::refreshContent() {
  progressText_->setText(appScanner_->statusMessage());
  if (appScanner_->isScanning())
    listStack_->setCurrentIndex(0);
  else if (list_->rowModel()->rowCount() == 0)
    listStack_->setCurrentIndex(1);
  else
    listStack_->setCurrentIndex(2);
}

void InstalledAppsTab::refreshDetail() {
  const AppInfoPtr& selected = state_->selectedApp();
  // Compared by pointer, not by id: selecting a new record of the same application builds a new
  // pane, while a repeated signal for the same record keeps the present one.
  if (pane_ && (!selected || pane_->app() != selected)) {
    // Later: the request to change may come from within one of the pane's own buttons.
    pane_->hide();
    // Until it is deleted, the old pane stays in the layout, but a hidden widget takes no space
    // there, so the new pane can be added at once.
    pane_->deleteLater();
    // Cleared by hand because the QPointer would become null only at the later deletion, and the
    // next check would then build no new pane.
    pane_ = nullptr;
  }
  if (selected && !pane_) {
    pane_ = new AppDetailPane(selected, themeManager_, onUninstallRequested_, detailHolder_);
    detailHolder_->layout()->addWidget(pane_);
    // The minimum only grows: with 400 set, a pane needing 380 leaves it at 400 and one needing
    // 420 raises it. Shrinking it could let the divider move between selections.
    detailHolder_->setMinimumWidth(std::max(detailHolder_->minimumWidth(), pane_->minimumSizeHint().width()));
  }
  detailStack_->setCurrentIndex(selected ? 1 : 0);
  list_->viewport()->update();
}

void InstalledAppsTab::applyTheme() {
  search_->setColors(ui::withAlpha(QColor(Qt::white), 0.04), ui::currentColors(themeManager_).border);
  // Rows look up the theme's colours each time they are painted, so a repaint is all the list
  // needs.
  list_->viewport()->update();
}
