#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The four colour themes, in declaration order.
enum class AppTheme : uint8_t {
  obsidian,
  forest,
  ocean,
  aurora,
};

namespace app_theme {

// Display name; also the identity and raw value.
QString rawValue(AppTheme theme);
// Exact, case-sensitive match of a display name.
std::optional<AppTheme> fromRawValue(const QString& rawValue);
const std::array<AppTheme, 4>& allCases();

// sRGB colours of the palette; translucent ones carry their opacity in alpha.
QColor background(AppTheme theme);       // window and sheet backdrop
QColor cardBackground(AppTheme theme);   // cards, panels, tiles
QColor border(AppTheme theme);           // outlines and dividers
QColor accent(AppTheme theme);           // primary highlight
QColor secondaryAccent(AppTheme theme);  // second highlight, second gradient stop

}  // namespace app_theme
