#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The sections of the main window, in sidebar order.
enum class NavigationSection : uint8_t {
  smartClean,
  treemap,
  duplicates,
  uninstaller,
  junk,
  search,
  monitor,
  settings,
};

namespace navigation_section {

// The sidebar title; also the identity and raw value.
QString rawValue(NavigationSection section);
std::optional<NavigationSection> fromRawValue(const QString& rawValue);
const std::array<NavigationSection, 8>& allCases();
QString iconName(NavigationSection section);

}  // namespace navigation_section

// The two renderings of the storage section.
enum class StorageVisualizerMode : uint8_t {
  colorRings,
  treemap,
};

namespace storage_visualizer_mode {

QString rawValue(StorageVisualizerMode mode);
std::optional<StorageVisualizerMode> fromRawValue(const QString& rawValue);
const std::array<StorageVisualizerMode, 2>& allCases();
QString iconName(StorageVisualizerMode mode);

}  // namespace storage_visualizer_mode
