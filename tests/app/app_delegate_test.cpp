/*
 * Checks the application's shell: the tray menu, the About and Help panels, the menu bar and the
 * identity strings. The delegate gets a RecordingWorkspace, so a link it opens lands in a list
 * that the test compares. Answers to alerts are queued before the call that shows the panel, and
 * the details seen are read right after it. The menu bar test builds a whole QuivaneApp on a
 * fixture home and triggers its actions directly.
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

// Separators become "---", so one list comparison covers the texts, their order and their
// grouping.
QStringList entries(const QList<QAction*>& actions) {
  QStringList texts;
  for (QAction* action : actions) texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
  return texts;
}

}  // namespace

TEST(AppDelegate, StatusMenuEntriesAndShortcuts) {
  // Registered before the delegate launches, so that whatever launching loads from the resources
  // can be found.
  initAppResources();
  auto workspace = std::make_shared<RecordingWorkspace>();
  AppDelegate delegate(workspace);
  delegate.applicationDidFinishLaunching();
  // An ASSERT, because the next check dereferences the menu.
  ASSERT_NE(delegate.statusMenu(), nullptr);
  // text() returns the raw text, in which "&&" stands for one visible "&"; a single "&" would mark
  // a mnemonic.
  EXPECT_EQ(entries(delegate.statusMenu()->actions()),
            (QStringList{"Quivane Storage Studio", "---", "Open Storage Lucigram", "About Quivane",
                         "Help && Support (support@quivane.app)", "---", "Quit Quivane"}));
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
  AppDelegate delegate(workspace);
  AlertSeen seen;
  // The answer must be queued first: seen is read as soon as showAboutPanel() returns, so the
  // alert has to be over by then.
  answerNextAlert("OK", &seen);
  delegate.showAboutPanel();
  EXPECT_EQ(seen.text, "Quivane");
  // The architecture is the build's.
#if defined(__x86_64__)
  const QString architecture = "x86-64";
#elif defined(__aarch64__)
  const QString architecture = "arm64";
#else
  // Qt would name the first case "x86_64", with an underscore, so the panel's spelling is written
  // out above and only other processors use Qt's name.
  const QString architecture = QSysInfo::buildCpuArchitecture();
#endif
  EXPECT_EQ(seen.informativeText,
            "Version 1.0.0 (Native " + architecture +
                ")\n\nNext-Generation Storage Lucigram, 1-Click Smart Care, App "
                "Residue Cleaner, Duplicate Hunter & Live Telemetry.\n\nSupport: support@quivane.app\nWebsite: "
                "https://quivane.app\n\n100% Local & Privacy-First.");
  EXPECT_EQ(seen.shownButtons, (QStringList{"OK", "Contact Support"}));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
  EXPECT_TRUE(workspace->opened.empty());

  // The second round goes through the menu action instead of the method, which proves that the
  // action leads to the same panel.
  answerNextAlert("Contact Support", nullptr);
  delegate.aboutAction()->trigger();
  EXPECT_EQ(workspace->opened, (std::vector<QString>{"mailto:support@quivane.app"}));
}

TEST(AppDelegate, HelpPanelButtons) {
  struct Case {
    const char* button;
    std::vector<QString> opened;
  } cases[] = {
      {"Email Support", {"mailto:support@quivane.app"}},
      {"Visit Guides", {"https://quivane.app/guides/"}},
      {"Close", {}},
  };
  // Each case gets its own workspace, so opened starts empty and holds only what this button
  // caused; "Close" must leave it empty.
  for (const Case& c : cases) {
    auto workspace = std::make_shared<RecordingWorkspace>();
    AppDelegate delegate(workspace);
    AlertSeen seen;
    answerNextAlert(c.button, &seen);
    delegate.showHelpPanel();
    EXPECT_EQ(seen.text, "Quivane Help & Support");
    EXPECT_EQ(seen.informativeText,
              "Direct Email:\nsupport@quivane.app\n\nDocumentation & Guides:\nhttps://quivane.app/guides/\n\nWe "
              "typically respond within 24 hours.");
    EXPECT_EQ(seen.shownButtons, (QStringList{"Email Support", "Visit Guides", "Close"}));
    EXPECT_EQ(seen.informativeFormat, Qt::PlainText);
    EXPECT_EQ(workspace->opened, c.opened) << c.button;
  }
}

TEST(QuivaneApp, WindowCommandsAndBringToFront) {
  testing_support::FixtureTree home;
  ScriptedServices scripted;
  QuivaneApp app(fixtureEnvironment(home.root()), scripted.services());
  EXPECT_EQ(app.window()->minimumSize(), QSize(1040, 680));

  const QList<QAction*> menus = app.window()->menuBar()->actions();
  // Stops the test unless there are exactly three menus, as indexes 0 to 2 are used below.
  ASSERT_EQ(entries(menus), (QStringList{"Quivane", "View", "Help"}));
  // Every status-menu action stands in the menu bar too.
  const QList<QAction*> appMenu = menus[0]->menu()->actions();
  AppDelegate* delegate = app.appDelegate();
  // contains() compares pointers, so the menu bar must hold the very same QAction objects as the
  // tray menu, not copies with equal texts.
  for (QAction* action : {delegate->storageStudioAction(), delegate->openStorageAction(), delegate->aboutAction(),
                          delegate->helpAction(), delegate->quitAction()})
    EXPECT_TRUE(appMenu.contains(action)) << action->text().toStdString();
  EXPECT_EQ(entries(menus[2]->menu()->actions()),
            (QStringList{"Quivane Help && Support", "Email Support (support@quivane.app)", "Online User Guides"}));
  // No alert answer is queued here: this entry has to open the guides directly.
  menus[2]->menu()->actions()[2]->trigger();
  EXPECT_EQ(scripted.workspace->opened, (std::vector<QString>{"https://quivane.app/guides/"}));

  // value(0) gives null for an empty menu instead of reading out of range, and the next line turns
  // that into a failure.
  QAction* sidebar = menus[1]->menu()->actions().value(0);
  ASSERT_NE(sidebar, nullptr);
  // isVisible() is true only when all ancestors are shown as well, so the column can be checked
  // only after launch() has shown the window.
  app.launch();
  QWidget* column = app.mainView()->sidebar();
  EXPECT_TRUE(column->isVisible());
  sidebar->trigger();
  EXPECT_FALSE(column->isVisible());
  sidebar->trigger();
  EXPECT_TRUE(column->isVisible());

  // Closing must only hide the window: the same object is shown again by the action, with the
  // first section still selected.
  app.window()->close();
  EXPECT_FALSE(app.window()->isVisible());
  delegate->openStorageAction()->trigger();
  EXPECT_TRUE(app.window()->isVisible());
  EXPECT_EQ(app.mainView()->selectedSection(), NavigationSection::smartClean);
}

TEST(QuivaneApp, IdentityComesFromTheProject) {
  // These values belong to the whole test process, so they are kept here and put back at the end.
  // The checks between are EXPECTs, which don't leave the test, so a failed one still reaches the
  // restoring lines.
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
  // The " (" after the version pins its end: "1.0" would not pass for a panel that says "Version
  // 1.0.0 (".
  EXPECT_TRUE(aboutPanelText().startsWith("Version " + QCoreApplication::applicationVersion() + " ("));
  // The desktop entry's name without ".desktop", which is also the icon's name.
  EXPECT_EQ(QGuiApplication::desktopFileName(), "app.quivane.Quivane");
  QCoreApplication::setOrganizationName(organization);
  QCoreApplication::setOrganizationDomain(domain);
  QCoreApplication::setApplicationName(name);
  QCoreApplication::setApplicationVersion(version);
  QGuiApplication::setDesktopFileName(desktopFile);
}
