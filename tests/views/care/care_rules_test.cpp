/*
 * Checks the pure functions in care that turn scores, byte counts, ticks and selections into the
 * texts, icons and colours of the care views. Each test calls them directly with literal values
 * and compares the results, so no scan runs, no widget is built and no file is touched. Most tests
 * are tables whose rows sit on both sides of a threshold, and the loops add the failing row to the
 * message. The tests share just the constant theme and a small builder of junk groups, so they can
 * run in any order. Many labels are compared word for word, so a change of wording in the rules
 * has to be made here too.
 */
#include "views/care/care_rules.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"

#include "platform/formatters.h"
#include "theme/app_theme.h"
#include "widgets/colors.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// Expected accents and card colours are read from this theme rather than written as literals, so
// changing the palette breaks no test. The card test also sets it against aurora to tell themed
// colours from fixed ones.
const ui::ThemeColors kTheme = ui::colorsOf(AppTheme::ocean);
using ui::system_color::green;
using ui::system_color::orange;

// Builds a logs group with one item per flag, each of 10 bytes, so expected totals are ten times a
// count of items. All items share the path "/p", which shows that the group totals add up items
// and do not merge equal paths.
JunkGroup groupWith(std::vector<bool> selection) {
  std::vector<JunkItem> items;
  for (bool selected : selection) items.emplace_back("item", platform::Path("/p"), 10, "d", selected);
  return JunkGroup(JunkType::logs, "Logs", "description", items);
}

}  // namespace

// The steps lie at 85, 70 and 55, each belonging to the better text: 85 is still Optimal and 84 is
// Good. Each pair of neighbouring rows around a step catches a comparison that is off by one.
TEST(CareRules, ConditionTextByScoreAndTotal) {
  const std::vector<std::pair<int, const char*>> withJunk = {{100, "System Condition: Optimal"},
                                                             {85, "System Condition: Optimal"},
                                                             {84, "System Condition: Good"},
                                                             {70, "System Condition: Good"},
                                                             {69, "System Condition: Moderate Clutter"},
                                                             {55, "System Condition: Moderate Clutter"},
                                                             {54, "System Condition: Action Recommended"},
                                                             {0, "System Condition: Action Recommended"}};
  for (const auto& [score, text] : withJunk) EXPECT_EQ(care::conditionText(score, 1), text) << score;
  // A total of zero overrides the score: even 0, which reads "Action Recommended" with a single
  // byte of junk, is Optimal when there is nothing to clean.
  for (int score : {0, 54, 69, 84, 100}) EXPECT_EQ(care::conditionText(score, 0), "System Condition: Optimal") << score;
}

TEST(CareRules, ReclaimSentenceCleanLabelAndSavedBadge) {
  EXPECT_EQ(care::reclaimDescription(5, "5 bytes"),
            "You can reclaim 5 bytes of safe-to-delete caches, leftovers, and logs.");
  // The byte count picks the sentence, and the formatted text is left out of the one for zero.
  EXPECT_EQ(care::reclaimDescription(0, "Zero KB"), "Your computer is currently running lean and optimized.");

  // (cleaning, total) -> label; cleaning wins over the total
  EXPECT_EQ(care::cleanLabel(true, 5, "5 bytes"), (care::SymbolText{"arrow.triangle.2.circlepath", "Cleaning..."}));
  EXPECT_EQ(care::cleanLabel(true, 0, "Zero KB"), (care::SymbolText{"arrow.triangle.2.circlepath", "Cleaning..."}));
  EXPECT_EQ(care::cleanLabel(false, 1'500'000, "1.5 MB"), (care::SymbolText{"bolt.fill", "Smart Clean (1.5 MB)"}));
  // A zero total does not change the wording of the idle button; the amount is still put in
  // brackets.
  EXPECT_EQ(care::cleanLabel(false, 0, "Zero KB"), (care::SymbolText{"bolt.fill", "Smart Clean (Zero KB)"}));

  // (clean completed, freed, total) -> badge shown; a clean that freed nothing and left junk claims
  // nothing.
  const std::vector<std::tuple<bool, int64_t, int64_t, bool>> badge = {{false, 0, 0, true}, {false, 0, 10, false},
                                                                       {true, 5, 0, true},  {true, 5, 10, true},
                                                                       {true, 0, 0, true},  {true, 0, 10, false}};
  // The rows fit one rule: the badge shows when no junk is left, or when a completed clean freed
  // something. So (true, 5, 10) shows it although 10 bytes remain, while (true, 0, 10) does not.
  for (const auto& [completed, freed, total, shown] : badge)
    EXPECT_EQ(care::showsSavedBadge(completed, freed, total), shown) << completed << ' ' << freed << ' ' << total;
  // The expected text goes through the shared formatter, so this checks the "Saved " prefix and
  // leaves the number format to the formatter. With nothing freed the badge names no amount at
  // all.
  EXPECT_EQ(care::savedBadgeText(2'000'000), "Saved " + platform::formatFileBytes(2'000'000));
  EXPECT_EQ(care::savedBadgeText(0), "System Clean");
}

