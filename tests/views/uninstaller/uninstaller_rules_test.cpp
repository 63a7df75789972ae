/*
 * Checks the functions that supply the uninstaller view's filtering, layout choice and wording, as
 * plain input and output with no widget created. Search, layout and result cases are rows of
 * tables, each run through a single assertion. Texts are compared whole, so a change of wording or
 * punctuation in the rules has to be made here too. Sizes are the exception: their expected text
 * is built with platform::formatFileBytes, so these tests do not fix its format.
 */
#include "views/uninstaller/uninstaller_rules.h"

#include "platform/formatters.h"

#include <gtest/gtest.h>

using namespace uninstaller;

namespace {

// The entries tell the kinds of match apart: "Foo Editor" and "foo" share a word but differ in
// case and in what follows it, while "acme" occurs only in identifiers.
std::vector<AppInfoPtr> sampleApps() {
  return {
      AppInfo::make("Foo Editor", "com.acme.fooeditor", "2.0", "/Applications/Foo Editor.app", 900),
      AppInfo::make("Bar", "org.example.bar", "1.0", "/Applications/Bar.app", 800),
      AppInfo::make("foo", "unknown.foo", "1.0", "/Applications/foo.app", 700),
      AppInfo::make("Quill", "com.acme.quill", "1.0", "/Applications/Quill.app", 600),
  };
}

// Keeps order and duplicates, so comparing the result also checks that the filter preserves the
// list order, and a failure prints names instead of pointers.
std::vector<std::string> names(const std::vector<AppInfoPtr>& apps) {
  std::vector<std::string> out;
  for (const AppInfoPtr& app : apps) out.push_back(app->name());
  return out;
}

}  // namespace

