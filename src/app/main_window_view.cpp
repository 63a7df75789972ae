#include "app/main_window_view.h"

#include "app/sidebar.h"
#include "app/top_toolbar.h"
#include "app/tree_edit.h"
#include "app/treemap_section.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "engines/app_scanner.h"
#include "engines/disk_scanner.h"
#include "engines/duplicate_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "theme/theme_manager.h"
#include "views/settings/themes_page.h"
#include "views/care/junk_cleaner_view.h"
#include "views/care/smart_clean_dashboard_view.h"
#include "views/duplicates/duplicate_finder_view.h"
#include "views/search/smart_search_view.h"
#include "views/telemetry/system_monitor_view.h"
#include "views/uninstaller/app_uninstaller_view.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The detail column's backdrop: the theme's background colour.
class DetailColumn : public QWidget {
 public:
  DetailColumn(ThemeManager* themeManager, QWidget* parent) : QWidget(parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ui::currentColors(themeManager_).background);
  }

 private:
  // Borrowed from the main view, which must delete this widget before the manager.
  ThemeManager* themeManager_;
};

}  // namespace

MainWindowView::MainWindowView(Environment environment, ShellServices services, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), services_(std::move(services)) {
  setObjectName("mainWindowView");
  themeManager_ = std::make_unique<ThemeManager>();
  // The engines take environment_, not the constructor's parameter, which has already been moved
  // from.
  diskScanner_ = std::make_unique<DiskScanner>(environment_);
  appScanner_ = std::make_unique<AppScanner>(environment_);
  junkScanner_ = std::make_unique<JunkScanner>(environment_);
  systemMonitor_ = std::make_unique<SystemMonitor>(environment_);
  duplicateScanner_ = std::make_unique<DuplicateScanner>(environment_);
  // Takes a plain pointer to the disk scanner, so that engine has to exist first.
  storage_ = new StorageState(diskScanner_.get(), environment_, this);
  connect(storage_, &StorageState::targetFolderChanged, this, [this] {
    // The cast gives null unless the search page is showing. A search page built later receives
    // the folder in makePage instead.
    if (auto* search = qobject_cast<SmartSearchView*>(page_.data())) search->setTargetFolder(selectedTargetFolder());
    emit selectedTargetFolderChanged();
  });
  connect(storage_, &StorageState::viewedItemChanged, this, &MainWindowView::currentViewingItemChanged);
  connect(storage_, &StorageState::visualizerModeChanged, this, &MainWindowView::visualizerModeChanged);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  split_ = new ui::ThemedSplitter(themeManager_.get(), Qt::Horizontal, this);
  split_->setObjectName("windowSplit");
  row->addWidget(split_);

  sidebar_ = new SidebarView(themeManager_.get(), systemMonitor_.get(), split_);
  connect(sidebar_, &SidebarView::sectionChosen, this, &MainWindowView::setSelectedSection);
  split_->addWidget(sidebar_);

  detail_ = new DetailColumn(themeManager_.get(), split_);
  detail_->setObjectName("detailColumn");
  detailLayout_ = new QVBoxLayout(detail_);
  detailLayout_->setContentsMargins(0, 0, 0, 0);
  detailLayout_->setSpacing(0);
  toolbar_ = new TopToolbar(storage_, themeManager_.get(), detail_);
  connect(toolbar_, &TopToolbar::customFolderRequested, this, &MainWindowView::chooseCustomFolder);
  connect(toolbar_, &TopToolbar::cloudFolderRequested, this, &MainWindowView::requestCloudAccessAndScan);
  detailLayout_->addWidget(toolbar_);
  split_->addWidget(detail_);
  // Extra width goes to the detail column when the window grows; the sidebar keeps its own.
  split_->setStretchFactor(0, 0);
  split_->setStretchFactor(1, 1);
  split_->setSizes({230, 10000});

  // Both widgets paint the theme background themselves, so each needs its own repaint.
  ui::onThemeChange(themeManager_.get(), this, [this] {
    update();
    detail_->update();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindowView::handleApplicationStateChanged);

  // Comes last because it needs the engines, storage_ and the detail layout. No Smart Care engine
  // exists yet, so that section starts with the progress bar.
  rebuildPage();
}

MainWindowView::~MainWindowView() {
  // Pages go before the engines they observe; the Smart Care engine before the engines it uses.
  delete page_.data();
  // Takes the sidebar, the toolbar and replaced pages still awaiting deletion with it. Left to the
  // QWidget destructor, they would outlive the engines and the theme manager, which are members
  // and go earlier.
  delete split_;
  smartCleanEngine_.reset();
  duplicateScanner_.reset();
  systemMonitor_.reset();
  junkScanner_.reset();
  appScanner_.reset();
  diskScanner_.reset();
}

void MainWindowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) firstAppearance();  // un-minimising is no appearance
}

void MainWindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::currentColors(themeManager_.get()).background);
}

// Runs at every show that the program itself causes, for example after the window was hidden, so
// both steps check whether their work is already done.
void MainWindowView::firstAppearance() {
  if (!smartCleanEngine_) {
    smartCleanEngine_ = std::make_unique<SmartCleanEngine>(junkScanner_.get(), appScanner_.get(), systemMonitor_.get());
    // Swaps the progress bar for the real dashboard now that its engine exists.
    if (selectedSection_ == NavigationSection::smartClean) rebuildPage();
  }
  // Starts a scan only when there is no result and none is running, so showing the window again
  // does not discard a finished tree.
  if (!diskScanner_->rootItem() && !diskScanner_->isScanning()) storage_->rescan();
}

void MainWindowView::setSelectedSection(NavigationSection section) {
  // Choosing the current section again keeps its page and state. As the new value is stored before
  // the sidebar is told, a call coming back with the same section also ends here.
  if (section == selectedSection_) return;
  selectedSection_ = section;
  sidebar_->setSelectedSection(section);
  rebuildPage();
  // The monitor runs only for its own section; any other choice stops it.
  if (section == NavigationSection::monitor)
    systemMonitor_->startMonitoring();
  else
    systemMonitor_->stopMonitoring();
  emit selectedSectionChanged();
}

// Pauses monitoring while the application is not active. On return it resumes only if the monitor
// section is still selected.
void MainWindowView::handleApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) {
    if (selectedSection_ == NavigationSection::monitor) systemMonitor_->startMonitoring();
  } else {
    systemMonitor_->stopMonitoring();
  }
}

void MainWindowView::requestCloudAccessAndScan(const QString& name, const platform::Path& directory) {
  (void)environment_.files().contentsOfDirectory(directory, false);  // the probe; its result is not used
  if (DiskScanner::isPathAccessibleAndReadable(directory, environment_.files())) {
    requestScan(directory);
    return;
  }
  if (!environment_.files().fileExists(directory)) {
    showCloudFolderMissing(name);
    return;
  }
  const QString title = QStringLiteral("Permission Required for ") + name;
  QMessageBox alert(QMessageBox::Information, title, title, QMessageBox::NoButton, window());
  alert.setObjectName("cloudAccessAlert");
  alert.setTextFormat(Qt::PlainText);
  // The settings button only where the desktop has settings to open.
  const bool offersSettings = services_.workspace->canOpenUrl(QUrl(kPrivacySettingsLink, QUrl::StrictMode));
  alert.setInformativeText(QStringLiteral("The system requires permission to scan your ") + name +
                           QStringLiteral(" files.\n\nClick 'Grant Permission' to select your ") + name +
                           (offersSettings ? QStringLiteral(" folder and authorize access, or open System Settings.")
                                           : QStringLiteral(" folder and authorize access.")));
  alert.setWindowModality(Qt::ApplicationModal);
  // One role for all three, so the button box keeps them in this order.
  QPushButton* grant = alert.addButton(QStringLiteral("Grant Permission"), QMessageBox::ActionRole);
  QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
  QPushButton* settings =
      offersSettings ? alert.addButton(QStringLiteral("Open System Settings"), QMessageBox::ActionRole) : nullptr;
  alert.setDefaultButton(grant);
  alert.setEscapeButton(cancel);
  ui::prepareAlertTexts(alert);
  alert.exec();
  if (alert.clickedButton() == grant) {
    const FolderPickerRequest request{directory, QStringLiteral("Grant Access"),
                                      QStringLiteral("Select your ") + name +
                                          QStringLiteral(" folder to grant Quivane scanning permission.")};
    if (const auto chosen = services_.pickFolder(this, request)) requestScan(*chosen);
  } else if (settings && alert.clickedButton() == settings) {
    platform::openLink(*services_.workspace, kPrivacySettingsLink);
  }
}

