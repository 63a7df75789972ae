/*
 * Builds the uninstaller page and carries a removal from request to result. The page owns the
 * UninstallerState that the installed apps tab reads and writes, while the scanner supplies the
 * data and does the scanning and uninstalling. Scanner signals and theme changes lead to
 * refreshHeader(), which reads everything again, so their order does not matter. An uninstall
 * request comes from the installed tab through a callback, is queued, and then passes through the
 * confirmation, the scanner and the result alert.
 */
#include "views/uninstaller/app_uninstaller_view.h"

#include "engines/app_scanner.h"
#include "views/uninstaller/installed_apps_tab.h"
#include "views/uninstaller/orphaned_residues_tab.h"
#include "views/uninstaller/uninstaller_rules.h"
#include "views/uninstaller/uninstaller_state.h"
#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/pickers.h"
#include "widgets/rule_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>


// The state is created before the body runs because the installed tab needs it while it is being
// built. As a child of the page it lives as long as the page does.
AppUninstallerView::AppUninstallerView(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent)
    : ui::Page(parent), appScanner_(appScanner), themeManager_(themeManager), state_(new UninstallerState(this)) {
  setObjectName("appUninstallerView");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new ui::RuleBar(themeManager_, this);
  header_->setObjectName("uninstallerHeader");
  // A plain QBoxLayout, since resizeEvent() turns its direction and a QHBoxLayout is meant to stay
  // horizontal.
  headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight, header_);
  headerRow_->setContentsMargins(16, 16, 16, 16);
  titles_ = new ui::PageTitles(
      QStringLiteral("App Uninstaller & Leftover Cleaner"),
      QStringLiteral("Completely remove apps and wipe hidden ~/Library caches, containers, and residues"), 20, header_);
  headerRow_->addWidget(titles_);
  headerRow_->addStretch(1);
  controls_ = new QWidget(header_);
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  // The zero counts are placeholders until applyTheme(), at the end of the constructor, runs
  // refreshHeader().
  picker_ = new ui::SegmentedPicker({{uninstaller::installedTabTitle(0), {}}, {uninstaller::orphanedTabTitle(0), {}}},
                                    controls_);
  picker_->setObjectName("tabPicker");
  picker_->setFixedWidth(320);
  // The handler uses tabs_, which is created further down, so the picker's index must not change
  // before then.
  connect(picker_, &ui::SegmentedPicker::currentIndexChanged, this, [this](int index) {
    selectedTab_ = index;
    tabs_->setCurrentIndex(selectedTab_ == 0 ? 0 : 1);
  });
  row->addWidget(picker_);
  scanButton_ = new ui::SpinningSymbolButton(QStringLiteral("Scan Apps"), controls_);
  scanButton_->setObjectName("scanButton");
  scanButton_->setTextFont(ui::font(12, QFont::DemiBold));
  scanButton_->setPadding(12, 7);
  scanButton_->setSpacing(6);
  scanButton_->setCornerRadius(8);
  connect(scanButton_, &QAbstractButton::clicked, appScanner_, &AppScanner::scanApps);
  row->addWidget(scanButton_);
  headerRow_->addWidget(controls_, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addWidget(header_);

  tabs_ = new QStackedWidget(this);
  // The tab only asks for the uninstall; this page confirms it and carries it out. Being queued on
  // this page, the call is dropped if the page is destroyed first.
  installed_ = new InstalledAppsTab(appScanner_, themeManager_, state_, [this] {
    // Presented once the pane's button has finished handling its click.
    QMetaObject::invokeMethod(this, &AppUninstallerView::confirmUninstall, Qt::QueuedConnection);
  }, tabs_);
  tabs_->addWidget(installed_);
  orphans_ = new OrphanedResiduesTab(appScanner_, themeManager_, tabs_);
  tabs_->addWidget(orphans_);
  column->addWidget(tabs_, 1);

  connect(appScanner_, &AppScanner::installedAppsChanged, this, &AppUninstallerView::refreshHeader);
  connect(appScanner_, &AppScanner::orphanedLeftoversChanged, this, &AppUninstallerView::refreshHeader);
  connect(appScanner_, &AppScanner::isScanningChanged, this, &AppUninstallerView::refreshHeader);
  ui::onThemeChange(themeManager_, this, [this] { applyTheme(); });
  // The first call also fills in the tab titles and the scan button, so it has to come after all
  // the header's widgets exist.
  applyTheme();
}

