#pragma once

#include <QWidget>

class AppScanner;
class ThemeManager;

// The "App Uninstaller" page (not built yet: shows its title only and starts no work).
class AppUninstallerView : public QWidget {
  Q_OBJECT
 public:
  AppUninstallerView(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

 private:
  AppScanner* appScanner_;
  ThemeManager* themeManager_;
};
