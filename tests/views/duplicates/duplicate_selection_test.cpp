/*
 * Checks the duplicate_selection helpers on groups built in memory: which copies autoSelect marks,
 * when toggleApplies accepts a click, and how the counts and sizes read as text. A group is
 * written as dates in seconds plus selection flags, and after a call the flags are read back as a
 * plain vector, so a case compares two short rows. In those flags true is a copy to be trashed and
 * false is one that stays.
 */
#include "views/duplicates/duplicate_selection.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

using namespace duplicate_selection;

namespace {

// A group of copies dated by the given seconds (in that order), the selection given by `selected`.
DuplicateGroup group(int64_t size, const std::vector<int>& seconds, const std::vector<bool>& selected) {
  // The flags are read by the index of the dates, so `selected` needs at least as many entries as
  // `seconds`.
  std::vector<DuplicateFileItem> files;
  for (size_t i = 0; i < seconds.size(); ++i) {
    const std::string name = "f" + std::to_string(i);
    // Just the differences between the dates matter: seconds {1, 9, 9} give one older copy and two
    // of equal date. The names are f0, f1 and so on, the same in each group.
    files.emplace_back("/d/" + name, name, "/d/" + name, size, QDateTime::fromSecsSinceEpoch(1'600'000'000 + seconds[i]),
                       selected[i]);
  }
  return DuplicateGroup(size, std::move(files));
}

std::vector<bool> selection(const DuplicateGroup& g) {
  std::vector<bool> flags;
  for (const auto& file : g.files()) flags.push_back(file.isSelected());
  return flags;
}

}  // namespace

TEST(DuplicateSelection, AutoSelectKeepsOneCopyPerGroup) {
  // For {3, 1, 1} with keepNewest false the oldest date is 1, held by rows 1 and 2; the first of
  // them stays, which gives {true, false, true}.
  const struct {
    std::vector<int> dates;
    bool keepNewest;
    std::vector<bool> expected;
  } cases[] = {
      {{1, 2, 3}, false, {false, true, true}},        // oldest first as published: the first row stays
      {{1, 2, 3}, true, {true, true, false}},         // the newest is the last row
      {{5, 5, 5}, true, {false, true, true}},         // equal dates: the first of them
      {{5, 5, 5}, false, {false, true, true}},
      {{1, 9, 9}, true, {true, false, true}},         // the first of the rows with the latest date
      {{3, 1, 1}, false, {true, false, true}},
  };
  for (const auto& c : cases) {
    // Manual choices beforehand are overwritten; a second call changes nothing.
    std::vector<DuplicateGroup> groups = {group(10, c.dates, std::vector<bool>(c.dates.size(), false))};
    autoSelect(groups, c.keepNewest);
    EXPECT_EQ(selection(groups[0]), c.expected);
    // This call starts from the flags the first one left, so flipping flags instead of setting
    // them would fail here.
    autoSelect(groups, c.keepNewest);
    EXPECT_EQ(selection(groups[0]), c.expected);
  }
  // No groups, and a group without files: there is no copy to keep, so the search for one must
  // cope with an empty range.
  std::vector<DuplicateGroup> none;
  autoSelect(none, true);
  EXPECT_TRUE(none.empty());
  std::vector<DuplicateGroup> emptyGroup = {DuplicateGroup(10, {})};
  autoSelect(emptyGroup, false);
  EXPECT_TRUE(emptyGroup[0].files().empty());
}

TEST(DuplicateSelection, ACheckNeverSelectsTheLastKeptCopyAndStaleClicksDoNothing) {
  const std::vector<DuplicateGroup> two = {group(10, {1, 2}, {false, true})};
  const std::vector<DuplicateGroup> twoNone = {group(10, {1, 2}, {false, false})};
  const std::vector<DuplicateGroup> three = {group(10, {1, 2, 3}, {false, true, true})};
  const std::vector<DuplicateGroup> threeTwoKept = {group(10, {1, 2, 3}, {false, false, true})};
  // Ids are read from the built items. File 1 of `two` and of `three` agree in path, size and
  // date, yet the table expects them to be told apart, so a click is matched by id and not by
  // path.
  auto id = [](const std::vector<DuplicateGroup>& g, size_t file) { return g[0].files()[file].id(); };
  const struct {
    const std::vector<DuplicateGroup>* groups;
    size_t group, file;
    bool select;
    QUuid fileId;
    bool applies;
  } cases[] = {
      {&two, 0, 0, true, id(two, 0), false},        // the only unselected copy
      {&two, 0, 1, false, id(two, 1), true},        // unchecking always applies
      {&twoNone, 0, 0, true, id(twoNone, 0), true},
      {&twoNone, 0, 1, true, id(twoNone, 1), true},
      {&three, 0, 0, true, id(three, 0), false},
      {&three, 0, 2, false, id(three, 2), true},
      {&threeTwoKept, 0, 1, true, id(threeTwoKept, 1), true},
      {&threeTwoKept, 0, 0, true, id(threeTwoKept, 0), true},
      {&two, 1, 0, false, id(two, 0), false},       // a group past the list
      {&two, 0, 2, false, id(two, 1), false},       // a copy past the group
      {&two, 0, 1, false, id(three, 1), false},     // the copy there is another one now
      {&two, 0, 1, false, QUuid(), false},
  };
  for (const auto& c : cases) {
    // Names the failing case by its position and the requested state, as the table has no labels.
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.file << " " << c.select);
    EXPECT_EQ(toggleApplies(*c.groups, c.group, c.file, c.select, c.fileId), c.applies);
  }
}

