/*
 * Builds the application's one window, ties its menus to the delegate's actions and names the
 * application to Qt. The constructor makes the delegate first, then the window, then the main view
 * inside it, and installs the menus last, because they take their actions from the delegate and
 * their sidebar toggle from the view. Nothing is shown until launch is called.
 */
#include "app/quivane_app.h"

#include "app/app_delegate.h"
#include "app/build_info.h"
#include "app/contact_settings.h"
#include "app/main_window_view.h"
#include "app/sidebar.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>

QuivaneApp::QuivaneApp(Environment environment, ShellServices services) {
  // The workspace must be taken from services here, before services is moved into the main view
  // below.
  delegate_ = std::make_unique<AppDelegate>(services.workspace);
  window_ = std::make_unique<QMainWindow>();
  window_->setObjectName("appWindow");
  window_->setWindowTitle(QStringLiteral("Quivane"));
  window_->setMinimumSize(1040, 680);
  window_->resize(1240, 800);
  // The window owns the view through its parent, so view_ is a plain pointer that is valid only as
  // long as window_.
  view_ = new MainWindowView(std::move(environment), std::move(services), window_.get());
  window_->setCentralWidget(view_);
  delegate_->setMainWindow(window_.get());
  installCommands();
}

QuivaneApp::~QuivaneApp() {
  // The window (pages, then engines) goes before the delegate whose actions its menus show.
  window_.reset();
}

void QuivaneApp::installCommands() {
  QMenuBar* bar = window_->menuBar();
  QMenu* app = bar->addMenu(QStringLiteral("Quivane"));
  app->addAction(delegate_->storageStudioAction());
  app->addSeparator();
  app->addAction(delegate_->openStorageAction());
  app->addAction(delegate_->aboutAction());
  app->addAction(delegate_->helpAction());
  app->addSeparator();
  app->addAction(delegate_->quitAction());

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  QAction* sidebar = view->addAction(QStringLiteral("Hide Sidebar"));
  sidebar->setObjectName("toggleSidebarAction");
  sidebar->setShortcut(QKeySequence("Ctrl+Alt+S"));
  // The text names what the next click does, so it is set from the column's visibility after the
  // change: hiding a visible column turns "Hide Sidebar" into "Show Sidebar".
  connect(sidebar, &QAction::triggered, this, [this, sidebar] {
    QWidget* column = view_->sidebar();
    column->setVisible(!column->isVisible());
    sidebar->setText(column->isVisible() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
  });

  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  // Qt reads a single "&" in an action's text as a shortcut marker, so this title goes through
  // literalText first.
  QAction* helpPanel = help->addAction(ui::literalText(QStringLiteral("Quivane Help & Support")));
  connect(helpPanel, &QAction::triggered, delegate_.get(), &AppDelegate::showHelpPanel);
  QAction* mail = help->addAction(QStringLiteral("Email Support (") + contact::supportEmailAddress() + QStringLiteral(")"));
  connect(mail, &QAction::triggered, delegate_.get(), &AppDelegate::openSupportMail);
  QAction* guides = help->addAction(QStringLiteral("Online User Guides"));
  connect(guides, &QAction::triggered, delegate_.get(), &AppDelegate::openGuides);
}

void QuivaneApp::launch() {
  // The icon is in place before the window first draws its logo.
  delegate_->applicationDidFinishLaunching();
  window_->show();
  window_->activateWindow();
}

// These setters are static, so they need no application object. A default-constructed QSettings
// derives its storage location from the organisation and application names, so changing either one
// moves those settings.
void setApplicationIdentity() {
  QCoreApplication::setOrganizationName(QStringLiteral("Quivane"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("quivane.app"));
  QCoreApplication::setApplicationName(QStringLiteral("Quivane"));
  QCoreApplication::setApplicationVersion(QLatin1String(build_info::version));
  QGuiApplication::setDesktopFileName(QLatin1String(build_info::desktopFileName));
}
