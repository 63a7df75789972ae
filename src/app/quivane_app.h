#pragma once

#include "app/shell_services.h"
#include "engines/environment.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

class AppDelegate;
class MainWindowView;

// The application: its delegate and one window showing the main window view, with the menu-bar
// commands. The window is always dark and never smaller than 1040 by 680.
class QuivaneApp : public QObject {
  Q_OBJECT
 public:
  explicit QuivaneApp(Environment environment = Environment::system(),
                      ShellServices services = ShellServices::system());
  ~QuivaneApp() override;

  AppDelegate* appDelegate() const { return delegate_.get(); }
  QMainWindow* window() const { return window_.get(); }
  MainWindowView* mainView() const { return view_; }

  // Shows the window and finishes launching.
  void launch();

 private:
  void installCommands();

  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<QMainWindow> window_;
  MainWindowView* view_ = nullptr;
};

// Names the application to the desktop: its organisation, name and version, and the desktop entry
// that gives its windows their icon and name.
void setApplicationIdentity();

// Whether a window can be shown: the platform plug-in asked for (the -platform argument, else
// QT_QPA_PLATFORM) is one that draws without a display server (offscreen, minimal, ...), or
// DISPLAY (xcb) or WAYLAND_DISPLAY (wayland) names one. `variable` reads the environment.
bool hasGraphicalSession(int argc, const char* const* argv, const std::function<std::string(const char*)>& variable);

// Before the application object exists: without a graphical session, writes one line saying so to
// `errors` and gives the exit status; otherwise nullopt.
std::optional<int> refuseWithoutGraphicalSession(int argc, const char* const* argv,
                                                 const std::function<std::string(const char*)>& variable,
                                                 std::ostream& errors);
