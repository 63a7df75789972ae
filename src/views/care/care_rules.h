#pragma once

#include "model/junk_records.h"
#include "model/smart_clean_summary.h"
#include "widgets/colors.h"

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace smart_care {
enum class CleanBlock;  // engines/smart_clean_engine.h
}  // namespace smart_care

// The rules of the Smart Care dashboard, its manifest and the junk page, as pure functions.
namespace care {

// A symbol with a text beside it.
struct SymbolText {
  QString symbol;
  QString text;
  bool operator==(const SymbolText&) const = default;
};

// ---- Dashboard

// The verdict on the system's condition for a health score and a reclaimable total.
QString conditionText(int score, int64_t total);
// The sentence under the verdict.
QString reclaimDescription(int64_t total, const QString& formattedTotal);
// The Smart Clean button's label.
SymbolText cleanLabel(bool isCleaning, int64_t total, const QString& formattedTotal);
// The saved badge shows when nothing is left to reclaim, and after a clean that freed something;
// a clean that freed nothing and left junk claims nothing.
bool showsSavedBadge(bool hasCompletedClean, int64_t freedBytes, int64_t total);
QString savedBadgeText(int64_t freedBytes);

// The score ring: the share of the circle the arc covers (clockwise from the top) and the two ends
// of its gradient.
struct ScoreRingStyle {
  double fraction;
  QColor gradientStart;
  QColor gradientEnd;
};
ScoreRingStyle scoreRing(int score, const ui::ThemeColors& theme);

// ---- Parameters panel

struct ParameterTile {
  QString title;
  QString score;
  QString detail;
  QString icon;
  QColor color;
};
QString healthScoreText(int healthScore);
std::array<ParameterTile, 3> parameterTiles(int clutterScore, int diskScore, int memoryScore,
                                            const SmartCleanSummary& summary);

// ---- Optimisation breakdown

struct CategoryCard {
  QString icon;
  QString title;
  QString subtitle;
  int64_t size;
  QColor color;
  bool isInfoCard;
};
std::array<CategoryCard, 6> breakdownCards(const SmartCleanSummary& summary, const ui::ThemeColors& theme);
// White when there are bytes to show, else secondary.
QColor byteCountColor(int64_t bytes);

// ---- Pre-flight manifest

struct ManifestCategory {
  SmartCleanCategory category;
  QString title;
  QString icon;
  QString safetyBadge;
  QColor badgeColor;
  QString rationale;
};
// The five rows in display order.
const std::array<ManifestCategory, 5>& manifestCategories();

// Which rows are ticked, in display order.
using ManifestTicks = std::array<bool, 5>;
// A row can be chosen while its category holds bytes; one that holds none is dimmed, its check
// box disabled, and its tick chooses nothing.
bool manifestRowEnabled(int64_t size);
// The categories a clean takes: the rows that are ticked and enabled.
std::set<SmartCleanCategory> tickedCategories(const SmartCleanSummary& summary, const ManifestTicks& ticks);
// The bytes of those categories, a path that two of them list counted once.
int64_t selectedBytes(const SmartCleanSummary& summary, const ManifestTicks& ticks);

struct ManifestFooter {
  QColor totalColor;
  QString executeLabel;
  QColor labelColor;
  QColor buttonFill;
  bool executeEnabled;
};
// While something keeps the engine from starting a clean, the button is disabled (and drawn so)
// and its label says what the clean waits for.
ManifestFooter manifestFooter(int64_t selectedTotal, smart_care::CleanBlock block);
// What a clean waits for, as the label of the disabled button that would start it; empty for none.
QString cleanWaitLabel(smart_care::CleanBlock block);

struct ManifestRowLook {
  QColor fill;
  QColor outline;  // transparent: none drawn
  QColor icon;
  QColor title;
  QColor size;
  qreal opacity;
  bool checkboxEnabled;
};
ManifestRowLook manifestRowLook(bool checked, int64_t size, const ui::ThemeColors& theme);

// ---- Removals for good

// Items already in the Trash are removed for good, not moved: the confirmation and the manifest's
// banner say so whenever the selection holds some.
QString removedForGoodSentence();

// The manifest's safety banner; removesForGood when the ticked categories take items from the Trash.
struct SafetyBanner {
  QString heading;
  QString note;
  bool operator==(const SafetyBanner&) const = default;
};
SafetyBanner safetyBanner(bool removesForGood);
bool removesForGood(const SmartCleanSummary& summary, const ManifestTicks& ticks);

// ---- Junk page

struct GroupCheck {
  QString icon;
  bool accent;  // theme accent, else secondary
  QString toolTip;
};
GroupCheck groupCheck(const JunkGroup& group);
int selectedCount(const JunkGroup& group);
// "(3/5 selected)"
QString selectionCountText(const JunkGroup& group);
int64_t totalFound(const std::vector<JunkGroup>& groups);
int64_t selectedTotal(const std::vector<JunkGroup>& groups);

// The clean confirmation for the selection: its message and its destructive button, which says
// what happens to the selected items (moved to the Trash, removed for good, or both).
struct CleanConfirmation {
  QString message;
  QString button;
  bool operator==(const CleanConfirmation&) const = default;
};
CleanConfirmation junkCleanConfirmation(const std::vector<JunkGroup>& groups);
// The clean button of the junk page: what it waits for while Smart Care holds the scanner's clean
// and something is selected, else its own label.
QString junkCleanLabel(int64_t selectedTotal, bool heldBySmartCare);

}  // namespace care
