/*
 * Decides which results pass the filters, which content state applies and how many rows are
 * listed, using only the values passed in. filter() trims the query once, tests each record with
 * passes(), and gathers pointers and the byte total in one pass. Those pointers refer into the
 * caller's vector, so they hold only until it is changed or destroyed.
 */
#include "views/search/search_filter.h"

#include "platform/formatters.h"
#include "widgets/texts.h"

#include <algorithm>

namespace search_rules {

const std::vector<SizeOption>& sizeOptions() {
  static const std::vector<SizeOption> options = {
      {QStringLiteral("All Sizes"), 0},
      {QStringLiteral("> 100 MB"), 104'857'600},
      {QStringLiteral("> 500 MB"), 524'288'000},
      {QStringLiteral("> 1 GB"), 1'073'741'824},
      {QStringLiteral("> 5 GB"), 5'368'709'120},
  };
  return options;
}

namespace {
bool isTrimmed(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }
}  // namespace

// A query of nothing but spaces ends with begin equal to end and gives an empty string, which
// passes() takes as no name test.
QString trimmedQuery(const QString& query) {
  qsizetype begin = 0;
  qsizetype end = query.size();
  while (begin < end && isTrimmed(query[begin])) ++begin;
  while (end > begin && isTrimmed(query[end - 1])) --end;
  return query.mid(begin, end - begin);
}

bool passes(const SearchResultItem& item, const QString& trimmed, const Filter& filter) {
  if (!trimmed.isEmpty() && !item.displayName().contains(trimmed, Qt::CaseInsensitive)) return false;
  // A size equal to the minimum passes: exactly 104,857,600 bytes is listed under "> 100 MB".
  if (filter.minimumSize > 0 && item.size() < filter.minimumSize) return false;
  return !filter.category || item.category() == *filter.category;
}

Filtered filter(const std::vector<SearchResultItem>& results, const Filter& filter) {
  const QString trimmed = trimmedQuery(filter.query);
  Filtered out;
  // Caps the memory reserved up front, not the results; beyond 500 the vector grows as needed.
  out.items.reserve(std::min<size_t>(results.size(), 500));
  for (const SearchResultItem& item : results) {
    if (!passes(item, trimmed, filter)) continue;
    out.totalSize += item.size();
    out.items.push_back(&item);
  }
  return out;
}

ContentState contentState(bool isSearching, bool hasResults) {
  if (isSearching) return ContentState::progress;
  return hasResults ? ContentState::results : ContentState::empty;
}

ListRows listRows(int passing, int maxDisplayCount) {
  ListRows rows;
  // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. For 350
  // passing and a limit of 200, 200 rows show and showAll is true; for 200 passing it is false.
  rows.shown = std::clamp(maxDisplayCount, 0, std::max(passing, 0));
  rows.showAll = maxDisplayCount < passing;
  return rows;
}

QString countText(int passing) {
  return ui::localized("Showing ") + ui::countedNoun(passing, ui::localized("file"), ui::localized("files"));
}

QString totalText(int64_t bytes) { return ui::localized("Total: ") + platform::formatFileBytes(bytes); }

QString showAllText(int passing) {
  return ui::localized("Show All (") + ui::countedNoun(passing, ui::localized("File"), ui::localized("Files")) +
         QLatin1Char(')');
}

QString finishedText(int64_t found) {
  return ui::localized("Scan finished: found ") +
         ui::countedNoun(found, ui::localized("large file"), ui::localized("large files"));
}

}  // namespace search_rules