// The ring's fraction is the score divided by 100 and held within 0 to 1, so 130 gives a full ring
// and -5 an empty one. The start colour turns green from 80 on, while the end colour is the
// theme's accent for every score.
TEST(CareRules, ScoreRingSpanAndGradientStart) {
  struct Case {
    int score;
    double fraction;
    bool green;
  };
  for (const Case& c : {Case{79, 0.79, false}, Case{80, 0.80, true}, Case{98, 0.98, true}, Case{100, 1.0, true},
                        Case{0, 0.0, false}, Case{130, 1.0, true}, Case{-5, 0.0, false}}) {
    const care::ScoreRingStyle ring = care::scoreRing(c.score, kTheme);
    // Compares with a tolerance of a few units in the last place, since values such as 0.79 have
    // no exact binary form.
    EXPECT_DOUBLE_EQ(ring.fraction, c.fraction) << c.score;
    EXPECT_EQ(ring.gradientStart, c.green ? green() : kTheme.secondaryAccent) << c.score;
    EXPECT_EQ(ring.gradientEnd, kTheme.accent) << c.score;
  }
}

TEST(CareRules, ParameterTilesAtTheirBounds) {
  // These are the full marks of the three tiles, 60, 25 and 15, which add up to 100. The tiles
  // come back in the order of the arguments, and the tests below rely on that order by index.
  auto initial = care::parameterTiles(60, 25, 15, SmartCleanSummary());
  EXPECT_EQ(care::healthScoreText(98), "Score: 98/100");
  EXPECT_EQ(initial[0].title, "Disk Hygiene");
  EXPECT_EQ(initial[0].score, "60/60");
  EXPECT_EQ(initial[0].detail, "0 KB Junk (Clean)");
  EXPECT_EQ(initial[0].icon, "sparkles");
  EXPECT_EQ(initial[1].score, "25/25");
  EXPECT_EQ(initial[1].detail, "Operating Space Normal");
  EXPECT_EQ(initial[1].icon, "internaldrive");
  EXPECT_EQ(initial[2].score, "15/15");
  EXPECT_EQ(initial[2].detail, "Cache & Swap Stable");
  EXPECT_EQ(initial[2].icon, "memorychip");
  for (const auto& tile : initial) EXPECT_EQ(tile.color, green()) << tile.title.toStdString();

  SmartCleanSummary oneByte;
  oneByte.logBytes = 1;
  // The first tile's detail follows the bytes and not the score: one byte of logs replaces the
  // "Clean" text although the score is still 60 of 60.
  EXPECT_EQ(care::parameterTiles(60, 25, 15, oneByte)[0].detail, oneByte.formattedTotal() + " Clutter");

  // (clutter, disk, memory) one below and at each bound
  const auto low = care::parameterTiles(49, 19, 11, SmartCleanSummary());
  // The green bounds are 50 of 60, 20 of 25 and 12 of 15, each inclusive; one point less turns
  // that tile orange.
  const auto bound = care::parameterTiles(50, 20, 12, SmartCleanSummary());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(low[i].color, orange()) << i;
    EXPECT_EQ(bound[i].color, green()) << i;
  }
  // The fixed details do not follow the scores.
  EXPECT_EQ(low[1].detail, "Operating Space Normal");
  EXPECT_EQ(low[2].detail, "Cache & Swap Stable");
}

