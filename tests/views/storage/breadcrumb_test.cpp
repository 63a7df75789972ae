#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "storage_test_support.h"
#include "theme/theme_manager.h"
#include "views/storage/breadcrumb_view.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace storage_test;

TEST(Breadcrumb, PathChainFollowsParents) {
  const FileItemPtr root = build(folder("", {folder("a", {folder("b", {folder("c", {file("f.zip", 1, FileCategory::archive)})})})}));
  const FileItemPtr c = childNamed(childNamed(childNamed(root, "a"), "b"), "c");
  const FileItemList chain = buildPathChain(c);
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain.front(), root);
  EXPECT_EQ(chain.back(), c);
  EXPECT_EQ(buildPathChain(root), FileItemList{root});
}

TEST(Breadcrumb, ElementsChevronsAndClicks) {
  ThemeManager theme;
  const FileItemPtr root = build(folder("", {folder("a & <b>", {folder("c", {file("f.zip", 1, FileCategory::archive)})})}));
  const FileItemPtr a = childNamed(root, "a & <b>");
  const FileItemPtr c = childNamed(a, "c");
  FileItemList navigated;
  BreadcrumbView crumb(&theme, c, [&](const FileItemPtr& item) { navigated.push_back(item); });
  showSized(crumb, {600, 40});
  const auto& elements = crumb.elements();
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(ui::literalText("/"), elements[0]->text());
  EXPECT_EQ(elements[1]->text(), ui::literalText("a & <b>"));  // shown as is, "&" not a mnemonic
  EXPECT_EQ(crumb.findChildren<QLabel*>("breadcrumbChevron").size(), 2);
  for (size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ(elements[i]->property("highlighted").toBool(), i == 2);
    EXPECT_EQ(elements[i]->property("symbolName").toString(), i == 2 ? "folder.fill" : "folder");
  }
  QTest::mouseClick(elements[0], Qt::LeftButton);
  QTest::mouseClick(elements[2], Qt::LeftButton);
  EXPECT_EQ(navigated, (FileItemList{root, c}));

  crumb.setCurrentItem(root);
  ASSERT_EQ(crumb.elements().size(), 1u);
  EXPECT_TRUE(crumb.elements()[0]->property("highlighted").toBool());
  EXPECT_EQ(crumb.elements()[0]->property("symbolName").toString(), "folder.fill");

  crumb.setCurrentItem(childNamed(c, "f.zip"));
  EXPECT_EQ(crumb.elements().back()->property("symbolName").toString(), "archivebox.fill");
}
