/*
 * Checks the records that describe an installed application and the files it leaves behind. The
 * enum test walks one table to pin order, display names and icons, and converts each name back
 * through fromRawValue. The record tests pin identity, which follows a generated id and not the
 * field values, and the sizes AppInfo derives from its bundle size and its list of associated
 * items.
 */
#include "model/app_records.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(AssociatedFileType, TableOfCasesInDeclarationOrder) {
  struct Row {
    AssociatedFileType type;
    const char* raw;
    const char* icon;
  };
  const Row rows[] = {
      {AssociatedFileType::appBundle, "Application", "app.fill"},
      {AssociatedFileType::appSupport, "Application Support", "folder.badge.gearshape"},
      {AssociatedFileType::caches, "Caches", "bolt.horizontal.fill"},
      {AssociatedFileType::preferences, "Preferences", "slider.horizontal.3"},
      {AssociatedFileType::savedState, "Saved State", "clock.arrow.circlepath"},
      {AssociatedFileType::container, "Container Sandbox", "shippingbox.fill"},
      {AssociatedFileType::webkit, "WebKit Data", "safari.fill"},
      {AssociatedFileType::logs, "Logs", "doc.text.magnifyingglass"},
  };
  const auto& cases = associated_file_type::allCases();
  // ASSERT and not EXPECT, because the loop indexes rows by the size of cases and would run past
  // the array if a case had no row.
  ASSERT_EQ(cases.size(), std::size(rows));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(rows[i].raw);
    EXPECT_EQ(cases[i], rows[i].type);
    EXPECT_EQ(associated_file_type::rawValue(rows[i].type), QString::fromUtf8(rows[i].raw));
    EXPECT_EQ(associated_file_type::iconName(rows[i].type), QString::fromUtf8(rows[i].icon));
    EXPECT_EQ(associated_file_type::fromRawValue(QString::fromUtf8(rows[i].raw)), rows[i].type);
  }
}

TEST(AssociatedFileType, FromRawValueAcceptsOnlyExactDisplayNames) {
  // Each string misses a real name by a small margin, such as its case, a missing letter or a
  // trailing space. The lookup has to return an empty optional and not a default case.
  for (const char* raw : {"caches", "cache", "", "CACHES", "Caches ", "Saved Application State"}) {
    SCOPED_TRACE(raw);
    EXPECT_FALSE(associated_file_type::fromRawValue(QString::fromUtf8(raw)).has_value());
  }
}

TEST(AssociatedItem, IdentityByIdAloneAndSelectedByDefault) {
  const AssociatedItem a("/x/Caches/app", AssociatedFileType::caches, 2048);
  const AssociatedItem b("/x/Caches/app", AssociatedFileType::caches, 2048);
  EXPECT_TRUE(a.isSelected());
  EXPECT_NE(a, b);
  EXPECT_NE(a.id(), b.id());

  // A copy keeps the id, so it still equals and hashes like its source after its selection
  // changes. The flag itself belongs to each copy, so a stays selected.
  AssociatedItem copy = a;
  copy.setSelected(false);
  EXPECT_EQ(copy, a);
  EXPECT_EQ(std::hash<AssociatedItem>{}(copy), std::hash<AssociatedItem>{}(a));
  EXPECT_TRUE(a.isSelected());

  EXPECT_FALSE(AssociatedItem("/y", AssociatedFileType::logs, 1, false).isSelected());
  EXPECT_EQ(a.formattedSize(), "2 KB");
}

TEST(AppInfo, SizesSumEveryLeftoverSelectedOrNot) {
  auto bare = AppInfo::make("Bare", "com.example.bare", "1.0", "/Applications/Bare.app", 5'000'000);
  EXPECT_EQ(bare->leftoverSize(), 0);
  EXPECT_EQ(bare->totalSize(), 5'000'000);
  EXPECT_EQ(bare->formattedLeftoverSize(), "Zero KB");

  auto app = AppInfo::make("Demo", "com.example.demo", "2.0", "/Applications/Demo.app", 5'000'000,
                           {AssociatedItem("/a", AssociatedFileType::caches, 1'000'000),
                            AssociatedItem("/b", AssociatedFileType::logs, 500'000)});
  EXPECT_EQ(app->leftoverSize(), 1'500'000);
  EXPECT_EQ(app->totalSize(), 6'500'000);
  // Deselecting an item must leave the sums alone: 1,000,000 + 500,000 stays 1,500,000, and the
  // bundle's 5,000,000 brings the total to 6,500,000.
  app->mutableAssociatedItems()[0].setSelected(false);
  EXPECT_EQ(app->leftoverSize(), 1'500'000);
  EXPECT_EQ(app->totalSize(), 6'500'000);
  EXPECT_EQ(app->formattedBundleSize(), "5 MB");
  EXPECT_EQ(app->formattedLeftoverSize(), "1.5 MB");
  EXPECT_EQ(app->formattedTotalSize(), "6.5 MB");
  EXPECT_FALSE(app->icon().has_value());
}

TEST(AppInfo, InstancesFromIdenticalArgumentsAreDistinct) {
  auto a = AppInfo::make("Same", "com.same", "1.0", "/Applications/Same.app", 10);
  auto b = AppInfo::make("Same", "com.same", "1.0", "/Applications/Same.app", 10);
  // The handles are dereferenced so that the records are compared and not the handles themselves.
  EXPECT_TRUE(*a == *a);
  EXPECT_FALSE(*a == *b);
  const QSet<QUuid> ids = {a->id(), b->id()};
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(std::hash<AppInfo>{}(*a), qHash(a->id()));
}

}  // namespace
