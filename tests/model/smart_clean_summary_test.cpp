/*
 * Checks that per-category byte counts stay plain sums while totals over several categories count
 * shared bytes once. Summaries are built either straight from five numbers or from categorised
 * paths through fromPaths, which also keeps the overlapping paths that later totals need for their
 * correction. The last test ties each category to its title in both directions.
 */
#include "model/smart_clean_summary.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

TEST(SmartCleanSummary, TotalAndFieldsByCategory) {
  EXPECT_EQ(SmartCleanSummary().totalReclaimableBytes(), 0);
  EXPECT_EQ(SmartCleanSummary().formattedTotal(), platform::formatFileBytes(0));

  // Each field fills its own decimal digit, so a field dropped or added twice would show in 54321.
  const SmartCleanSummary summary{1, 20, 300, 4000, 50000, {}};
  EXPECT_EQ(summary.totalReclaimableBytes(), 54321);
  EXPECT_EQ(summary.formattedTotal(), platform::formatFileBytes(54321));
  const std::vector<std::pair<SmartCleanCategory, int64_t>> fields = {
      {SmartCleanCategory::developerJunk, 1}, {SmartCleanCategory::orphanedResidue, 20},
      {SmartCleanCategory::appCaches, 300},   {SmartCleanCategory::logs, 4000},
      {SmartCleanCategory::trash, 50000}};
  for (const auto& [category, bytes] : fields) EXPECT_EQ(summary.bytes(category), bytes);
}

TEST(SmartCleanSummary, APathOfTwoCategoriesCountsOnceInEveryTotalButInEachField) {
  using C = SmartCleanCategory;
  auto at = [](C category, const char* path, int64_t size) {
    return SmartCleanPath{category, SizedPath{platform::Path(path), size}};
  };
  // The CocoaPods cache is developer junk, a user cache and an orphan; a removed app's cache is a
  // user cache and an orphan; an orphan folder holds a log folder; the rest overlap nothing.
  const SmartCleanSummary summary = SmartCleanSummary::fromPaths({
      at(C::developerJunk, "/h/Caches/CocoaPods", 600),
      at(C::developerJunk, "/h/Developer/DerivedData", 1),
      at(C::appCaches, "/h/Caches/CocoaPods", 600),
      at(C::appCaches, "/h/Caches/DeadApp", 50),
      at(C::appCaches, "/h/Caches/Other", 7000),
      at(C::orphanedResidue, "/h/Caches/CocoaPods", 600),
      at(C::orphanedResidue, "/h/Caches/DeadApp", 50),
      at(C::orphanedResidue, "/h/Support/Gone", 300),
      at(C::logs, "/h/Support/Gone/Logs", 20),
      at(C::trash, "/h/Trash/files/empty", 0),
  });
  // The fields keep full sums: 601 + 7650 + 950 + 20 comes to 9221, against a corrected total of
  // 7951. The difference is CocoaPods counted twice too often (1200), DeadApp once (50) and the
  // logs inside Gone (20).
  EXPECT_EQ(summary.developerJunkBytes, 601);
  EXPECT_EQ(summary.systemCacheBytes, 7650);
  EXPECT_EQ(summary.orphanedResidueBytes, 950);
  EXPECT_EQ(summary.logBytes, 20);
  EXPECT_EQ(summary.trashBytes, 0);
  // Three entries for CocoaPods, two for DeadApp, and Gone with its Logs folder.
  EXPECT_EQ(summary.overlappingPaths.size(), 7u);

  struct Case {
    std::set<C> categories;
    int64_t bytes;
  };
  // The correction depends on the chosen set. With orphans chosen, the 20 bytes of logs vanish
  // into the 300 of Gone; with logs and trash alone, nothing chosen contains them and they count
  // in full.
  const Case cases[] = {
      {{C::developerJunk, C::orphanedResidue, C::appCaches, C::logs, C::trash}, 1 + 600 + 50 + 7000 + 300},
      {{C::developerJunk}, 601},
      {{C::developerJunk, C::appCaches}, 1 + 600 + 50 + 7000},
      {{C::appCaches, C::orphanedResidue}, 600 + 50 + 7000 + 300},
      {{C::orphanedResidue, C::logs}, 600 + 50 + 300},
      {{C::logs, C::trash}, 20},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(summary.reclaimableBytes(c.categories), c.bytes) << c.categories.size();
  EXPECT_EQ(summary.totalReclaimableBytes(), 7951);
  EXPECT_EQ(summary.formattedTotal(), platform::formatFileBytes(7951));

  // Paths that overlap nothing keep the plain sums.
  const SmartCleanSummary apart = SmartCleanSummary::fromPaths({at(C::logs, "/h/a", 1), at(C::trash, "/h/b", 2)});
  // The last member is expected empty: without overlaps there is nothing to correct, and 1 + 2
  // stays 3.
  EXPECT_EQ(apart, (SmartCleanSummary{0, 0, 0, 1, 2, {}}));
  EXPECT_EQ(apart.totalReclaimableBytes(), 3);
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
  // The lookup is case-sensitive, and an unknown title gives no value instead of a default
  // category.
  EXPECT_EQ(smart_clean_category::fromRawValue("empty trash bin"), std::nullopt);
}
