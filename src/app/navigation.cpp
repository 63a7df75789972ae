/*
 * Maps the window's sections and the storage section's two renderings to their raw text and symbol
 * name and back, by handing each question to a constant table built once per enumeration. The
 * sidebar fills its rows from allCases and turns a chosen row back into a section by the same
 * index, so the order of that array is part of the contract.
 */
#include "app/navigation.h"

#include "model/enum_table.h"

namespace navigation_section {

namespace {
// Kept in the order of the enumerators. The text is title and raw value in one, so rewording a
// title also changes the identity that rawValue returns.
constexpr EnumEntry<NavigationSection> kEntries[] = {
    {NavigationSection::smartClean, "Smart Care", "bolt.shield.fill"},
    {NavigationSection::treemap, "Storage Lucigram", "square.grid.2x2.fill"},
    {NavigationSection::duplicates, "Duplicate Hunter", "doc.on.doc.fill"},
    {NavigationSection::uninstaller, "App Uninstaller", "trash.fill"},
    {NavigationSection::junk, "Junk & Dev Cache", "sparkles"},
    {NavigationSection::search, "Intelligent Search", "magnifyingglass"},
    {NavigationSection::monitor, "Live Telemetry", "gauge.with.needle.fill"},
    {NavigationSection::settings, "Themes & Settings", "paintpalette.fill"},
};
constexpr auto kTable = enumTable(kEntries);
}  // namespace

QString rawValue(NavigationSection section) { return kTable.rawValue(section); }
std::optional<NavigationSection> fromRawValue(const QString& raw) { return kTable.fromRawValue(raw); }
const std::array<NavigationSection, 8>& allCases() { return kTable.allCases(); }
QString iconName(NavigationSection section) { return kTable.iconName(section); }

}  // namespace navigation_section

namespace storage_visualizer_mode {

namespace {
constexpr EnumEntry<StorageVisualizerMode> kEntries[] = {
    {StorageVisualizerMode::colorRings, "Color Rings", "circle.circle.fill"},
    {StorageVisualizerMode::treemap, "Treemap", "square.grid.2x2.fill"},
};
constexpr auto kTable = enumTable(kEntries);
}  // namespace

QString rawValue(StorageVisualizerMode mode) { return kTable.rawValue(mode); }
std::optional<StorageVisualizerMode> fromRawValue(const QString& raw) { return kTable.fromRawValue(raw); }
const std::array<StorageVisualizerMode, 2>& allCases() { return kTable.allCases(); }
QString iconName(StorageVisualizerMode mode) { return kTable.iconName(mode); }

}  // namespace storage_visualizer_mode