TEST(CareRules, BreakdownCardsAndTheirColours) {
  // The fields are filled by position, and five different sizes make sure that two swapped
  // categories would be noticed. The card order is the same as the field order.
  const SmartCleanSummary summary{1, 2, 3, 4, 5, {}};
  const auto cards = care::breakdownCards(summary, kTheme);
  const int64_t sizes[] = {1, 2, 3, 4, 5, 0};
  const char* titles[] = {"Developer Bloat", "Orphaned Residue", "System & App Caches", "Diagnostic Logs",
                          "Trash",           "100% Local & Safe"};
  // The loop runs over the cards, so a new card needs an entry in both arrays above. The last card
  // has no category of its own: its size is 0 and it is marked as the info card.
  for (size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i].size, sizes[i]) << i;
    EXPECT_EQ(cards[i].title, titles[i]) << i;
    EXPECT_EQ(cards[i].isInfoCard, i == 5) << i;
  }
  // Cards 2 and 3 follow the theme; the others keep fixed colours.
  EXPECT_EQ(cards[1].color, kTheme.accent);
  EXPECT_EQ(cards[2].color, kTheme.secondaryAccent);
  const auto other = care::breakdownCards(summary, ui::colorsOf(AppTheme::aurora));
  // Equal colours under two different themes show that these four cards do not take theirs from
  // the theme.
  for (size_t i : {0u, 3u, 4u, 5u}) EXPECT_EQ(cards[i].color, other[i].color) << i;
  EXPECT_EQ(cards[0].color, orange());
  EXPECT_EQ(cards[5].color, green());

  // The clean moves junk to the Trash and takes what the Trash held for good: no card says otherwise.
  EXPECT_EQ(cards[5].subtitle, "Moves to Trash; old Trash emptied");

  // One byte is enough for the bright colour; only the zero case here is dimmed.
  EXPECT_EQ(care::byteCountColor(1), QColor(Qt::white));
  EXPECT_EQ(care::byteCountColor(0), ui::secondaryTextColor());
}

// The logs group takes every log over its size floor, one written a minute ago too: no age is
// promised.
TEST(CareRules, TheLogsRationaleSaysWhatTheCleanTakes) {
  const care::ManifestCategory& logs = care::manifestCategories()[3];
  // Stops the test if the row at index 3 is not the logs row, since comparing the rationale of
  // another category would only mislead.
  ASSERT_EQ(logs.category, SmartCleanCategory::logs);
  EXPECT_EQ(logs.rationale,
            "System crash logs, diagnostic dumps, and diagnostic trace reports of any age, recent ones included.");
}

