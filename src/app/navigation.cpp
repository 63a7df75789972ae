#include "app/navigation.h"

namespace navigation_section {

QString rawValue(NavigationSection section) {
  switch (section) {
    case NavigationSection::smartClean: return QStringLiteral("Smart Care");
    case NavigationSection::treemap: return QStringLiteral("Storage Lucigram");
    case NavigationSection::duplicates: return QStringLiteral("Duplicate Hunter");
    case NavigationSection::uninstaller: return QStringLiteral("App Uninstaller");
    case NavigationSection::junk: return QStringLiteral("Junk & Dev Cache");
    case NavigationSection::search: return QStringLiteral("Intelligent Search");
    case NavigationSection::monitor: return QStringLiteral("Live Telemetry");
    case NavigationSection::settings: return QStringLiteral("Themes & Settings");
  }
  return {};
}

std::optional<NavigationSection> fromRawValue(const QString& raw) {
  for (NavigationSection section : allCases())
    if (rawValue(section) == raw) return section;
  return std::nullopt;
}

const std::array<NavigationSection, 8>& allCases() {
  static const std::array<NavigationSection, 8> cases = {
      NavigationSection::smartClean, NavigationSection::treemap, NavigationSection::duplicates,
      NavigationSection::uninstaller, NavigationSection::junk, NavigationSection::search,
      NavigationSection::monitor, NavigationSection::settings};
  return cases;
}

QString iconName(NavigationSection section) {
  switch (section) {
    case NavigationSection::smartClean: return QStringLiteral("bolt.shield.fill");
    case NavigationSection::treemap: return QStringLiteral("square.grid.2x2.fill");
    case NavigationSection::duplicates: return QStringLiteral("doc.on.doc.fill");
    case NavigationSection::uninstaller: return QStringLiteral("trash.fill");
    case NavigationSection::junk: return QStringLiteral("sparkles");
    case NavigationSection::search: return QStringLiteral("magnifyingglass");
    case NavigationSection::monitor: return QStringLiteral("gauge.with.needle.fill");
    case NavigationSection::settings: return QStringLiteral("paintpalette.fill");
  }
  return {};
}

}  // namespace navigation_section

namespace storage_visualizer_mode {

QString rawValue(StorageVisualizerMode mode) {
  switch (mode) {
    case StorageVisualizerMode::colorRings: return QStringLiteral("Color Rings");
    case StorageVisualizerMode::treemap: return QStringLiteral("Treemap");
  }
  return {};
}

std::optional<StorageVisualizerMode> fromRawValue(const QString& raw) {
  for (StorageVisualizerMode mode : allCases())
    if (rawValue(mode) == raw) return mode;
  return std::nullopt;
}

const std::array<StorageVisualizerMode, 2>& allCases() {
  static const std::array<StorageVisualizerMode, 2> cases = {StorageVisualizerMode::colorRings,
                                                             StorageVisualizerMode::treemap};
  return cases;
}

QString iconName(StorageVisualizerMode mode) {
  switch (mode) {
    case StorageVisualizerMode::colorRings: return QStringLiteral("circle.circle.fill");
    case StorageVisualizerMode::treemap: return QStringLiteral("square.grid.2x2.fill");
  }
  return {};
}

}  // namespace storage_visualizer_mode
