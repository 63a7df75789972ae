/*
 * Checks three helpers for painted lists of rows: working out which rows to remove, deciding
 * whether a mouse release is a click, and laying out two lines of text. The first two tests are
 * table driven. In the click test each case replays a sequence of mouse events against its own
 * press tracker, because an answer depends on the events before it. The layout test measures real
 * fonts rather than assuming pixel sizes.
 */
#include "widgets/list_rows.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

// Runs are pairs of first index and count, in the numbering of the list before removal. They come
// last first, so that taking one out leaves the indices of the others valid: going from a,b,c,d,e
// to a,d removes index 4, then two rows from index 1. The result has a value only if the new list
// is the old one with rows left out and the rest in the same order.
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
  // An empty optional does not equal one holding an empty list, so "nothing to remove" and "not a
  // pure removal" can't pass for each other here.
  for (const auto& row : cases) EXPECT_EQ(ui::removedRowRuns(row.before, row.after), row.expected);
}

namespace {
enum class Part { none, check, reveal };
}  // namespace

// A release answers the part clicked, or none. To click, it must match the held press in button,
// part, row and item.
TEST(ListRows, ReleaseClicksOnlyThePartPressedOfTheRowPressed) {
  constexpr Qt::MouseButton left = Qt::LeftButton, right = Qt::RightButton;
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  enum Kind { press, doubleClick, release };
  struct Step {
    Kind kind;
    Qt::MouseButton button;
    Part part;
    int row;
    // Steps that leave this out all carry the null id, so the item matches and the row and part
    // decide the outcome.
    QUuid item = {};
    // Read for release steps only; left at none, it means the release must not click.
    Part clicked = Part::none;  // what a release answers
  };
  // Events of another button end a held press too: after left down on the check box, a right press
  // or right release makes the following left release answer none.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"same part, same row", {{press, left, Part::check, 1}, {release, left, Part::check, 1, {}, Part::check}}},
      {"other part", {{press, left, Part::check, 1}, {release, left, Part::reveal, 1}}},
      {"other row", {{press, left, Part::reveal, 1}, {release, left, Part::reveal, 2}}},
      {"moved off", {{press, left, Part::reveal, 1}, {release, left, Part::none, 1}}},
      {"pressed on nothing", {{press, left, Part::none, 1}, {release, left, Part::none, 1}}},
      {"released without a press", {{release, left, Part::check, 1}}},
      {"other button", {{press, right, Part::check, 1}, {release, right, Part::check, 1}}},
      {"another button pressed meanwhile",
       {{press, left, Part::check, 1}, {press, right, Part::check, 1}, {release, left, Part::check, 1}}},
      {"another button released meanwhile",
       {{press, left, Part::check, 1}, {release, right, Part::check, 1}, {release, left, Part::check, 1}}},
      {"one click a release",
       {{press, left, Part::check, 1},
        {release, left, Part::check, 1, {}, Part::check},
        {release, left, Part::check, 1}}},
      {"a second press starts anew",
       {{press, left, Part::check, 1},
        {press, left, Part::reveal, 2},
        {release, left, Part::reveal, 2, {}, Part::reveal}}},
      {"same row, another item under it", {{press, left, Part::reveal, 1, a}, {release, left, Part::reveal, 1, b}}},
      {"same row, same item", {{press, left, Part::reveal, 1, a}, {release, left, Part::reveal, 1, a, Part::reveal}}},
      // A double click: press, release, the double click's press, release.
      {"a double click on a button acts once",
       {{press, left, Part::reveal, 1, a},
        {release, left, Part::reveal, 1, a, Part::reveal},
        {doubleClick, left, Part::reveal, 1, b},  // the next row moved up under the mouse
        {release, left, Part::reveal, 1, b}}},
      {"a double click on a check box counts twice",
       {{press, left, Part::check, 1, a},
        {release, left, Part::check, 1, a, Part::check},
        {doubleClick, left, Part::check, 1, a},
        {release, left, Part::check, 1, a, Part::check}}},
      {"a check box's second click after a button's first",
       {{press, left, Part::reveal, 1},
        {release, left, Part::reveal, 1, {}, Part::reveal},
        {doubleClick, left, Part::check, 2},
        {release, left, Part::check, 2}}},
      {"a button's second click after a check box's first",
       {{press, left, Part::check, 1},
        {release, left, Part::check, 1, {}, Part::check},
        {doubleClick, left, Part::reveal, 1},
        {release, left, Part::reveal, 1}}},
      {"a press after a double click starts anew",
       {{press, left, Part::reveal, 1},
        {release, left, Part::reveal, 1, {}, Part::reveal},
        {doubleClick, left, Part::reveal, 1},
        {release, left, Part::reveal, 1},
        {press, left, Part::reveal, 2},
        {release, left, Part::reveal, 2, {}, Part::reveal}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tracker for each case keeps a press from leaking into the next one. The argument names
    // the part on which a double click may count as a second press; on the reveal part, the
    // release after a double click answers none.
    ui::RowPress<Part> rowPress{Part::check};
    for (const Step& step : c.steps) {
      if (step.kind == press)
        rowPress.press(step.button, step.part, step.row, step.item);
      else if (step.kind == doubleClick)
        rowPress.doubleClick(step.button, step.part, step.row, step.item);
      else
        EXPECT_EQ(rowPress.release(step.button, step.part, step.row, step.item), step.clicked);
    }
  }
}

// Built without a part for double clicks, which plain presses and releases don't need.
TEST(ListRows, PressTellsWhatIsHeldDown) {
  ui::RowPress<Part> press;
  press.press(Qt::LeftButton, Part::reveal, 3);
  EXPECT_TRUE(press.isHeld());
  EXPECT_EQ(press.row(), 3);
  EXPECT_TRUE(press.isOver(Part::reveal, 3));
  EXPECT_FALSE(press.isOver(Part::reveal, 2));
  EXPECT_FALSE(press.isOver(Part::check, 3));
  // A release away from the rows clicks nothing but still ends the hold, and the row goes back to
  // -1.
  press.release(Qt::LeftButton, Part::none, -1);
  EXPECT_FALSE(press.isHeld());
  EXPECT_EQ(press.row(), -1);
  EXPECT_FALSE(press.isOver(Part::reveal, 3));

  press.press(Qt::LeftButton, Part::none, 4);  // the gap between rows holds nothing
  EXPECT_FALSE(press.isHeld());
  EXPECT_EQ(press.row(), -1);
  EXPECT_FALSE(press.isOver(Part::none, 4));
  press.press(Qt::RightButton, Part::check, 4);
  EXPECT_FALSE(press.isHeld());
}

TEST(ListRows, NameOverPathStacksTwoLinesCentredBetweenTheEdges) {
  QFont nameFont;
  nameFont.setPointSize(13);
  QFont pathFont(QStringLiteral("monospace"));
  pathFont.setPointSize(10);
  // Measured from the same fonts that are passed in, so the expectations hold whichever fonts the
  // machine has.
  const qreal nameHeight = QFontMetricsF(nameFont).height(), pathHeight = QFontMetricsF(pathFont).height();
  EXPECT_DOUBLE_EQ(ui::nameOverPathHeight(nameFont, pathFont), nameHeight + 2 + pathHeight);
  // The width is right minus left, but not below zero: 240 - 40 gives 200, while 10 - 40 would be
  // -30 and gives 0.
  const struct {
    qreal left, right, midY, width;
  } cases[] = {{40, 240, 20, 200}, {40, 40, 20, 0}, {40, 10, 30.5, 0}};  // no room: no width
  for (const auto& c : cases) {
    const ui::NameOverPath lines = ui::nameOverPath(c.left, c.right, c.midY, nameFont, pathFont);
    // The right edge differs in each case, so it is enough to tell which one failed.
    SCOPED_TRACE(c.right);
    EXPECT_EQ(lines.name.left(), c.left);
    EXPECT_EQ(lines.path.left(), c.left);
    EXPECT_EQ(lines.name.width(), c.width);
    EXPECT_EQ(lines.path.width(), c.width);
    // Heights and the sums built on them may differ by floating-point rounding, hence the tolerant
    // comparison; the edges and widths above are compared exactly.
    EXPECT_DOUBLE_EQ(lines.name.height(), nameHeight);
    EXPECT_DOUBLE_EQ(lines.path.height(), pathHeight);
    EXPECT_DOUBLE_EQ(lines.path.top(), lines.name.bottom() + 2);
    // The two lines and their gap of 2 are centred as one block: if they came to 36 in all, a
    // middle of 20 would put them from 2 to 38.
    EXPECT_DOUBLE_EQ((lines.name.top() + lines.path.bottom()) / 2, c.midY);
  }
}