void MainWindowView::showCloudFolderMissing(const QString& name) {
  QMessageBox alert(QMessageBox::Information, QStringLiteral("Folder Not Found"), QStringLiteral("Folder Not Found"),
                    QMessageBox::NoButton, window());
  alert.setObjectName("cloudFolderMissingAlert");
  alert.setTextFormat(Qt::PlainText);
  alert.setInformativeText(QStringLiteral("Your ") + name +
                           QStringLiteral(" folder does not exist on this computer.\n\nClick 'Choose Another "
                                          "Folder...' to select a folder to scan instead."));
  alert.setWindowModality(Qt::ApplicationModal);
  QPushButton* choose = alert.addButton(QStringLiteral("Choose Another Folder..."), QMessageBox::ActionRole);
  QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
  alert.setDefaultButton(choose);
  alert.setEscapeButton(cancel);
  ui::prepareAlertTexts(alert);
  alert.exec();
  if (alert.clickedButton() == choose) chooseCustomFolder();
}

void MainWindowView::chooseCustomFolder() {
  const FolderPickerRequest request{std::nullopt, QStringLiteral("Lucigram Storage"), QString()};
  if (const auto chosen = services_.pickFolder(this, request)) requestScan(*chosen);
}

QWidget* MainWindowView::makePage(NavigationSection section) {
  ThemeManager* theme = themeManager_.get();
  switch (section) {
    case NavigationSection::smartClean:
      if (!smartCleanEngine_) {
        auto* holder = new QWidget(detail_);
        auto* column = new QVBoxLayout(holder);
        auto* spinner = new QProgressBar(holder);
        spinner->setObjectName("smartCareProgress");
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        return holder;
      }
      return new SmartCleanDashboardView(smartCleanEngine_.get(), theme, detail_);
    case NavigationSection::treemap: {
      auto* storage = new TreemapSection(storage_, theme, detail_);
      connect(storage, &TreemapSection::chooseFolderRequested, this, &MainWindowView::chooseCustomFolder);
      return storage;
    }
    case NavigationSection::duplicates:
      return new DuplicateFinderView(duplicateScanner_.get(), theme, detail_);
    case NavigationSection::uninstaller:
      return new AppUninstallerView(appScanner_.get(), theme, detail_);
    case NavigationSection::junk:
      return new JunkCleanerView(junkScanner_.get(), theme, detail_);
    case NavigationSection::search:
      return new SmartSearchView(theme, selectedTargetFolder(), environment_, detail_);
    case NavigationSection::monitor:
      return new SystemMonitorView(systemMonitor_.get(), theme, detail_);
    case NavigationSection::settings:
      return new ThemeSelectorView(theme, services_.contacts.supportContact(), services_.workspace, detail_);
  }
  return new QWidget(detail_);
}

// A replaced page lives on until the event loop deletes it. Cutting its connections keeps engine
// signals from reaching it or its children in that time.
void MainWindowView::detachFromEngines(QWidget* page) {
  const QObject* sources[] = {themeManager_.get(), diskScanner_.get(),    appScanner_.get(),
                              junkScanner_.get(),  systemMonitor_.get(),  duplicateScanner_.get(),
                              smartCleanEngine_.get(), storage_,          storage_->selection()};
  // findChildren searches all levels but leaves out the page itself, hence the prepend.
  QList<QObject*> receivers = page->findChildren<QObject*>();
  receivers.prepend(page);
  // The Smart Care engine is null before the first appearance, so empty sources are skipped.
  // Connections to receivers outside the page stay in place.
  for (const QObject* source : sources)
    if (source)
      for (QObject* receiver : receivers) QObject::disconnect(source, nullptr, receiver, nullptr);
}

void MainWindowView::rebuildPage() {
  QWidget* old = page_;
  if (old) {
    detachFromEngines(old);
    old->hide();
    detailLayout_->removeWidget(old);
    // Deletion is deferred so that a rebuild started by a signal from the old page does not
    // destroy the sender while its code is still running.
    old->deleteLater();
  }
  page_ = makePage(selectedSection_);
  page_->setParent(detail_);
  // The stretch of 1 gives the page the height the toolbar leaves.
  detailLayout_->addWidget(page_, 1);
  // A child added to a parent that is already visible stays hidden until it is shown explicitly.
  page_->show();
}
