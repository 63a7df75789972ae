/*
 * Checks the menus, panels and contact texts of the application delegate, the window commands of
 * the whole app and the identity set for the process. The smaller tests build an AppDelegate on a
 * RecordingWorkspace, whose opened list shows what a button or action passed on to be opened; the
 * larger ones build a QuivaneApp from ScriptedServices and a fixture home. Tests that show a panel
 * arrange its answer with answerNextAlert or onNextModal beforehand, and read what was recorded
 * once the show call has returned.
 */
#include "app/app_delegate.h"

#include "app/build_info.h"
#include "app/main_window_view.h"
#include "app/quivane_app.h"
#include "app/sidebar.h"
#include "app_test_support.h"
#include "test_support.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using namespace app_testing;

namespace {

// The entries a menu shows.
QStringList entries(const QList<QAction*>& actions) {
  // Hidden actions are skipped and separators become "---", so a single list comparison checks
  // texts, order and grouping.
  QStringList texts;
  for (QAction* action : actions)
    if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
  return texts;
}

// The architecture is the build's.
QString buildArchitecture() {
#if defined(__x86_64__)
  // Spelled out because QSysInfo names this architecture with an underscore, x86_64, while the
  // panel is expected to show a hyphen.
  return "x86-64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return QSysInfo::buildCpuArchitecture();
#endif
}

}  // namespace