// An empty list is the only sign that a scan is needed, so after a scan that found nothing, the
// next appearance scans again.
void AppUninstallerView::appeared() {
  if (appScanner_->installedApps().empty() && !appScanner_->isScanning()) appScanner_->scanApps();
}

void AppUninstallerView::resizeEvent(QResizeEvent* event) {
  ui::Page::resizeEvent(event);
  // The width offered to the titles and controls is the page's without the header's margins: 900
  // leaves 900 - 16 - 16 = 868.
  const QMargins margins = headerRow_->contentsMargins();
  // Uses size hints rather than current sizes, so the answer does not depend on the present
  // direction and cannot flip back and forth. The layout's spacing can be -1 when the style
  // defines none, hence the floor of 0.
  const bool below =
      uninstaller::controlsBelowTitles(width() - margins.left() - margins.right(), titles_->sizeHint().width(),
                                       controls_->sizeHint().width(), std::max(0, headerRow_->spacing()));
  const QBoxLayout::Direction direction = below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  // Changing the direction invalidates the layout, so it is done only when the answer changes and
  // not at each step of a resize.
  if (headerRow_->direction() != direction) headerRow_->setDirection(direction);
}

void AppUninstallerView::refreshHeader() {
  // Button 0 is the installed tab and button 1 the orphaned one, in the order given to the picker
  // in the constructor.
  picker_->button(0)->setText(ui::literalText(uninstaller::installedTabTitle(appScanner_->installedApps().size())));
  picker_->button(1)->setText(ui::literalText(uninstaller::orphanedTabTitle(appScanner_->orphanedLeftovers().size())));
  // One reading of the flag sets symbol, spin and enabled state together; disabling the button
  // keeps a second scan from being started by a click while one runs.
  const bool scanning = appScanner_->isScanning();
  scanButton_->setSymbol(scanning ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise"), 12);
  scanButton_->setSpinning(scanning);
  scanButton_->setEnabled(!scanning);
  // The kit dims the button while it is disabled.
  scanButton_->setColors(Qt::white, ui::currentColors(themeManager_).accent, Qt::transparent, 0);
}

void AppUninstallerView::applyTheme() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  picker_->setAccent(colors.accent);
  // The scan button's colours are set in refreshHeader(), so a theme change has to go through it
  // too.
  refreshHeader();
  header_->update();
  update();
}

void AppUninstallerView::confirmUninstall() {
  // Events are still handled while the alert waits for its answer, so another request can arrive;
  // it is dropped.
  if (showingUninstallConfirm_) return;
  showingUninstallConfirm_ = true;
  // The alerts hang off the window, which outlives this page: the page may be replaced while one is
  // open, and then nothing more happens.
  QPointer<AppUninstallerView> self(this);
  const bool confirmed = ui::confirmDestructive(window(), uninstaller::confirmationTitle(state_->selectedApp().get()),
                                                uninstaller::confirmationMessage(),
                                                ui::literalText(QStringLiteral("Move App & Leftovers to Trash")),
                                                QStringLiteral("uninstallConfirmation"));
  if (!self) return;
  // Cleared whatever the answer was; if it stayed set after a cancel, later requests would return
  // at the top.
  showingUninstallConfirm_ = false;
  if (confirmed) uninstallSelected();
}

void AppUninstallerView::uninstallSelected() {
  // A copy of the pointer, not a reference: the selection is cleared below, and the record's name
  // is still needed after that.
  const AppInfoPtr app = state_->selectedApp();
  if (!app) return;
  const AppScanner::UninstallResult result = appScanner_->uninstall(app, /*deleteAssociated=*/true);
  // Clearing the selection makes the installed tab replace the pane with its placeholder before
  // the alert opens. After a failure the selection stays, so the user can try again from the same
  // pane.
  if (result.success) state_->setSelectedApp(nullptr);
  // Stored before the alert is shown, so uninstallResult() already returns this text while it is
  // open.
  uninstallResult_ = uninstaller::uninstallResultText(app->displayName(), result);
  // The kind of alert follows uninstallReportsFailure(); result.success decides only about the
  // selection.
  ui::showResult(window(), uninstaller::uninstallReportsFailure(result) ? ui::Outcome::failure : ui::Outcome::success,
                 QStringLiteral("App Uninstaller"), *uninstallResult_, QStringLiteral("OK"),
                 QStringLiteral("uninstallResult"));
}
