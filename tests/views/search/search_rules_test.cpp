/*
 * Checks the rules behind the search page without a widget: the size choices, the filter by name,
 * size and category, the state to show, the row limit and the texts. Records are made from a name
 * and a size, passed through search_rules::filter, and compared by name in their original order.
 * The rest are plain functions of counts and flags, checked against tables.
 */
#include "views/search/search_filter.h"

#include <gtest/gtest.h>

#include <QDateTime>

using search_rules::ContentState;
using search_rules::Filter;

namespace {

constexpr int64_t kMiB = 1'048'576;
constexpr int64_t kGiB = 1'073'741'824;

// The category follows from the name, so "video notes.txt" is no video for all its title. The date
// is the current time and no case depends on it.
SearchResultItem record(const std::string& name, int64_t size) {
  return SearchResultItem(platform::Path("/data/" + name), name, size, file_category::fromFileName(name),
                          QDateTime::currentDateTime());
}

// The filtered items are pointers, so the vector that was filtered must still be alive here.
std::vector<std::string> namesOf(const search_rules::Filtered& filtered) {
  std::vector<std::string> names;
  for (const SearchResultItem* item : filtered.items) names.push_back(item->name());
  return names;
}

}  // namespace

TEST(SearchRules, SizeOptionsAreMultiplesOfTheMebibyte) {
  const auto& options = search_rules::sizeOptions();
  // Stops the test on another count, since the loop below indexes five expected entries by the
  // size of `options`.
  ASSERT_EQ(options.size(), 5u);
  const std::pair<const char*, int64_t> expected[] = {
      {"All Sizes", 0}, {"> 100 MB", 100 * kMiB}, {"> 500 MB", 500 * kMiB}, {"> 1 GB", kGiB}, {"> 5 GB", 5 * kGiB}};
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i].label, QString::fromLatin1(expected[i].first));
    EXPECT_EQ(options[i].threshold, expected[i].second);
  }
}

