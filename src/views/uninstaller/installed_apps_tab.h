#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class AppDetailPane;
class AppList;
class AppScanner;
class QLabel;
class QStackedWidget;
class ThemeManager;
class UninstallerState;

namespace ui {
class SearchField;
class ThemedSplitter;
}  // namespace ui

// The installed apps tab: a search field over the filtered application list (or the scan's
// progress, or "No applications found") beside the selected application's detail pane (or a
// placeholder). It reads and writes the page's search text and selection.
class InstalledAppsTab : public QWidget {
  Q_OBJECT
 public:
  InstalledAppsTab(AppScanner* appScanner, ThemeManager* themeManager, UninstallerState* state,
                   std::function<void()> onUninstallRequested, QWidget* parent = nullptr);

  enum class ListState { progress, empty, list };
  ListState listState() const;
  AppList* list() const { return list_; }
  ui::SearchField* searchField() const { return search_; }
  // The pane shown for the selection, or null while the placeholder shows.
  AppDetailPane* detailPane() const;
  ui::ThemedSplitter* splitter() const { return split_; }

 private:
  void refreshList();
  void refreshContent();
  void refreshDetail();
  void applyTheme();

  AppScanner* appScanner_;
  ThemeManager* themeManager_;
  UninstallerState* state_;
  std::function<void()> onUninstallRequested_;
  ui::ThemedSplitter* split_;
  ui::SearchField* search_;
  QStackedWidget* listStack_;
  QLabel* progressText_;
  AppList* list_;
  QStackedWidget* detailStack_;
  QWidget* detailHolder_;
  QPointer<AppDetailPane> pane_;
};
