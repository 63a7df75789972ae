/*
 * Supplies the colours the widgets draw with: fixed greys and system colours, the values read from
 * a theme, and the window palette. Theme colours are looked up when asked for and not kept here,
 * so a widget that stores them has to fetch them again, and onThemeChange gives it the moment to
 * do so.
 */
#include "widgets/colors.h"

#include "theme/app_theme.h"
#include "theme/theme_manager.h"

#include <algorithm>

namespace ui {

ThemeColors colorsOf(AppTheme theme) {
  // Positional initialisation: the order has to match the fields of ThemeColors.
  return ThemeColors{app_theme::background(theme), app_theme::cardBackground(theme), app_theme::border(theme),
                     app_theme::accent(theme), app_theme::secondaryAccent(theme)};
}

ThemeColors currentColors(const ThemeManager* manager) {
  // Without a manager the obsidian theme stands in, so callers may pass null.
  return colorsOf(manager ? manager->current() : AppTheme::obsidian);
}

// Does not run react at registration; the caller applies the first colours itself. The receiver is
// the connection's context, so Qt drops the connection when it is destroyed.
void onThemeChange(ThemeManager* manager, QObject* receiver, std::function<void()> react) {
  if (!manager) return;
  QObject::connect(manager, &ThemeManager::currentThemeNameChanged, receiver, [react = std::move(react)] { react(); });
}

QColor secondaryTextColor() { return QColor(0x98, 0x98, 0xA0); }

QColor withAlpha(QColor color, double opacity) {
  // Multiplies rather than replaces: alpha 0.5 with opacity 1.6 gives 0.8, and a fully transparent
  // colour stays so.
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return color;
}

namespace system_color {
QColor green() { return QColor(0x30, 0xD1, 0x58); }
QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
QColor red() { return QColor(0xFF, 0x45, 0x3A); }
QColor purple() { return QColor(0xBF, 0x5A, 0xF2); }
QColor cyan() { return QColor(0x64, 0xD2, 0xFF); }
QColor blue() { return QColor(0x0A, 0x84, 0xFF); }
QColor yellow() { return QColor(0xFF, 0xD6, 0x0A); }
QColor pink() { return QColor(0xFF, 0x37, 0x5F); }
QColor secondary() { return secondaryTextColor(); }
}  // namespace system_color

QPalette darkPalette() {
  QPalette p;
  const QColor window(0x1E, 0x1E, 0x22);
  const QColor base(0x16, 0x16, 0x1A);
  const QColor text(0xF2, 0xF2, 0xF5);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(0x2A, 0x2A, 0x30));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, secondaryTextColor());
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x2C, 0x2C, 0x32));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x3A, 0x3A, 0x40));
  p.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x36));
  p.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x2B));
  p.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x15));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x3A, 0x6E, 0xD8));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x4D, 0x9C, 0xFF));
  // The calls above set the colour for all groups, so the disabled greys must come after them or
  // be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x78));
  return p;
}

}  // namespace ui
