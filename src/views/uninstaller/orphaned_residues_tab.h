#pragma once

#include <QWidget>

class AppScanner;
class QLabel;
class QStackedWidget;
class ResidueList;
class ThemeManager;

// The orphaned residues tab: the summary with the total size of every listed item, and the
// residue list (each row with its own "Trash" button), or the empty state.
class OrphanedResiduesTab : public QWidget {
  Q_OBJECT
 public:
  OrphanedResiduesTab(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

  bool showsEmptyState() const;
  ResidueList* list() const { return list_; }
  QLabel* totalLabel() const { return total_; }

 private:
  void refresh();
  void applyTheme();

  AppScanner* appScanner_;
  ThemeManager* themeManager_;
  QLabel* total_;
  QStackedWidget* content_;
  ResidueList* list_;
};
