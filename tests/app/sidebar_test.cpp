/*
 * Checks the sidebar footer's figures as rounded text, the width of its disk bar, and that a theme
 * change reaches labels already built.
 */
#include "app/sidebar.h"

#include "engines/system_monitor.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"

#include <QLabel>
#include <QSettings>
#include <gtest/gtest.h>

TEST(Sidebar, FooterFigures) {
  EXPECT_EQ(cpuFooterText(99.6), "CPU: 100%");
  EXPECT_EQ(cpuFooterText(0.4), "CPU: 0%");
  EXPECT_EQ(ramFooterText(42.4), "RAM: 42%");
  // At zero the fill keeps a width of 2 instead of vanishing; higher up it follows the percentage,
  // so 50 of 200 gives 100.
  EXPECT_EQ(diskFillWidth(200, 0), 2);
  EXPECT_EQ(diskFillWidth(200, 100), 200);
  EXPECT_EQ(diskFillWidth(200, 50), 100);
}

TEST(Sidebar, ThemeChangeRecoloursTheFreeSpaceText) {
  // A theme name left in the settings by an earlier run could displace the obsidian colours
  // expected first.
  QSettings().remove(ThemeManager::kSettingsKey);
  ThemeManager manager;
  SystemMonitor monitor;
  SidebarView sidebar(&manager, &monitor);
  auto* free = sidebar.findChild<QLabel*>("diskFreeText");
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(free->text().endsWith(" free"));
  EXPECT_EQ(free->palette().color(QPalette::WindowText), app_theme::secondaryAccent(AppTheme::obsidian));
  manager.setCurrentThemeName("Deep Ocean");
  EXPECT_EQ(free->palette().color(QPalette::WindowText), app_theme::secondaryAccent(AppTheme::ocean));
  auto* row = sidebar.findChild<QWidget*>("diskRow");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->toolTip().startsWith("Total Available: "));
  EXPECT_TRUE(row->toolTip().endsWith(" purgeable snapshots)"));
  QSettings().remove(ThemeManager::kSettingsKey);
}
