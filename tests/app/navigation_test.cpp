/*
 * Pins the order, raw strings and icon names of the sidebar sections and of the two storage
 * visualiser modes. Each table is walked by index, so the order of allCases() is checked along
 * with the texts, and a case that is moved or renamed fails here. Raw strings are also sent back
 * through fromRawValue, which returns an empty optional when nothing matches exactly.
 */
#include "app/navigation.h"

#include <gtest/gtest.h>

TEST(NavigationSection, CasesInSidebarOrderWithTitlesAndSymbols) {
  const std::pair<const char*, const char*> expected[] = {
      {"Smart Care", "bolt.shield.fill"},       {"Storage Lucigram", "square.grid.2x2.fill"},
      {"Duplicate Hunter", "doc.on.doc.fill"},  {"App Uninstaller", "trash.fill"},
      {"Junk & Dev Cache", "sparkles"},         {"Intelligent Search", "magnifyingglass"},
      {"Live Telemetry", "gauge.with.needle.fill"}, {"Themes & Settings", "paintpalette.fill"},
  };
  const auto& cases = navigation_section::allCases();
  // Fatal, because the loop indexes expected by the position in cases: a ninth case would read
  // past its eight rows.
  ASSERT_EQ(cases.size(), 8u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(navigation_section::rawValue(cases[i]), QString::fromUtf8(expected[i].first));
    EXPECT_EQ(navigation_section::iconName(cases[i]), QString::fromUtf8(expected[i].second));
    EXPECT_EQ(navigation_section::fromRawValue(navigation_section::rawValue(cases[i])), cases[i]);
  }
}

TEST(NavigationSection, RawValueMatchIsExactAndCaseSensitive) {
  for (const char* text : {"smart care", "SMART CARE", "Smart Care ", "", "Storage"})
    EXPECT_FALSE(navigation_section::fromRawValue(QString::fromUtf8(text)).has_value()) << text;
}

TEST(StorageVisualizerMode, TwoModesInOrder) {
  const auto& modes = storage_visualizer_mode::allCases();
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(storage_visualizer_mode::rawValue(modes[0]), "Color Rings");
  EXPECT_EQ(storage_visualizer_mode::iconName(modes[0]), "circle.circle.fill");
  EXPECT_EQ(storage_visualizer_mode::rawValue(modes[1]), "Treemap");
  EXPECT_EQ(storage_visualizer_mode::iconName(modes[1]), "square.grid.2x2.fill");
  EXPECT_EQ(storage_visualizer_mode::fromRawValue("Treemap"), StorageVisualizerMode::treemap);
  EXPECT_FALSE(storage_visualizer_mode::fromRawValue("treemap").has_value());
}