TEST(UninstallerRules, FilterMatchesNameOrIdentifierAsTypedIgnoringCase) {
  const auto apps = sampleApps();
  const std::vector<std::string> all = {"Foo Editor", "Bar", "foo", "Quill"};
  // Text that is not blank is matched untrimmed: "foo " is found in "Foo Editor" but not in "foo",
  // where nothing follows the word, and " foo" is found nowhere.
  const struct {
    QString search;
    std::vector<std::string> expected;
  } cases[] = {
      {"", all},
      {"   ", all},                         // only spaces: the emptiness test trims
      {"\t ", all},
      {"FOO", {"Foo Editor", "foo"}},       // case ignored, order kept
      {"foo ", {"Foo Editor"}},             // the trailing space takes part in the match
      {" foo", {}},
      {"acme", {"Foo Editor", "Quill"}},    // bundle identifiers match too
      {"ORG.EXAMPLE", {"Bar"}},
      {"unknown.", {"foo"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search.toStdString());
    EXPECT_EQ(names(filteredApps(apps, c.search)), c.expected);
  }
  // The input reads space, tab, a, b, tab, space, so mixed runs of both characters go from either
  // end. QString::trimmed() would not do here, as it also removes line breaks.
  EXPECT_EQ(trimmedSpaces(QStringLiteral(" \tab\t ")), QStringLiteral("ab"));
  EXPECT_EQ(trimmedSpaces(QStringLiteral("\nab")), QStringLiteral("\nab"));  // line breaks stay
}

TEST(UninstallerRules, ControlsGoUnderTheTitlesWhenTheRowCannotHoldBoth) {
  // A row must hold titles, controls and spacing: 530 + 440 + 6 = 976. An exact fit stays on one
  // line, and 975 moves the controls below. The all-zero row needs 0 and has 0, so it fits too.
  const struct {
    int row, titles, controls, spacing;
    bool below;
  } cases[] = {
      {1000, 530, 440, 6, false}, {976, 530, 440, 6, false}, {975, 530, 440, 6, true},
      {778, 530, 440, 6, true},   {300, 530, 440, 6, true},  {0, 0, 0, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(controlsBelowTitles(c.row, c.titles, c.controls, c.spacing), c.below) << c.row;
}

TEST(UninstallerRules, HeaderAndAlertTexts) {
  EXPECT_EQ(installedTabTitle(40), "Installed Apps (40)");
  EXPECT_EQ(orphanedTabTitle(0), "Orphaned Residues (0)");
  EXPECT_EQ(orphanedTabTitle(1234), "Orphaned Residues (1234)");  // no grouping

  // The name contains &, < and > to pin that the title carries them unescaped.
  const AppInfoPtr app = AppInfo::make("R&D <Tool>", "com.example.rd", "1.0", "/Applications/R&D <Tool>.app", 1);
  EXPECT_EQ(confirmationTitle(app.get()), "Uninstall R&D <Tool>?");
  EXPECT_EQ(confirmationTitle(nullptr), "Uninstall App?");
  EXPECT_EQ(confirmationMessage(),
            "This will move the application bundle and all selected ~/Library leftover files into the Trash. "
            "You can restore them from Trash if needed.");
  EXPECT_EQ(versionText(*app), "v1.0");
}

TEST(UninstallerRules, ResultTextSaysWhatHappened) {
  auto result = [](bool success, std::optional<QString> error, int unmoved) {
    AppScanner::UninstallResult r;
    r.success = success;
    r.error = std::move(error);
    r.unmovedLeftoverCount = unmoved;
    return r;
  };
  auto hidden = [](AppScanner::UninstallResult r, int count) {
    r.hiddenTrashCount = count;
    return r;
  };
  const QString refused =
      QStringLiteral("Could not move Demo.app to Trash. Please verify permissions or administrator credentials.");
  // On success the unmoved count picks the full or the partial sentence, and a hidden count above
  // zero appends another to either. On failure a given error is shown as it stands; the generic
  // sentence appears only without one. Counts of 1 and of more than 1 cover singular and plural.
  const std::vector<std::pair<AppScanner::UninstallResult, QString>> cases = {
      {result(true, std::nullopt, 0),
       "Successfully uninstalled Demo and moved application bundle and residues to Trash."},
      // Leftovers that stayed are never reported as moved.
      {result(true, std::nullopt, 2),
       "Uninstalled Demo and moved the application bundle to Trash, but 2 selected leftover items could not be moved."},
      {result(true, std::nullopt, 1),
       "Uninstalled Demo and moved the application bundle to Trash, but 1 selected leftover item could not be moved."},
      // Items the Trash could not take are said to be in the hidden .Trash.
      {hidden(result(true, std::nullopt, 0), 3),
       "Successfully uninstalled Demo and moved application bundle and residues to Trash. 3 items went to the "
       "hidden folder ~/.Trash, as the Trash could not take them."},
      {hidden(result(true, std::nullopt, 1), 1),
       "Uninstalled Demo and moved the application bundle to Trash, but 1 selected leftover item could not be "
       "moved. 1 item went to the hidden folder ~/.Trash, as the Trash could not take it."},
      {result(false, refused, 0), refused},
      {result(false, std::nullopt, 0), "Failed to uninstall Demo."},
  };
  for (const auto& [r, expected] : cases) EXPECT_EQ(uninstallResultText(QStringLiteral("Demo"), r), expected);
}

TEST(UninstallerRules, OrphanTotalCountsEveryItemAndRowLeftoverLine) {
  std::vector<AssociatedItem> items;
  EXPECT_EQ(totalSize(items), 0);
  EXPECT_EQ(totalText(items), "Total: " + platform::formatFileBytes(0));
  items.emplace_back("/h/Library/Caches/a", AssociatedFileType::caches, 300'000, true);
  items.emplace_back("/h/Library/Caches/b", AssociatedFileType::caches, 200'000, false);  // unticked counts too
  // 300'000 + 200'000; summing only the ticked item would give 300'000.
  EXPECT_EQ(totalSize(items), 500'000);
  EXPECT_EQ(totalText(items), "Total: " + platform::formatFileBytes(500'000));

  const AppInfoPtr bare = AppInfo::make("A", "a", "1.0", "/A.app", 1000);
  EXPECT_EQ(leftoverLine(*bare), "");
  // The single leftover is unticked, yet its 4000 bytes show in the line, and the 1000 given for
  // the app itself is not added.
  std::vector<AssociatedItem> leftovers = {{"/h/Library/Logs/A", AssociatedFileType::logs, 4000, false}};
  const AppInfoPtr withLeftovers = AppInfo::make("A", "a", "1.0", "/A.app", 1000, leftovers);
  EXPECT_EQ(leftoverLine(*withLeftovers), "+" + platform::formatFileBytes(4000) + " junk");
}
