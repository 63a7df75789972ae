#pragma once

#include <QWidget>

class JunkScanner;
class ThemeManager;

// The "Junk & Dev Cache" page (not built yet: shows its title only and starts no work).
class JunkCleanerView : public QWidget {
  Q_OBJECT
 public:
  JunkCleanerView(JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

 private:
  JunkScanner* junkScanner_;
  ThemeManager* themeManager_;
};
