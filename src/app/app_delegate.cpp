#include "app/app_delegate.h"

#include "app/build_info.h"
#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "platform/workspace.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QSystemTrayIcon>

QString aboutPanelText(const ContactSettings& contacts) {
  // The processor architecture of the build, as written in prose ("x86-64", "arm64").
  const QString architecture = QSysInfo::buildCpuArchitecture().replace(QLatin1Char('_'), QLatin1Char('-'));
  QStringList paragraphs{QStringLiteral("Version ") + QLatin1String(build_info::version) + QStringLiteral(" (Native ") +
                             architecture + QLatin1Char(')'),
                         QStringLiteral("Next-Generation Storage Lucigram, 1-Click Smart Care, App Residue Cleaner, "
                                        "Duplicate Hunter & Live Telemetry.")};
  QStringList contactLines;
  if (!contacts.supportEmail.isEmpty()) contactLines << QStringLiteral("Support: ") + contacts.supportEmail;
  if (!contacts.website.isEmpty()) contactLines << QStringLiteral("Website: ") + contacts.website;
  if (!contactLines.isEmpty()) paragraphs << contactLines.join(QLatin1Char('\n'));
  paragraphs << QStringLiteral("100% Local & Privacy-First.");
  return paragraphs.join(QStringLiteral("\n\n"));
}

QString helpPanelText(const ContactSettings& contacts) {
  QStringList paragraphs;
  if (!contacts.supportEmail.isEmpty()) paragraphs << QStringLiteral("Direct Email:\n") + contacts.supportEmail;
  if (!contacts.guidesPage.isEmpty()) paragraphs << QStringLiteral("Documentation & Guides:\n") + contacts.guidesPage;
  if (!contacts.supportEmail.isEmpty()) paragraphs << QStringLiteral("We typically respond within 24 hours.");
  return paragraphs.join(QStringLiteral("\n\n"));
}

AppDelegate::AppDelegate(std::shared_ptr<platform::Workspace> workspace, ContactSettings contacts, QObject* parent)
    : QObject(parent), workspace_(std::move(workspace)), contacts_(std::move(contacts)) {
  auto make = [this](const QString& title, void (AppDelegate::*slot)(), const QKeySequence& key = {}) {
    auto* action = new QAction(ui::literalText(title), this);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  storageStudio_ = make(QStringLiteral("Quivane Storage Studio"), &AppDelegate::bringAppToFront);
  openStorage_ = make(QStringLiteral("Open Storage Lucigram"), &AppDelegate::bringAppToFront, QKeySequence("Ctrl+O"));
  about_ = make(QStringLiteral("About Quivane"), &AppDelegate::showAboutPanel);
  help_ = make(contacts_.supportEmail.isEmpty()
                   ? QStringLiteral("Help & Support")
                   : QStringLiteral("Help & Support (") + contacts_.supportEmail + QStringLiteral(")"),
               &AppDelegate::showHelpPanel);
  help_->setVisible(contacts_.hasHelp());
  quit_ = make(QStringLiteral("Quit Quivane"), &AppDelegate::quitApp, QKeySequence("Ctrl+Q"));
}

// Defined here because the header only forward-declares QMenu, and the unique_ptr needs the full
// type to delete it. The menu goes first, as a member; the actions and the tray icon are children
// and go later, in the QObject base destructor.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
  const QIcon icon(QStringLiteral(":/icons/quivane.svg"));
  // A null pixmap means the icon could not be loaded or drawn; the window icon set before then
  // stays.
  if (!icon.pixmap(64, 64).isNull()) QApplication::setWindowIcon(icon);
  // Only a window that is already visible is activated; a hidden one is not opened here.
  if (window_ && window_->isVisible()) window_->activateWindow();
  setupAppTrayItem();
}

void AppDelegate::setupAppTrayItem() {
  // The menu lists the actions without owning them, so replacing or deleting it leaves them intact
  // for other menus.
  statusMenu_ = std::make_unique<QMenu>();
  statusMenu_->setObjectName("statusMenu");
  statusMenu_->addAction(storageStudio_);
  statusMenu_->addSeparator();
  statusMenu_->addAction(openStorage_);
  statusMenu_->addAction(about_);
  statusMenu_->addAction(help_);
  statusMenu_->addSeparator();
  statusMenu_->addAction(quit_);
  // Without a tray nothing would bring a closed window back: the last window closing then quits.
  const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
  // With a tray, closing the last window keeps the program running, and the menu can bring the
  // window back or quit.
  QApplication::setQuitOnLastWindowClosed(!hasTray);
  if (!hasTray) return;
  statusItem_ = new QSystemTrayIcon(this);
  statusItem_->setIcon(QIcon(ui::symbolPixmap(QStringLiteral("sun.min.fill"), 22, Qt::white, 2.0)));
  statusItem_->setToolTip(QStringLiteral("Quivane"));
  // The tray icon does not take ownership of the menu, so statusMenu_ must keep it alive.
  statusItem_->setContextMenu(statusMenu_.get());
  connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click. The context click is already served by setContextMenu, so it is
    // not handled again here.
    if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
  });
  statusItem_->show();
}

void AppDelegate::bringAppToFront() {
  if (!window_) return;
  // A minimised window has to leave that state first, since show() alone would keep it minimised.
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void AppDelegate::quitApp() { QApplication::quit(); }

void AppDelegate::openSupportMail() { platform::openLink(*workspace_, contacts_.supportMailLink()); }

void AppDelegate::openGuides() { platform::openLink(*workspace_, contacts_.guidesPage); }

void AppDelegate::showAboutPanel() {
  QMessageBox panel(window_);
  panel.setObjectName("aboutPanel");
  panel.setWindowTitle(QStringLiteral("About Quivane"));
  panel.setTextFormat(Qt::PlainText);
  // The logo character of the original title does not render here; the icon stands beside the name.
  panel.setText(QStringLiteral("Quivane"));
  panel.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
  panel.setInformativeText(aboutPanelText(contacts_));
  QPushButton* ok = panel.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* contact = contacts_.supportEmail.isEmpty()
                             ? nullptr
                             : panel.addButton(QStringLiteral("Contact Support"), QMessageBox::ActionRole);
  panel.setDefaultButton(ok);
  panel.setEscapeButton(ok);
  ui::prepareAlertTexts(panel);
  panel.exec();
  if (contact && panel.clickedButton() == contact) openSupportMail();
}

void AppDelegate::showHelpPanel() {
  QMessageBox panel(window_);
  panel.setObjectName("helpPanel");
  panel.setIcon(QMessageBox::Information);
  panel.setWindowTitle(QStringLiteral("Quivane Help & Support"));
  panel.setTextFormat(Qt::PlainText);
  panel.setText(QStringLiteral("Quivane Help & Support"));
  panel.setInformativeText(helpPanelText(contacts_));
  QPushButton* mail = contacts_.supportEmail.isEmpty()
                          ? nullptr
                          : panel.addButton(QStringLiteral("Email Support"), QMessageBox::AcceptRole);
  QPushButton* guides = contacts_.guidesPage.isEmpty()
                            ? nullptr
                            : panel.addButton(QStringLiteral("Visit Guides"), QMessageBox::ActionRole);
  QPushButton* close = panel.addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
  panel.setDefaultButton(mail ? mail : guides ? guides : close);
  ui::prepareAlertTexts(panel);
  panel.exec();
  QAbstractButton* clicked = panel.clickedButton();
  if (mail && clicked == mail)
    openSupportMail();
  else if (guides && clicked == guides)
    openGuides();
}