TEST(AppDelegate, StatusMenuEntriesAndShortcuts) {
  initAppResources();
  auto workspace = std::make_shared<RecordingWorkspace>();
  AppDelegate delegate(workspace, fullContacts());
  delegate.applicationDidFinishLaunching();
  // Stops the test here on a null menu, since the next check goes through the pointer.
  ASSERT_NE(delegate.statusMenu(), nullptr);
  // A doubled ampersand is Qt's escape for a literal one; a single one would mark a mnemonic.
  EXPECT_EQ(entries(delegate.statusMenu()->actions()),
            (QStringList{"Quivane Storage Studio", "---", "Open Storage Lucigram", "About Quivane",
                         "Help && Support (help@example.org)", "---", "Quit Quivane"}));
  EXPECT_EQ(delegate.openStorageAction()->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(delegate.quitAction()->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_TRUE(delegate.storageStudioAction()->shortcut().isEmpty());
  EXPECT_TRUE(delegate.aboutAction()->shortcut().isEmpty());
  // Without a tray (the offscreen platform has none) the last window closing ends the application.
  EXPECT_EQ(delegate.statusItem() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_EQ(QApplication::quitOnLastWindowClosed(), !QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(AppDelegate, AboutPanel) {
  auto workspace = std::make_shared<RecordingWorkspace>();
  AppDelegate delegate(workspace, fullContacts());
  AlertSeen seen;
  // The answer is arranged first because the panel is modal; seen is filled while it is up and
  // read afterwards.
  answerNextAlert("OK", &seen);
  delegate.showAboutPanel();
  EXPECT_EQ(seen.text, "Quivane");
  EXPECT_EQ(seen.informativeText,
            "Version 1.0.0 (Native " + buildArchitecture() +
                ")\n\nNext-Generation Storage Lucigram, 1-Click Smart Care, App "
                "Residue Cleaner, Duplicate Hunter & Live Telemetry.\n\nSupport: help@example.org\nWebsite: "
                "https://example.org\n\n100% Local & Privacy-First.");
  EXPECT_EQ(seen.shownButtons, (QStringList{"OK", "Contact Support"}));
  // With plain text Qt does not take angle brackets or ampersands in the wording as markup.
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
  // OK must open nothing. Checking here, before the second half, keeps the address recorded below
  // from hiding a stray one.
  EXPECT_TRUE(workspace->opened.empty());

  answerNextAlert("Contact Support", nullptr);
  // Opens the panel through the menu's action this time, which also proves that the action leads
  // to the panel with the Contact Support button.
  delegate.aboutAction()->trigger();
  EXPECT_EQ(workspace->opened, (std::vector<QString>{"mailto:help@example.org"}));
}

TEST(AppDelegate, HelpPanelButtons) {
  struct Case {
    const char* button;
    std::vector<QString> opened;
  } cases[] = {
      {"Email Support", {"mailto:help@example.org"}},
      {"Visit Guides", {"https://example.org/guides/"}},
      {"Close", {}},
  };
  for (const Case& c : cases) {
    // A new workspace for each button, so opened holds only what that button caused.
    auto workspace = std::make_shared<RecordingWorkspace>();
    AppDelegate delegate(workspace, fullContacts());
    AlertSeen seen;
    answerNextAlert(c.button, &seen);
    delegate.showHelpPanel();
    EXPECT_EQ(seen.text, "Quivane Help & Support");
    EXPECT_EQ(seen.informativeText,
              "Direct Email:\nhelp@example.org\n\nDocumentation & Guides:\nhttps://example.org/guides/\n\nWe "
              "typically respond within 24 hours.");
    EXPECT_EQ(seen.shownButtons, (QStringList{"Email Support", "Visit Guides", "Close"}));
    EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
    // The whole list is compared: an extra address fails as surely as a missing one, and Close
    // must leave it empty.
    EXPECT_EQ(workspace->opened, c.opened) << c.button;
  }
}

// Each contact that is not set takes with it the lines, buttons and menu entries that use it, and
// the Help panel's promise of a reply goes with the address.
TEST(AppDelegate, UnsetContactsAreLeftOut) {
  initAppResources();
  const QString version = "Version 1.0.0 (Native " + buildArchitecture() + ")";
  const QString features =
      "Next-Generation Storage Lucigram, 1-Click Smart Care, App Residue Cleaner, Duplicate Hunter & Live Telemetry.";
  const QString local = "100% Local & Privacy-First.";
  // Each row sets at most one contact, so what differs from the first row is due to that contact
  // alone. The website, for example, adds a line to the About text but brings no Help entry, Help
  // text or Help menu.
  struct Case {
    const char* what;
    // The rows fill this in the order address, website, guides page.
    ContactSettings contacts;
    QString about;
    QStringList aboutButtons;
    QString helpEntry;  // the status menu's, empty when absent
    QString help;
    QStringList helpButtons;
    QStringList helpMenu;  // the window's Help menu, empty when absent
  } cases[] = {
      {"none", {}, version + "\n\n" + features + "\n\n" + local, {"OK"}, "", "", {"Close"}, {}},
      {"an address",
       {"help@example.org", "", ""},
       version + "\n\n" + features + "\n\nSupport: help@example.org\n\n" + local,
       {"OK", "Contact Support"},
       "Help && Support (help@example.org)",
       "Direct Email:\nhelp@example.org\n\nWe typically respond within 24 hours.",
       {"Email Support", "Close"},
       {"Quivane Help && Support", "Email Support (help@example.org)"}},
      {"a website",
       {"", "https://example.org", ""},
       version + "\n\n" + features + "\n\nWebsite: https://example.org\n\n" + local,
       {"OK"},
       "",
       "",
       {"Close"},
       {}},
      {"a guides page",
       {"", "", "https://example.org/guides/"},
       version + "\n\n" + features + "\n\n" + local,
       {"OK"},
       "Help && Support",
       "Documentation & Guides:\nhttps://example.org/guides/",
       {"Visit Guides", "Close"},
       {"Quivane Help && Support", "Online User Guides"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // home and scripted are declared before app so that both outlive it, locals being destroyed in
    // reverse order.
    FixtureTree home;
    ScriptedServices scripted;
    // Has to be set before services() is called, as the app is built from what that returns.
    scripted.contacts = c.contacts;
    QuivaneApp app(fixtureEnvironment(home.root()), scripted.services());
    AppDelegate* delegate = app.appDelegate();
    delegate->applicationDidFinishLaunching();
    QStringList status{"Quivane Storage Studio", "---", "Open Storage Lucigram", "About Quivane"};
    // The optional entry stands between About and the separator; without it the rest of the list
    // keeps its order.
    if (!c.helpEntry.isEmpty()) status << c.helpEntry;
    status += QStringList{"---", "Quit Quivane"};
    EXPECT_EQ(entries(delegate->statusMenu()->actions()), status);

    // Looked up by title and not by position, because the menu may be absent; the pointer then
    // stays null.
    QMenu* helpMenu = nullptr;
    for (QAction* menu : app.window()->menuBar()->actions())
      if (menu->text() == "Help") helpMenu = menu->menu();
    // An absent menu counts as an empty list, which is what the rows without one expect.
    EXPECT_EQ(helpMenu ? entries(helpMenu->actions()) : QStringList(), c.helpMenu);

    AlertSeen about;
    answerNextAlert("OK", &about);
    delegate->showAboutPanel();
    EXPECT_EQ(about.informativeText, c.about);
    EXPECT_EQ(about.shownButtons, c.aboutButtons);
    AlertSeen help;
    answerNextAlert("Close", &help);
    delegate->showHelpPanel();
    EXPECT_EQ(help.informativeText, c.help);
    EXPECT_EQ(help.shownButtons, c.helpButtons);
    // OK and Close were the answers, so neither panel may have opened anything, whichever contacts
    // are set.
    EXPECT_TRUE(scripted.workspace->opened.empty());
  }
}

// Escape closes either panel and opens nothing.
TEST(AppDelegate, EscapeClosesThePanels) {
  // Pointers to member functions let one loop body drive both panels.
  const struct {
    const char* panel;
    void (AppDelegate::*show)();
  } cases[] = {{"About", &AppDelegate::showAboutPanel}, {"Help", &AppDelegate::showHelpPanel}};
  for (const auto& c : cases) {
    auto workspace = std::make_shared<RecordingWorkspace>();
    AppDelegate delegate(workspace, fullContacts());
    // Starts as false, so the test also fails when no panel ever comes up and the handler does not
    // run.
    bool closed = false;
    // The handler runs inside the show call below, while closed is still in scope, so capturing it
    // by reference holds.
    onNextModal([&closed](QWidget* modal) {
      QTest::keyClick(modal, Qt::Key_Escape);
      closed = !modal->isVisible();
      // A panel that ignored Escape would otherwise keep the show call from returning; rejecting
      // it turns a hang into a failed expectation.
      if (!closed)  // let the test go on
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->reject();
    });
    (delegate.*c.show)();
    EXPECT_TRUE(closed) << c.panel;
    EXPECT_TRUE(workspace->opened.empty()) << c.panel;
  }
}

TEST(QuivaneApp, WindowCommandsAndBringToFront) {
  testing_support::FixtureTree home;
  ScriptedServices scripted;
  QuivaneApp app(fixtureEnvironment(home.root()), scripted.services());
  EXPECT_EQ(app.window()->minimumSize(), QSize(1040, 680));

  const QList<QAction*> menus = app.window()->menuBar()->actions();
  // An ASSERT, because menus[0] to menus[2] are used from here on.
  ASSERT_EQ(entries(menus), (QStringList{"Quivane", "View", "Help"}));
  // Every status-menu action stands in the menu bar too.
  const QList<QAction*> appMenu = menus[0]->menu()->actions();
  AppDelegate* delegate = app.appDelegate();
  // Looks for the same QAction objects and not for equal texts, so a separate action with the same
  // title would not pass.
  for (QAction* action : {delegate->storageStudioAction(), delegate->openStorageAction(), delegate->aboutAction(),
                          delegate->helpAction(), delegate->quitAction()})
    EXPECT_TRUE(appMenu.contains(action)) << action->text().toStdString();
  EXPECT_EQ(entries(menus[2]->menu()->actions()),
            (QStringList{"Quivane Help && Support", "Email Support (help@example.org)", "Online User Guides"}));
  // Index 2 is the guides entry, as the list checked just above shows.
  menus[2]->menu()->actions()[2]->trigger();
  EXPECT_EQ(scripted.workspace->opened, (std::vector<QString>{"https://example.org/guides/"}));

  // value(0) gives null for an empty menu, where indexing would be out of range, and the ASSERT
  // then ends the test.
  QAction* sidebar = menus[1]->menu()->actions().value(0);
  ASSERT_NE(sidebar, nullptr);
  // The sidebar checks need a launched app: isVisible() is true only when the window around the
  // widget is shown as well.
  app.launch();
  QWidget* column = app.mainView()->sidebar();
  EXPECT_TRUE(column->isVisible());
  // One action works both ways: the first trigger hides the sidebar and the second brings it back.
  sidebar->trigger();
  EXPECT_FALSE(column->isVisible());
  sidebar->trigger();
  EXPECT_TRUE(column->isVisible());

  // Closing must only hide the window, since the menu action afterwards has to bring the same one
  // back.
  app.window()->close();
  EXPECT_FALSE(app.window()->isVisible());
  delegate->openStorageAction()->trigger();
  EXPECT_TRUE(app.window()->isVisible());
  EXPECT_EQ(app.mainView()->selectedSection(), NavigationSection::smartClean);
}

TEST(QuivaneApp, IdentityComesFromTheProject) {
  // These values are global to the process, so they are saved here and put back at the end for the
  // other tests. The checks between are EXPECTs, which let the restoring run even after a failure.
  const QString organization = QCoreApplication::organizationName();
  const QString domain = QCoreApplication::organizationDomain();
  const QString name = QCoreApplication::applicationName();
  const QString version = QCoreApplication::applicationVersion();
  const QString desktopFile = QGuiApplication::desktopFileName();
  setApplicationIdentity();
  EXPECT_EQ(QCoreApplication::organizationName(), "Quivane");
  EXPECT_EQ(QCoreApplication::organizationDomain(), "quivane.app");
  EXPECT_EQ(QCoreApplication::applicationName(), "Quivane");
  // The project version, which the About panel shows too.
  EXPECT_EQ(QCoreApplication::applicationVersion(), build_info::version);
  // Only the start is compared, with no contacts set, because the text after the bracket depends
  // on the build's architecture.
  EXPECT_TRUE(aboutPanelText({}).startsWith("Version " + QCoreApplication::applicationVersion() + " ("));
  // The desktop entry's name without ".desktop", which is also the icon's name.
  EXPECT_EQ(QGuiApplication::desktopFileName(), "app.quivane.Quivane");
  QCoreApplication::setOrganizationName(organization);
  QCoreApplication::setOrganizationDomain(domain);
  QCoreApplication::setApplicationName(name);
  QCoreApplication::setApplicationVersion(version);
  QGuiApplication::setDesktopFileName(desktopFile);
}
