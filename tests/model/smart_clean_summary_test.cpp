#include "model/smart_clean_summary.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

TEST(SmartCleanSummary, TotalAndFieldsByCategory) {
  EXPECT_EQ(SmartCleanSummary().totalReclaimableBytes(), 0);
  EXPECT_EQ(SmartCleanSummary().formattedTotal(), platform::formatFileBytes(0));

  const SmartCleanSummary summary{1, 20, 300, 4000, 50000};
  EXPECT_EQ(summary.totalReclaimableBytes(), 54321);
  EXPECT_EQ(summary.formattedTotal(), platform::formatFileBytes(54321));
  const std::vector<std::pair<SmartCleanCategory, int64_t>> fields = {
      {SmartCleanCategory::developerJunk, 1}, {SmartCleanCategory::orphanedResidue, 20},
      {SmartCleanCategory::appCaches, 300},   {SmartCleanCategory::logs, 4000},
      {SmartCleanCategory::trash, 50000}};
  for (const auto& [category, bytes] : fields) EXPECT_EQ(summary.bytes(category), bytes);
}

TEST(SmartCleanCategory, RawValuesAreTheManifestTitlesInOrder) {
  const std::vector<QString> titles = {"Developer & Build Caches", "Orphaned App Leftovers", "User Application Caches",
                                       "Diagnostic & Crash Logs", "Empty Trash Bin"};
  const auto& cases = smart_clean_category::allCases();
  ASSERT_EQ(cases.size(), titles.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(smart_clean_category::rawValue(cases[i]), titles[i]);
    EXPECT_EQ(smart_clean_category::fromRawValue(titles[i]), cases[i]);
  }
  EXPECT_EQ(smart_clean_category::fromRawValue("empty trash bin"), std::nullopt);
}
