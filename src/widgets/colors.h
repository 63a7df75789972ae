#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QObject;
class ThemeManager;
enum class AppTheme : uint8_t;

// The colours of the always-dark window: the secondary text grey, the system's named colours, the
// five colours of each theme and the window palette.
namespace ui {

// The one secondary text colour of the always-dark window.
QColor secondaryTextColor();
// `color` with its opacity multiplied by `opacity` (clamped to 0...1).
QColor withAlpha(QColor color, double opacity);

// The system's named colours, in their dark-appearance values.
namespace system_color {
QColor green();
QColor orange();
QColor red();
QColor purple();
QColor cyan();
QColor blue();
QColor yellow();
QColor pink();
QColor secondary();
}  // namespace system_color

// The five colours of a theme.
struct ThemeColors {
  QColor background;
  QColor cardBackground;
  QColor border;
  QColor accent;
  QColor secondaryAccent;
};
ThemeColors colorsOf(AppTheme theme);
// The colours of the manager's current theme.
ThemeColors currentColors(const ThemeManager* manager);
// Calls `react` (in the context of `receiver`) whenever the manager announces a new choice.
void onThemeChange(ThemeManager* manager, QObject* receiver, std::function<void()> react);

// The always-dark palette of the Fusion style.
QPalette darkPalette();

}  // namespace ui
