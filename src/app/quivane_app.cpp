/*
 * Builds the application's delegate, window and menu bar, and works out before start-up whether a
 * display can be reached. The constructor creates the delegate first because the menus borrow
 * their actions from it, then the window and its central view, and fills the menu bar last.
 * Nothing is visible until launch() runs. The free functions need no QuivaneApp: one names the
 * application to Qt, and the other two turn command line and environment into an optional exit
 * status.
 */
#include "app/quivane_app.h"

#include "app/app_delegate.h"
#include "app/build_info.h"
#include "app/main_window_view.h"
#include "app/sidebar.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <string_view>

QuivaneApp::QuivaneApp(Environment environment, ShellServices services) {
  // Has to read `services` before it is moved into the view below, since the move leaves its
  // workspace pointer null.
  delegate_ = std::make_unique<AppDelegate>(services.workspace, services.contacts);
  window_ = std::make_unique<QMainWindow>();
  window_->setObjectName("appWindow");
  window_->setWindowTitle(QStringLiteral("Quivane"));
  window_->setMinimumSize(1040, 680);
  window_->resize(1240, 800);
  // The window owns the view through Qt parenting, so view_ is a plain pointer that is valid only
  // while window_ lives.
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
  connect(sidebar, &QAction::triggered, this, [this, sidebar] {
    QWidget* column = view_->sidebar();
    column->setVisible(!column->isVisible());
    // Read after the toggle, so the label names what the next click does: a column just hidden
    // leaves "Show Sidebar".
    sidebar->setText(column->isVisible() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
  });

  // Each entry of the Help menu only with the contact it leads to; without any, no Help menu.
  const ContactSettings& contacts = delegate_->contacts();
  // This return ends the whole function, so a menu that does not depend on contacts must be added
  // above it.
  if (!contacts.hasHelp()) return;
  QMenu* help = bar->addMenu(QStringLiteral("Help"));
  QAction* helpPanel = help->addAction(ui::literalText(QStringLiteral("Quivane Help & Support")));
  connect(helpPanel, &QAction::triggered, delegate_.get(), &AppDelegate::showHelpPanel);
  if (!contacts.supportEmail.isEmpty()) {
    QAction* mail = help->addAction(
        ui::literalText(QStringLiteral("Email Support (") + contacts.supportEmail + QStringLiteral(")")));
    connect(mail, &QAction::triggered, delegate_.get(), &AppDelegate::openSupportMail);
  }
  if (!contacts.guidesPage.isEmpty()) {
    QAction* guides = help->addAction(QStringLiteral("Online User Guides"));
    connect(guides, &QAction::triggered, delegate_.get(), &AppDelegate::openGuides);
  }
}

void QuivaneApp::launch() {
  // The icon is in place before the window first draws its logo.
  delegate_->applicationDidFinishLaunching();
  window_->show();
  window_->activateWindow();
}

void setApplicationIdentity() {
  QCoreApplication::setOrganizationName(QStringLiteral("Quivane"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("quivane.app"));
  QCoreApplication::setApplicationName(QStringLiteral("Quivane"));
  // A default-constructed QSettings takes its location from the organisation and application
  // names, so changing them makes it look elsewhere.
  QCoreApplication::setApplicationVersion(QLatin1String(build_info::version));
  QGuiApplication::setDesktopFileName(QLatin1String(build_info::desktopFileName));
}

bool hasGraphicalSession(int argc, const char* const* argv, const std::function<std::string(const char*)>& variable) {
  std::string platform = variable("QT_QPA_PLATFORM");
  // The bound i + 1 < argc ignores a trailing "-platform" that has no value. When the option is
  // repeated the last one wins, and any of them replaces the variable.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-platform" || argument == "--platform") platform = argv[i + 1];
  }
  const bool x11 = !variable("DISPLAY").empty();
  const bool wayland = !variable("WAYLAND_DISPLAY").empty();
  if (platform.empty()) return x11 || wayland;
  // A list of plug-ins is tried in turn, each name possibly followed by ":options".
  std::string_view rest = platform;
  // With "wayland;xcb:opt" and only DISPLAY set, the first name finds no display and the second,
  // cut to "xcb", gives true.
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view name = rest.substr(0, end);
    name = name.substr(0, name.find(':'));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Empty entries are skipped, so a value of ";" names no plug-in and ends in false.
    if (name.empty()) continue;
    if (name == "xcb") {
      if (x11) return true;
    } else if (name.starts_with("wayland")) {
      if (wayland) return true;
    } else {
      // Other names count as needing no display, so "xcb;offscreen" passes even with both display
      // variables empty.
      return true;
    }
  }
  return false;
}

std::optional<int> refuseWithoutGraphicalSession(int argc, const char* const* argv,
                                                 const std::function<std::string(const char*)>& variable,
                                                 std::ostream& errors) {
  // nullopt tells the caller to carry on; a value is the status to exit with.
  if (hasGraphicalSession(argc, argv, variable)) return std::nullopt;
  errors << "quivane: Quivane needs a graphical session, but no X11 or Wayland display was found.\n";
  return 1;
}
