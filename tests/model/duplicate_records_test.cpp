/*
 * Checks the records behind a list of duplicate files: the space a group counts as wasted,
 * identity by generated id, and the texts shown for a file. Expected texts come from the platform
 * formatters, so these tests fix which formatter is used and not its wording.
 */
#include "model/duplicate_records.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Two calls with the same arguments differ only in the generated id, which the identity test
// relies on.
DuplicateFileItem item(bool selected, const std::string& name = "a.mov", int64_t size = 2'000'000) {
  return DuplicateFileItem(platform::Path("/x") / name, name, "/x/" + name, size,
                           QDateTime::fromSecsSinceEpoch(1'700'000'000), selected);
}

}  // namespace

TEST(DuplicateRecords, WastedSizeCountsSelectedCopies) {
  // Wasted size is the file size times the number of selected copies. Two of three selected give
  // 4,000,000, and so do two of two, so no copy is held back as the one to keep.
  const std::vector<std::pair<std::vector<bool>, int64_t>> cases = {
      {{}, 0}, {{false, false}, 0}, {{false, true}, 2'000'000}, {{false, true, true}, 4'000'000}, {{true, true}, 4'000'000}};
  for (const auto& [selection, wasted] : cases) {
    std::vector<DuplicateFileItem> files;
    for (bool selected : selection) files.push_back(item(selected));
    const DuplicateGroup group(2'000'000, files);
    EXPECT_EQ(group.wastedSize(), wasted);
    EXPECT_EQ(group.formattedWastedSize(), platform::formatFileBytes(wasted));
    EXPECT_EQ(group.formattedSize(), platform::formatFileBytes(2'000'000));
  }
}

TEST(DuplicateRecords, IdentityIsTheIdAlone) {
  const DuplicateFileItem a = item(false), b = item(false);
  EXPECT_NE(a.id(), b.id());
  EXPECT_FALSE(a == b);
  DuplicateFileItem copy = a;
  copy.setSelected(true);
  EXPECT_TRUE(copy == a);
  EXPECT_EQ(std::hash<DuplicateFileItem>()(copy), std::hash<DuplicateFileItem>()(a));
  EXPECT_NE(DuplicateGroup(1, {}).id(), DuplicateGroup(1, {}).id());
}

TEST(DuplicateRecords, DisplayTexts) {
  // The byte 0xff cannot occur in valid UTF-8, so this name shows whether name() returns the bytes
  // unchanged.
  const DuplicateFileItem file(platform::Path("/x/caf\xff.mov"), "caf\xff.mov", "/x/caf\xff.mov", 5,
                               QDateTime::fromSecsSinceEpoch(1'700'000'000), false);
  EXPECT_EQ(file.name(), "caf\xff.mov");  // bytes as listed
  EXPECT_EQ(file.displayName(), platform::displayName("caf\xff.mov"));
  EXPECT_EQ(file.formattedDate(), platform::formatMediumDateShortTime(QDateTime::fromSecsSinceEpoch(1'700'000'000)));
}
