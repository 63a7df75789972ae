#pragma once

#include "app/navigation.h"

#include <QWidget>

class QLabel;
class QListWidget;
class SystemMonitor;
class ThemeManager;

namespace sidebar_detail {
class TelemetryFooter;
}

// The item role of a section row that holds its symbol name.
inline constexpr int kSectionSymbolRole = Qt::UserRole + 1;

// The first column of the main window: logo and wordmark, the eight sections and the telemetry
// footer. Reads and writes the window's selected section through setSelectedSection and the
// sectionChosen signal.
class SidebarView : public QWidget {
  Q_OBJECT
 public:
  SidebarView(ThemeManager* themeManager, SystemMonitor* systemMonitor, QWidget* parent = nullptr);

  void setSelectedSection(NavigationSection section);
  NavigationSection selectedSection() const { return selected_; }
  QListWidget* sectionList() const { return list_; }
  QWidget* footer() const;

 signals:
  void sectionChosen(NavigationSection section);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* logo_ = nullptr;
  ThemeManager* themeManager_;
  QListWidget* list_ = nullptr;
  sidebar_detail::TelemetryFooter* footer_ = nullptr;
  NavigationSection selected_ = NavigationSection::smartClean;
};

// Width of the footer's disk fill for a bar width and a usage percentage (at least 2 points).
double diskFillWidth(double barWidth, double usagePercent);
// "CPU: 42%" and "RAM: 42%": the percentage rounded to a whole number.
QString cpuFooterText(double percent);
QString ramFooterText(double percent);
