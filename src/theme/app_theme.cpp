/*
 * Maps each theme to its display name and its colours through two constant tables. Names go both
 * ways through kTable, while the colour functions pick a row with palette() and convert one field
 * to QColor. Both tables have to cover the same themes.
 */
#include "theme/app_theme.h"

#include "model/enum_table.h"

namespace app_theme {

namespace {

struct Rgba {
  float red, green, blue, alpha;
  // fromRgbF takes components from 0 to 1, so the table values stay in that range.
  QColor color() const { return QColor::fromRgbF(red, green, blue, alpha); }
};

constexpr EnumEntry<AppTheme> kEntries[] = {
    {AppTheme::obsidian, "Obsidian Dark"},
    {AppTheme::forest, "Forest Emerald"},
    {AppTheme::ocean, "Deep Ocean"},
    {AppTheme::aurora, "Aurora Borealis"},
};
constexpr auto kTable = enumTable(kEntries);

// The five colours of each theme, in the table's order.
struct Palette {
  Rgba background, cardBackground, border, accent, secondaryAccent;
};

// Rows are found by position, not by name, so they must follow the enum's declaration order;
// swapping two would silently swap their colours.
constexpr Palette kPalettes[] = {
    {{0.05f, 0.05f, 0.07f, 1},
     {1, 1, 1, 0.04f},
     {1, 1, 1, 0.08f},
     {1.0f, 0.2f, 0.35f, 1},
     {1.0f, 0.45f, 0.2f, 1}},
    {{0.04f, 0.08f, 0.06f, 1},
     {0.07f, 0.16f, 0.11f, 0.4f},
     {0.2f, 0.6f, 0.4f, 0.25f},
     {0.18f, 0.82f, 0.48f, 1},
     {0.4f, 0.9f, 0.6f, 1}},
    {{0.04f, 0.07f, 0.12f, 1},
     {0.08f, 0.14f, 0.24f, 0.4f},
     {0.2f, 0.5f, 0.9f, 0.25f},
     {0.24f, 0.64f, 1.0f, 1},
     {0.1f, 0.85f, 0.85f, 1}},
    {{0.08f, 0.04f, 0.10f, 1},
     {0.16f, 0.08f, 0.20f, 0.4f},
     {0.7f, 0.3f, 0.8f, 0.25f},
     {0.85f, 0.35f, 0.95f, 1},
     {0.55f, 0.4f, 0.98f, 1}},
};

// Ocean has the value 2 and gets the third row. There is no bounds check, so the argument must be
// a declared theme.
const Palette& palette(AppTheme theme) { return kPalettes[static_cast<size_t>(theme)]; }

}  // namespace

QString rawValue(AppTheme theme) { return kTable.rawValue(theme); }
std::optional<AppTheme> fromRawValue(const QString& rawValue) { return kTable.fromRawValue(rawValue); }
const std::array<AppTheme, 4>& allCases() { return kTable.allCases(); }

QColor background(AppTheme theme) { return palette(theme).background.color(); }
QColor cardBackground(AppTheme theme) { return palette(theme).cardBackground.color(); }
QColor border(AppTheme theme) { return palette(theme).border.color(); }
QColor accent(AppTheme theme) { return palette(theme).accent.color(); }
QColor secondaryAccent(AppTheme theme) { return palette(theme).secondaryAccent.color(); }

}  // namespace app_theme