TEST(DuplicateSelection, ToolbarHeaderAndAlertTexts) {
  const std::vector<DuplicateGroup> groups = {group(1'000'000, {1, 2, 3}, {false, true, true}),
                                              group(2'500'000, {1, 2}, {false, false})};
  // Two selected copies of 1'000'000 bytes. The second group has nothing selected and adds 0,
  // although it too holds a spare copy.
  EXPECT_EQ(totalWastedBytes(groups), 2'000'000);
  EXPECT_EQ(totalWastedBytes({}), 0);
  // The singular is for exactly 1; zero takes the plural, and 5000 has no thousands separator.
  EXPECT_EQ(setsText(0), "0 Duplicate Sets");
  EXPECT_EQ(setsText(1), "1 Duplicate Set");
  EXPECT_EQ(setsText(2), "2 Duplicate Sets");
  EXPECT_EQ(setsText(5000), "5000 Duplicate Sets");
  // The size part is built with the same formatter, so these lines fix the wording around it and
  // not the number format.
  EXPECT_EQ(wastedSpaceText(2'000'000), "Selected wasted space: " + platform::formatFileBytes(2'000'000));
  EXPECT_EQ(trashButtonText(0), "Trash Selected (" + platform::formatFileBytes(0) + ")");
  EXPECT_EQ(eachFileText(groups[1]), "Each file: " + platform::formatFileBytes(2'500'000));
  EXPECT_EQ(copiesText(1), "1 copy");
  EXPECT_EQ(copiesText(2), "2 copies");
  EXPECT_EQ(confirmationTitle(), "Trash Selected Duplicates?");
  EXPECT_EQ(confirmationMessage(),
            "Selected duplicate copies will be moved into the Trash. Original copies will remain untouched.");
  // The arguments are files moved, their bytes, and files that failed. With no failure the text
  // starts with "Successfully" and has one sentence.
  EXPECT_EQ(trashResultText(1, 1'000'000, 0),
            "Successfully moved 1 duplicate file (" + platform::formatFileBytes(1'000'000) + ") to Trash.");
  EXPECT_EQ(trashResultText(2, 2'000'000, 0),
            "Successfully moved 2 duplicate files (" + platform::formatFileBytes(2'000'000) + ") to Trash.");
  // Any failure drops "Successfully" and adds a second sentence. The two counts choose singular or
  // plural separately: 12 and 2 here, 1 and 1 below.
  EXPECT_EQ(trashResultText(12, 3'000'000, 2), "Moved 12 duplicate files (" + platform::formatFileBytes(3'000'000) +
                                                   ") to Trash. 2 files could not be moved.");
  EXPECT_EQ(trashResultText(1, 1'000'000, 1), "Moved 1 duplicate file (" + platform::formatFileBytes(1'000'000) +
                                                  ") to Trash. 1 file could not be moved.");
}