TEST(SearchRules, TheFilterAsATable) {
  // The sizes sit on the edges: backup.zip has exactly 100 MiB and passes "> 100 MB", so the
  // threshold is inclusive. almost.mov has 1'000'000'000 bytes, above 500 MiB (524'288'000) but
  // below 1 GiB (1'073'741'824).
  const std::vector<SearchResultItem> results = {
      record("Annual report.pdf", 30 * kMiB),   record("movie.mp4", kGiB),
      record("pdfguide.bin", 40 * kMiB),        record("almost.mov", 1'000'000'000),
      record("backup.zip", 100 * kMiB),         record("video notes.txt", 25 * kMiB),
  };
  struct Case {
    const char* what;
    Filter filter;
    std::vector<std::string> expected;
  };
  // The filter fields are query, smallest size and category, and a record must pass all of them.
  // In the last case "MO" is found in "movie" and in "almost", whatever the case of the letters.
  const Case cases[] = {
      {"nothing chosen", {}, {"Annual report.pdf", "movie.mp4", "pdfguide.bin", "almost.mov", "backup.zip",
                              "video notes.txt"}},
      {"a name with spaces around it, other case", {QStringLiteral(" Report "), 0, {}}, {"Annual report.pdf"}},
      {"spaces and tabs only", {QStringLiteral("  \t "), 0, {}},
       {"Annual report.pdf", "movie.mp4", "pdfguide.bin", "almost.mov", "backup.zip", "video notes.txt"}},
      {"space separators other than the space", {QStringLiteral("\u00a0movie\u2003"), 0, {}}, {"movie.mp4"}},
      {"line breaks are not trimmed", {QStringLiteral("\nmovie"), 0, {}}, {}},
      {"an extension without its dot", {QStringLiteral("pdf"), 0, {}}, {"Annual report.pdf", "pdfguide.bin"}},
      {"an extension with its dot", {QStringLiteral(".pdf"), 0, {}}, {"Annual report.pdf"}},
      {"the name only, not the folders", {QStringLiteral("data"), 0, {}}, {}},
      {"> 100 MB takes exactly 100 MiB", {QString(), 100 * kMiB, {}}, {"movie.mp4", "almost.mov", "backup.zip"}},
      {"> 1 GB takes exactly 1 GiB, not 10^9 bytes", {QString(), kGiB, {}}, {"movie.mp4"}},
      {"a category", {QString(), 0, FileCategory::video}, {"movie.mp4", "almost.mov"}},
      {"System Data lets nothing through", {QString(), 0, FileCategory::system}, {}},
      {"all three", {QStringLiteral("MO"), 500 * kMiB, FileCategory::video}, {"movie.mp4", "almost.mov"}},
  };
  for (const Case& c : cases) {
    const search_rules::Filtered filtered = search_rules::filter(results, c.filter);
    EXPECT_EQ(namesOf(filtered), c.expected) << c.what;
    // The total is summed again from the items that passed. For the video category it is
    // 1'073'741'824 + 1'000'000'000 = 2'073'741'824.
    int64_t total = 0;
    for (const SearchResultItem* item : filtered.items) total += item->size();
    EXPECT_EQ(filtered.totalSize, total) << c.what;
  }
}

TEST(SearchRules, StatesRowsAndTexts) {
  // A running search comes first: with true as the first argument the second has no effect.
  // Otherwise the second decides between results and empty.
  EXPECT_EQ(search_rules::contentState(true, true), ContentState::progress);
  EXPECT_EQ(search_rules::contentState(true, false), ContentState::progress);
  EXPECT_EQ(search_rules::contentState(false, false), ContentState::empty);
  EXPECT_EQ(search_rules::contentState(false, true), ContentState::results);

  // `shown` is the smaller of the two numbers, and the Show All row needs strictly more than the
  // limit: 201 of 200 has it, 200 of 200 does not.
  const struct {
    int passing, maxDisplay, shown;
    bool showAll;
  } rows[] = {{350, 200, 200, true}, {200, 200, 200, false}, {201, 200, 200, true},
              {1, 200, 1, false},    {0, 200, 0, false},     {600, 350, 350, true}, {350, 350, 350, false}};
  for (const auto& r : rows) {
    const search_rules::ListRows got = search_rules::listRows(r.passing, r.maxDisplay);
    EXPECT_EQ(got.shown, r.shown) << r.passing << " of " << r.maxDisplay;
    EXPECT_EQ(got.showAll, r.showAll) << r.passing << " of " << r.maxDisplay;
  }

  // Only 1 takes the singular, in all three texts, and large counts are not grouped: 12345.
  const struct {
    int count;
    const char *shown, *showAll, *finished;
  } counts[] = {
      {0, "Showing 0 files", "Show All (0 Files)", "Scan finished: found 0 large files"},
      {1, "Showing 1 file", "Show All (1 File)", "Scan finished: found 1 large file"},
      {2, "Showing 2 files", "Show All (2 Files)", "Scan finished: found 2 large files"},
      {350, "Showing 350 files", "Show All (350 Files)", "Scan finished: found 350 large files"},
      {12345, "Showing 12345 files", "Show All (12345 Files)", "Scan finished: found 12345 large files"},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(search_rules::countText(c.count), c.shown);
    EXPECT_EQ(search_rules::showAllText(c.count), c.showAll);
    EXPECT_EQ(search_rules::finishedText(c.count), c.finished);
  }
  // The total is written in decimal units, 2'500'000'000 bytes being 2.5 GB, while the size
  // thresholds are multiples of 1'048'576. Zero has a wording of its own.
  EXPECT_EQ(search_rules::totalText(0), QStringLiteral("Total: Zero KB"));
  EXPECT_EQ(search_rules::totalText(2'500'000'000), QStringLiteral("Total: 2.5 GB"));
}
