#pragma once

#include <QWidget>

class DuplicateScanner;
class ThemeManager;

// The "Duplicate Hunter" page (not built yet: shows its title only and starts no work).
class DuplicateFinderView : public QWidget {
  Q_OBJECT
 public:
  DuplicateFinderView(DuplicateScanner* duplicateScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

 private:
  DuplicateScanner* duplicateScanner_;
  ThemeManager* themeManager_;
};
