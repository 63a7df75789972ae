#pragma once

#include "app/contact_settings.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
namespace platform {
class Workspace;
}

// Gives the application its frame on the desktop: its icon, the status item with its menu, and
// the About and Help panels. The menu's actions also stand in the window's menu bar. Without a
// support address or guides page the Help action is hidden.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(std::shared_ptr<platform::Workspace> workspace,
                       ContactSettings contacts = ContactSettings::configured(), QObject* parent = nullptr);
  ~AppDelegate() override;

  // Absent until launching has finished, and where the desktop has no tray.
  QSystemTrayIcon* statusItem() const { return statusItem_; }
  // The status menu (built at launch also where no tray shows it).
  QMenu* statusMenu() const { return statusMenu_.get(); }

  const ContactSettings& contacts() const { return contacts_; }

  // The window that bringAppToFront shows.
  void setMainWindow(QWidget* window) { window_ = window; }

  void applicationDidFinishLaunching();
  void bringAppToFront();
  void quitApp();
  void showAboutPanel();
  void showHelpPanel();
  void openSupportMail();
  void openGuides();

  // The entries of the status menu, in order, shared with the window's menu bar.
  QAction* storageStudioAction() const { return storageStudio_; }
  QAction* openStorageAction() const { return openStorage_; }
  QAction* aboutAction() const { return about_; }
  QAction* helpAction() const { return help_; }
  QAction* quitAction() const { return quit_; }

 private:
  void setupAppTrayItem();

  std::shared_ptr<platform::Workspace> workspace_;
  ContactSettings contacts_;
  QPointer<QWidget> window_;
  QSystemTrayIcon* statusItem_ = nullptr;
  std::unique_ptr<QMenu> statusMenu_;
  QAction* storageStudio_;
  QAction* openStorage_;
  QAction* about_;
  QAction* help_;
  QAction* quit_;
};

// The informative texts of the two panels; a contact that is empty leaves out its lines.
QString aboutPanelText(const ContactSettings& contacts);
QString helpPanelText(const ContactSettings& contacts);
