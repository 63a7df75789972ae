#pragma once

#include <QWidget>

class SmartCleanEngine;
class ThemeManager;

// The "Smart Care" page (not built yet: shows its title only and starts no work).
class SmartCleanDashboardView : public QWidget {
  Q_OBJECT
 public:
  SmartCleanDashboardView(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent = nullptr);

 private:
  SmartCleanEngine* smartEngine_;
  ThemeManager* themeManager_;
};
