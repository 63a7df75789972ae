#pragma once

// The rules of the search page that need no widget: the size choices, the name, size and category
// filter, which of the three content states shows, and how many rows the list holds.

#include "model/file_category.h"
#include "model/search_result_item.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace search_rules {

struct SizeOption {
  QString label;
  int64_t threshold;  // bytes; a result passes when its size is at least this
};
// "All Sizes", "> 100 MB", "> 500 MB", "> 1 GB", "> 5 GB" (multiples of 1,048,576).
const std::vector<SizeOption>& sizeOptions();

// The query with the whitespace set trimmed from both ends: Unicode space separators and the tab;
// line breaks stay.
QString trimmedQuery(const QString& query);

struct Filter {
  QString query;                          // as typed
  int64_t minimumSize = 0;                // 0 or less: every size
  std::optional<FileCategory> category;   // none: every category
};

// True when the record passes: the trimmed query is empty or contained in the name (case ignored),
// the size reaches the minimum, the category matches.
bool passes(const SearchResultItem& item, const QString& trimmed, const Filter& filter);

struct Filtered {
  std::vector<const SearchResultItem*> items;  // into the results, in their order
  int64_t totalSize = 0;                       // of every passing record, shown or not
};
Filtered filter(const std::vector<SearchResultItem>& results, const Filter& filter);

enum class ContentState { progress, empty, results };
// Searching shows progress whatever the results; otherwise no results (unfiltered) the empty state.
ContentState contentState(bool isSearching, bool hasResults);

// Rows the list shows of `passing` results, and whether a "Show All" row follows them.
struct ListRows {
  int shown = 0;
  bool showAll = false;
};
ListRows listRows(int passing, int maxDisplayCount);

// The counts take the singular for one.
QString countText(int passing);       // "Showing 2 files", "Showing 1 file"
QString totalText(int64_t bytes);     // "Total: " and the size in the file style
QString showAllText(int passing);     // "Show All (350 Files)"
QString finishedText(int64_t found);  // "Scan finished: found 4 large files", "... 1 large file"

}  // namespace search_rules
