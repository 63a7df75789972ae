/*
 * Works out what the cleaning screens show, from scores, byte counts and selections passed in by
 * the caller; nothing here scans or deletes. For the Smart Clean manifest, a fixed table of rows
 * is paired by index with the user's ticks, and tickedCategories() turns the two into the set that
 * the byte total and the permanent-removal warning both use. Junk groups follow a separate path,
 * where counts and sizes are read from the groups themselves. Both paths share the wording for
 * waiting on other work and for permanent removal.
 */
#include "views/care/care_rules.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "platform/formatters.h"
#include "widgets/texts.h"

#include <algorithm>

namespace care {

namespace {
QColor white() { return QColor(Qt::white); }
}  // namespace

// Having nothing to reclaim outranks the score: a score of 40 with a total of 0 still reads as
// optimal. The bounds are inclusive, so with clutter present 85 is optimal, 84 is good and 54
// recommends action.
QString conditionText(int score, int64_t total) {
  if (total == 0 || score >= 85) return ui::localized("System Condition: Optimal");
  if (score >= 70) return ui::localized("System Condition: Good");
  if (score >= 55) return ui::localized("System Condition: Moderate Clutter");
  return ui::localized("System Condition: Action Recommended");
}

// The number only chooses the sentence; the amount shown is the caller's text, so both arguments
// must describe the same total.
QString reclaimDescription(int64_t total, const QString& formattedTotal) {
  if (total > 0) {
    return ui::localized("You can reclaim ") + formattedTotal +
           ui::localized(" of safe-to-delete caches, leftovers, and logs.");
  }
  return ui::localized("Your computer is currently running lean and optimized.");
}

// A running clean is tested first, so its label stays up whatever the total becomes meanwhile.
SymbolText cleanLabel(bool isCleaning, int64_t total, const QString& formattedTotal) {
  if (isCleaning) return {QStringLiteral("arrow.triangle.2.circlepath"), ui::localized("Cleaning...")};
  if (total > 0) {
    return {QStringLiteral("bolt.fill"), ui::localized("Smart Clean (") + formattedTotal + QStringLiteral(")")};
  }
  return {QStringLiteral("bolt.fill"), ui::localized("Smart Clean (Zero KB)")};
}

// The badge appears when nothing is left to reclaim, even if no clean has run, or after a
// completed clean that freed something, even if clutter remains. In the first case freedBytes may
// be 0, which savedBadgeText() words as a clean system.
bool showsSavedBadge(bool hasCompletedClean, int64_t freedBytes, int64_t total) {
  return total == 0 || (hasCompletedClean && freedBytes > 0);
}

QString savedBadgeText(int64_t freedBytes) {
  if (freedBytes > 0) return ui::localized("Saved ") + platform::formatFileBytes(freedBytes);
  return ui::localized("System Clean");
}

ScoreRingStyle scoreRing(int score, const ui::ThemeColors& theme) {
  // Clamped so the ring is never drawn past its ends: 120 gives 1.0 and -5 gives 0.0. The colour
  // below uses the unclamped score, and its limit of 80 is separate from the limits in
  // conditionText().
  const double fraction = std::clamp(score / 100.0, 0.0, 1.0);
  return {fraction, score >= 80 ? ui::system_color::green() : theme.secondaryAccent, theme.accent};
}

QString healthScoreText(int healthScore) {
  return ui::localized("Score: ") + QString::number(healthScore) + QStringLiteral("/100");
}

// The three scores have maxima of 60, 25 and 15, which add up to 100. Each tile has its own limit
// for turning orange, and the comparison is strict: a clutter score of 50 is green and 49 is
// orange.
std::array<ParameterTile, 3> parameterTiles(int clutterScore, int diskScore, int memoryScore,
                                            const SmartCleanSummary& summary) {
  auto colour = [](bool low) { return low ? ui::system_color::orange() : ui::system_color::green(); };
  const QString hygiene = summary.totalReclaimableBytes() > 0 ? summary.formattedTotal() + ui::localized(" Clutter")
                                                              : ui::localized("0 KB Junk (Clean)");
  return {{
      {ui::localized("Disk Hygiene"), QString::number(clutterScore) + QStringLiteral("/60"), hygiene,
       QStringLiteral("sparkles"), colour(clutterScore < 50)},
      {ui::localized("Storage Headroom"), QString::number(diskScore) + QStringLiteral("/25"),
       ui::localized("Operating Space Normal"), QStringLiteral("internaldrive"), colour(diskScore < 20)},
      {ui::localized("Memory Pressure"), QString::number(memoryScore) + QStringLiteral("/15"),
       ui::localized("Cache & Swap Stable"), QStringLiteral("memorychip"), colour(memoryScore < 12)},
  }};
}

std::array<CategoryCard, 6> breakdownCards(const SmartCleanSummary& summary, const ui::ThemeColors& theme) {
  using namespace ui::system_color;
  // The first five cards show an amount from the summary. The last is a fixed statement with no
  // amount behind it, so it passes 0 bytes and is the one card whose final flag is true.
  return {{
      {QStringLiteral("hammer.fill"), ui::localized("Developer Bloat"), ui::localized("DerivedData, Simulators"),
       summary.developerJunkBytes, orange(), false},
      {QStringLiteral("puzzlepiece.extension.fill"), ui::localized("Orphaned Residue"),
       ui::localized("Deleted app remnants"), summary.orphanedResidueBytes, theme.accent, false},
      {QStringLiteral("sparkles"), ui::localized("System & App Caches"), ui::localized("Temporary app caches"),
       summary.systemCacheBytes, theme.secondaryAccent, false},
      {QStringLiteral("doc.plaintext.fill"), ui::localized("Diagnostic Logs"), ui::localized("Crash logs & traces"),
       summary.logBytes, purple(), false},
      {QStringLiteral("trash.fill"), ui::localized("Trash"), ui::localized("Items waiting in Trash"),
       summary.trashBytes, red(), false},
      {QStringLiteral("shield.checkerboard"), ui::localized("100% Local & Safe"),
       ui::localized("Moves to Trash; old Trash emptied"), 0, green(), true},
  }};
}

QColor byteCountColor(int64_t bytes) { return bytes > 0 ? white() : ui::secondaryTextColor(); }

// The row order is a contract: tickedCategories() reads tick i as belonging to row i, so moving a
// row here without moving its tick would select a different category for cleaning.
const std::array<ManifestCategory, 5>& manifestCategories() {
  using namespace ui::system_color;
  // Built once, at the first call, so the localized texts keep the values they had then. Callers
  // can hold the returned reference for the rest of the run.
  static const std::array<ManifestCategory, 5> rows = {{
      {SmartCleanCategory::developerJunk, ui::localized("Developer & Build Caches"), QStringLiteral("hammer.fill"),
       ui::localized("Safe to Clean"), green(),
       ui::localized("Xcode DerivedData, build indexes, and transient compilation caches. Safe to purge; rebuilt "
                     "automatically on your next build.")},
      {SmartCleanCategory::orphanedResidue, ui::localized("Orphaned App Leftovers"),
       QStringLiteral("trash.circle.fill"), ui::localized("Safe to Clean"), green(),
       ui::localized("Abandoned preferences and Application Support files belonging to apps that have already "
                     "been deleted from your computer.")},
      {SmartCleanCategory::appCaches, ui::localized("User Application Caches"), QStringLiteral("internaldrive.fill"),
       ui::localized("Safe to Clean"), green(),
       ui::localized("Temporary web and application disk caches stored in ~/.cache. Rebuilt on demand "
                     "without affecting saved logins.")},
      {SmartCleanCategory::logs, ui::localized("Diagnostic & Crash Logs"), QStringLiteral("doc.plaintext.fill"),
       ui::localized("Safe to Clean"), green(),
       ui::localized("System crash logs, diagnostic dumps, and diagnostic trace reports of any age, recent ones "
                     "included.")},
      {SmartCleanCategory::trash, ui::localized("Empty Trash Bin"), QStringLiteral("trash.fill"),
       ui::localized("User Review"), orange(),
       ui::localized("Files you previously dragged to the Trash. Emptying permanently reclaims disk blocks "
                     "for these staged files.")},
  }};
  return rows;
}

// The one test for whether a row can take part. The row's look and the selection both use it, so a
// row drawn as disabled is also left out of the clean.
bool manifestRowEnabled(int64_t size) { return size > 0; }

std::set<SmartCleanCategory> tickedCategories(const SmartCleanSummary& summary, const ManifestTicks& ticks) {
  std::set<SmartCleanCategory> categories;
  for (size_t i = 0; i < ticks.size(); ++i) {
    const SmartCleanCategory category = manifestCategories()[i].category;
    // A tick alone is not enough: a ticked category that holds 0 bytes is dropped. Ticks can
    // therefore stay set while a category is empty, and count again once it has a size.
    if (ticks[i] && manifestRowEnabled(summary.bytes(category))) categories.insert(category);
  }
  return categories;
}

int64_t selectedBytes(const SmartCleanSummary& summary, const ManifestTicks& ticks) {
  // Sums over the filtered set rather than the raw ticks, so the amount shown matches the
  // categories that tickedCategories() reports.
  return summary.reclaimableBytes(tickedCategories(summary, ticks));
}

ManifestFooter manifestFooter(int64_t selectedTotal, smart_care::CleanBlock block) {
  // An empty selection is tested before the block, so with nothing selected the footer says so
  // even while a scan is running. The final flag is true only in the last return, where bytes are
  // selected and no other work is in the way.
  if (selectedTotal <= 0) {
    return {ui::secondaryTextColor(), ui::localized("No Items Selected"), ui::secondaryTextColor(),
            ui::withAlpha(white(), 0.1), false};
  }
  if (block != smart_care::CleanBlock::none) {
    return {ui::system_color::green(), cleanWaitLabel(block), ui::secondaryTextColor(), ui::withAlpha(white(), 0.1),
            false};
  }
  const QString label =
      ui::localized("Execute Cleanup (") + platform::formatFileBytes(selectedTotal) + QStringLiteral(")");
  return {ui::system_color::green(), label, QColor(Qt::black), ui::system_color::cyan(), true};
}

QString cleanWaitLabel(smart_care::CleanBlock block) {
  // With no default case, a compiler can warn when a new enumerator lacks a label. The return
  // after the switch covers values outside the enumeration.
  switch (block) {
    case smart_care::CleanBlock::none:
      return {};
    case smart_care::CleanBlock::smartClean:
      return ui::localized("Waiting for Smart Clean...");
    case smart_care::CleanBlock::junkClean:
      return ui::localized("Waiting for Junk Clean...");
    case smart_care::CleanBlock::smartScan:
      return ui::localized("Waiting for Smart Scan...");
    case smart_care::CleanBlock::junkScan:
      return ui::localized("Waiting for Junk Scan...");
    case smart_care::CleanBlock::appScan:
      return ui::localized("Waiting for App Scan...");
  }
  return {};
}

ManifestRowLook manifestRowLook(bool checked, int64_t size, const ui::ThemeColors& theme) {
  const QColor secondary = ui::secondaryTextColor();
  // Size comes before the tick: a checked row of 0 bytes gets the dimmed look, with 0.5 in place
  // of 1.0 and a final false, in line with tickedCategories() ignoring it.
  if (!manifestRowEnabled(size)) {
    return {ui::withAlpha(white(), 0.02), QColor(Qt::transparent), secondary, secondary, secondary, 0.5, false};
  }
  if (checked) return {theme.cardBackground, theme.border, theme.accent, white(), white(), 1.0, true};
  return {ui::withAlpha(white(), 0.02), QColor(Qt::transparent), secondary, white(), secondary, 1.0, true};
}

// Full selection is tested first, which leaves the mixed mark for groups that are only partly
// selected. A mixed group offers to select the rest, not to clear what is selected.
GroupCheck groupCheck(const JunkGroup& group) {
  if (group.allSelected()) return {QStringLiteral("checkmark.square.fill"), true, ui::localized("Deselect All")};
  if (group.hasSomeSelected()) return {QStringLiteral("minus.square.fill"), true, ui::localized("Select All")};
  return {QStringLiteral("square"), false, ui::localized("Select All")};
}

// Counts items, not bytes, so a selected item of size 0 still counts. junkCleanConfirmation()
// relies on this to decide which groups are involved.
int selectedCount(const JunkGroup& group) {
  return static_cast<int>(
      std::count_if(group.items.begin(), group.items.end(), [](const JunkItem& item) { return item.isSelected; }));
}

QString selectionCountText(const JunkGroup& group) {
  // Two selected items out of five give "(2/5 selected)".
  return QStringLiteral("(") + QString::number(selectedCount(group)) + QStringLiteral("/") +
         QString::number(group.items.size()) + ui::localized(" selected)");
}

int64_t totalFound(const std::vector<JunkGroup>& groups) {
  int64_t total = 0;
  for (const JunkGroup& group : groups) total += group.totalSize();
  return total;
}

int64_t selectedTotal(const std::vector<JunkGroup>& groups) {
  int64_t total = 0;
  for (const JunkGroup& group : groups) total += group.selectedSize();
  return total;
}

QString removedForGoodSentence() { return ui::localized("Items already in the Trash are removed for good."); }

SafetyBanner safetyBanner(bool removesForGood) {
  const QString note = ui::localized(
      "All selected caches and leftovers are moved into the freedesktop Trash. You can restore any "
      "item using your file manager's 'Restore' at any time.");
  if (!removesForGood) return {ui::localized("100% Undoable Trash Safety Net"), note};
  // The title drops its "100% Undoable" claim once something will be removed permanently, and the
  // note gains the sentence that says so.
  return {ui::localized("Trash Safety Net"), note + QLatin1Char(' ') + removedForGoodSentence()};
}

bool removesForGood(const SmartCleanSummary& summary, const ManifestTicks& ticks) {
  // Asks the filtered set, so a ticked but empty Trash does not bring up the permanent-removal
  // warning.
  return tickedCategories(summary, ticks).contains(SmartCleanCategory::trash);
}

// Sorts the groups with a selection into two kinds: Trash items, which are removed for good, and
// everything else, which is moved. The wording depends on which kinds occur, so a selection in the
// Trash group alone never promises a move.
CleanConfirmation junkCleanConfirmation(const std::vector<JunkGroup>& groups) {
  bool moves = false, removes = false;
  for (const JunkGroup& group : groups) {
    if (selectedCount(group) == 0) continue;
    (group.type == JunkType::trash ? removes : moves) = true;
  }
  const QString movesSentence = ui::localized("Selected cache and junk files will be moved safely to the Trash.");
  // Also taken when nothing at all is selected, since both flags are then false.
  if (!removes) {
    return {movesSentence + ui::localized(" Root-owned caches will prompt for administrator permission."),
            ui::localized("Move to Trash")};
  }
  if (!moves) {
    return {removedForGoodSentence() + ui::localized(" Root-owned items will prompt for administrator permission."),
            ui::localized("Remove for Good")};
  }
  // With both kinds selected, the text names both outcomes while the button keeps the wording for
  // moving.
  return {movesSentence + QLatin1Char(' ') + removedForGoodSentence() +
              ui::localized(" Root-owned caches will prompt for administrator permission."),
          ui::localized("Move to Trash")};
}

QString junkCleanLabel(int64_t selectedTotal, bool heldBySmartCare) {
  // The waiting text needs a selection as well as the hold; with nothing selected the label stays
  // the usual one, even while Smart Clean is running.
  if (selectedTotal > 0 && heldBySmartCare) return cleanWaitLabel(smart_care::CleanBlock::smartClean);
  return ui::localized("Clean Selected Junk");
}

}  // namespace care
