#include "widgets/list_rows.h"

#include <gtest/gtest.h>

TEST(ListRows, RemovedRunsOnlyWhenRowsWereLeftOut) {
  std::vector<QUuid> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(QUuid::createUuid());
  const QUuid a = ids[0], b = ids[1], c = ids[2], d = ids[3], e = ids[4], stranger = ids[5];
  using Runs = std::vector<std::pair<int, int>>;
  const struct {
    std::vector<QUuid> before, after;
    std::optional<Runs> expected;
  } cases[] = {
      {{a, b, c}, {a, b, c}, Runs{}},
      {{a, b, c, d, e}, {a, d}, Runs{{4, 1}, {1, 2}}},  // last run first
      {{a, b, c}, {}, Runs{{0, 3}}},
      {{a, b, c}, {b, c}, Runs{{0, 1}}},
      {{a, b, c}, {c, b}, std::nullopt},                // reordered
      {{a, b}, {a, stranger}, std::nullopt},            // a new row
      {{a}, {a, b}, std::nullopt},
  };
  for (const auto& row : cases) EXPECT_EQ(ui::removedRowRuns(row.before, row.after), row.expected);
}