TEST(CareRules, ManifestTotalsForTicks) {
  // Each amount fills different decimal digits, so a total shows which rows went into it: 53'124
  // is all five, and 50'020 is 20 of residue plus 50'000 of Trash.
  const SmartCleanSummary summary{100, 20, 3000, 4, 50'000, {}};
  struct Case {
    care::ManifestTicks ticks;
    int64_t total;
    std::set<SmartCleanCategory> categories;
  };
  using C = SmartCleanCategory;
  // Ticks are given by position in display order: developer, residue, caches, logs, Trash. The
  // bytes and the set of categories are checked together because both must follow the same ticks.
  const Case cases[] = {
      {{true, true, true, true, true}, 53'124, {C::developerJunk, C::orphanedResidue, C::appCaches, C::logs, C::trash}},
      {{true, true, true, true, false}, 3'124, {C::developerJunk, C::orphanedResidue, C::appCaches, C::logs}},
      {{false, true, false, false, true}, 50'020, {C::orphanedResidue, C::trash}},
      {{false, false, false, false, false}, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(care::selectedBytes(summary, c.ticks), c.total);
    EXPECT_EQ(care::tickedCategories(summary, c.ticks), c.categories);
  }
  // A row of no bytes chooses nothing, ticked or not; a path of two chosen rows counts once.
  const SmartCleanSummary shared = SmartCleanSummary::fromPaths(
      {{C::appCaches, {"/c/app", 30}}, {C::orphanedResidue, {"/c/app", 30}}, {C::logs, {"/l", 4}}});
  const care::ManifestTicks all = {true, true, true, true, true};
  // The developer and Trash rows are ticked but hold no bytes, so they are missing from the set.
  EXPECT_EQ(care::tickedCategories(shared, all), (std::set<C>{C::orphanedResidue, C::appCaches, C::logs}));
  // The rows hold 30, 30 and 4 bytes, but "/c/app" belongs to two of them and is counted once: 30
  // + 4 = 34, not 64.
  EXPECT_EQ(care::selectedBytes(shared, all), 34);
  // Both owners of the shared path are ticked and logs is not, which leaves the 30 bytes counted
  // once.
  EXPECT_EQ(care::selectedBytes(shared, {false, true, true, false, true}), 30);
  // With neither owner ticked the shared path drops out, and the empty developer and Trash rows
  // add nothing to the 4 bytes of logs.
  EXPECT_EQ(care::selectedBytes(shared, {true, false, false, true, true}), 4);
  // Rows in display order: their categories, badges and badge colours.
  const auto& rows = care::manifestCategories();
  EXPECT_EQ(rows[0].title, "Developer & Build Caches");
  EXPECT_EQ(rows[1].category, C::orphanedResidue);
  EXPECT_EQ(rows[2].category, C::appCaches);
  EXPECT_EQ(rows[4].title, "Empty Trash Bin");
  EXPECT_EQ(rows[4].safetyBadge, "User Review");
  EXPECT_EQ(rows[4].badgeColor, orange());
  // The Trash row at index 4 is left out, as it alone carries the review badge and the orange
  // colour.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].safetyBadge, "Safe to Clean");
    EXPECT_EQ(rows[i].badgeColor, green());
  }
}

// A clean that cannot start is not offered: its button is disabled and names what it waits for.
TEST(CareRules, ADisabledCleanButtonSaysWhatItWaitsFor) {
  using smart_care::CleanBlock;
  const std::vector<std::pair<CleanBlock, const char*>> cases = {
      {CleanBlock::smartClean, "Waiting for Smart Clean..."}, {CleanBlock::junkClean, "Waiting for Junk Clean..."},
      {CleanBlock::smartScan, "Waiting for Smart Scan..."},   {CleanBlock::junkScan, "Waiting for Junk Scan..."},
      {CleanBlock::appScan, "Waiting for App Scan..."},
  };
  for (const auto& [block, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(care::cleanWaitLabel(block), text);
    // The amount is above zero on purpose: without a block it would enable the button, so here the
    // block alone disables it.
    const care::ManifestFooter busy = care::manifestFooter(1'500'000, block);
    EXPECT_FALSE(busy.executeEnabled);
    EXPECT_EQ(busy.executeLabel, text);
    EXPECT_EQ(busy.labelColor, ui::secondaryTextColor());
    // The total keeps its green while the button waits, because its colour follows the selected
    // amount and not the block.
    EXPECT_EQ(busy.totalColor, green());
    // With nothing selected, that is the reason given.
    EXPECT_EQ(care::manifestFooter(0, block).executeLabel, "No Items Selected");
  }
  // No block gives an empty label.
  EXPECT_TRUE(care::cleanWaitLabel(CleanBlock::none).isEmpty());

  EXPECT_EQ(care::junkCleanLabel(10, false), "Clean Selected Junk");
  // The waiting text appears only when something is selected; with 0 bytes the usual label stays
  // even while a Smart Clean runs.
  EXPECT_EQ(care::junkCleanLabel(10, true), "Waiting for Smart Clean...");
  EXPECT_EQ(care::junkCleanLabel(0, true), "Clean Selected Junk");
}

TEST(CareRules, ManifestFooterAndRowLooks) {
  const care::ManifestFooter some = care::manifestFooter(1'500'000, smart_care::CleanBlock::none);
  EXPECT_EQ(some.executeLabel, "Execute Cleanup (1.5 MB)");
  EXPECT_TRUE(some.executeEnabled);
  EXPECT_EQ(some.totalColor, green());
  EXPECT_EQ(some.labelColor, QColor(Qt::black));
  EXPECT_EQ(some.buttonFill, ui::system_color::cyan());

  // An empty selection disables the button without any block, and greys both the total and the
  // label.
  const care::ManifestFooter none = care::manifestFooter(0, smart_care::CleanBlock::none);
  EXPECT_EQ(none.executeLabel, "No Items Selected");
  EXPECT_FALSE(none.executeEnabled);
  EXPECT_EQ(none.totalColor, ui::secondaryTextColor());
  EXPECT_EQ(none.labelColor, ui::secondaryTextColor());

  const QColor white(Qt::white), secondary = ui::secondaryTextColor();
  // The arguments are the tick, the row's bytes and the theme. A ticked row with bytes is the only
  // one here checked for the full look, with card fill, outline and accent icon.
  const care::ManifestRowLook lit = care::manifestRowLook(true, 10, kTheme);
  EXPECT_EQ(lit.fill, kTheme.cardBackground);
  EXPECT_EQ(lit.outline, kTheme.border);
  EXPECT_EQ(lit.icon, kTheme.accent);
  EXPECT_EQ(lit.title, white);
  EXPECT_EQ(lit.size, white);
  EXPECT_EQ(lit.opacity, 1.0);
  EXPECT_TRUE(lit.checkboxEnabled);

  const care::ManifestRowLook plain = care::manifestRowLook(false, 10, kTheme);
  // An unticked row has a fully transparent outline, so only the alpha matters and not the colour
  // behind it.
  EXPECT_EQ(plain.outline.alpha(), 0);
  EXPECT_EQ(plain.icon, secondary);
  EXPECT_EQ(plain.title, white);
  EXPECT_EQ(plain.size, secondary);
  EXPECT_EQ(plain.opacity, 1.0);
  EXPECT_TRUE(plain.checkboxEnabled);

  // A row without bytes looks the same whether ticked or not: dimmed to half, with its checkbox
  // disabled, so it cannot be toggled.
  for (bool checked : {true, false}) {
    const care::ManifestRowLook empty = care::manifestRowLook(checked, 0, kTheme);
    EXPECT_EQ(empty.title, secondary);
    EXPECT_EQ(empty.size, secondary);
    EXPECT_EQ(empty.opacity, 0.5);
    EXPECT_FALSE(empty.checkboxEnabled);
  }
}

// The tooltip names what a click would do, not the present state: only a fully selected group
// offers "Deselect All", and a partly selected one, such as 3 of 5, offers "Select All". The
// accent marks any group with at least one selected item.
TEST(CareRules, JunkGroupTriStateAndCounts) {
  struct Case {
    std::vector<bool> selection;
    const char* icon;
    bool accent;
    const char* toolTip;
    const char* count;
  };
  const Case cases[] = {
      {{true, true, true, true, true}, "checkmark.square.fill", true, "Deselect All", "(5/5 selected)"},
      {{true, false, true, false, true}, "minus.square.fill", true, "Select All", "(3/5 selected)"},
      {{false, false}, "square", false, "Select All", "(0/2 selected)"},
  };
  for (const Case& c : cases) {
    const JunkGroup group = groupWith(c.selection);
    const care::GroupCheck check = care::groupCheck(group);
    EXPECT_EQ(check.icon, c.icon);
    EXPECT_EQ(check.accent, c.accent);
    EXPECT_EQ(check.toolTip, c.toolTip);
    EXPECT_EQ(care::selectionCountText(group), c.count);
  }
  const std::vector<JunkGroup> groups = {groupWith({true, false}), groupWith({false, false, true})};
  // The groups hold 2 and 3 items of 10 bytes, so 50 are found. One item in each is selected,
  // which gives 20.
  EXPECT_EQ(care::totalFound(groups), 50);
  EXPECT_EQ(care::selectedTotal(groups), 20);
  EXPECT_EQ(care::totalFound({}), 0);
}

// The junk confirmation says what happens to what is selected: moved to the Trash, removed for
// good (what is already in the Trash), or both; an unselected group counts for neither.
TEST(CareRules, TheJunkConfirmationNamesRemovalsForGood) {
  // Unlike the shared builder this one sets the type, because the message depends on whether a
  // selected item belongs to the Trash group.
  auto group = [](JunkType type, bool selected) {
    return JunkGroup(type, "title", "description", {JunkItem("item", platform::Path("/p"), 10, "d", selected)});
  };
  const QString moves = "Selected cache and junk files will be moved safely to the Trash.";
  const QString forGood = "Items already in the Trash are removed for good.";
  const QString rootCaches = "Root-owned caches will prompt for administrator permission.";
  // The sentences come in a fixed order: the move, the removal for good, then the administrator
  // note. When both kinds are selected the button still says "Move to Trash"; it changes to
  // "Remove for Good" only with the Trash alone, where the note also speaks of items instead of
  // caches.
  const struct {
    const char* what;
    std::vector<JunkGroup> groups;
    QString message;
    QString button;
  } cases[] = {
      {"caches and logs",
       {group(JunkType::userCaches, true), group(JunkType::logs, true), group(JunkType::trash, false)},
       moves + " " + rootCaches,
       "Move to Trash"},
      {"with the Trash",
       {group(JunkType::logs, true), group(JunkType::trash, true)},
       moves + " " + forGood + " " + rootCaches,
       "Move to Trash"},
      {"the Trash alone",
       {group(JunkType::logs, false), group(JunkType::trash, true)},
       forGood + " Root-owned items will prompt for administrator permission.",
       "Remove for Good"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const care::CleanConfirmation confirmation = care::junkCleanConfirmation(c.groups);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(confirmation.message.toStdString(), c.message.toStdString());
    EXPECT_EQ(confirmation.button.toStdString(), c.button.toStdString());
  }
}

// The manifest's banner promises an undoable clean only while the Trash row takes nothing.
TEST(CareRules, TheSafetyBannerNamesRemovalsForGood) {
  const QString note =
      "All selected caches and leftovers are moved into the freedesktop Trash. You can restore any "
      "item using your file manager's 'Restore' at any time.";
  // The flag changes the title as well as the note: the words "100% Undoable" go away once
  // something is removed for good, and the extra sentence is added after the unchanged note.
  EXPECT_EQ(care::safetyBanner(false), (care::SafetyBanner{"100% Undoable Trash Safety Net", note}));
  EXPECT_EQ(care::safetyBanner(true),
            (care::SafetyBanner{"Trash Safety Net", note + " Items already in the Trash are removed for good."}));
  const SmartCleanSummary summary{100, 20, 3000, 4, 50'000, {}};
  EXPECT_TRUE(care::removesForGood(summary, {true, true, true, true, true}));
  // The same summary with only the Trash tick cleared, so that tick alone decides the answer while
  // the Trash holds bytes.
  EXPECT_FALSE(care::removesForGood(summary, {true, true, true, true, false}));
  // An empty Trash row takes nothing, ticked or not.
  EXPECT_FALSE(care::removesForGood({100, 20, 3000, 4, 0, {}}, {true, true, true, true, true}));
}
