#pragma once

#include <QRectF>
#include <QUuid>
#include <QtGlobal>
#include <qnamespace.h>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QFont;
class QPainter;
class QString;

// Row bookkeeping shared by the list models of the pages.
namespace ui {

// The runs of rows, as (first row, count), whose removal turns `before` into `after`, when `after`
// is `before` with some rows left out (same order); the last run first, so removing the runs in
// the order given keeps the rows of the later runs where they are. nullopt when `after` holds a row
// `before` lacks or changes the order. Rows are named by their record's id.
std::optional<std::vector<std::pair<int, int>>> removedRowRuns(const std::vector<QUuid>& before,
                                                               const std::vector<QUuid>& after);

// Sets a list view up for painted rows on the page's backdrop: no frame, no item selection or
// editing of its own, a transparent viewport, scrolling by pixels and a slim scroll bar.
void setUpRowList(QAbstractItemView* list);

// A painted row's name over its path: two lines two points apart.
struct NameOverPath {
  QRectF name;
  QRectF path;
};
qreal nameOverPathHeight(const QFont& nameFont, const QFont& pathFont);
// The two lines from `left` to `right` (no narrower than nothing), centred on `midY`.
NameOverPath nameOverPath(qreal left, qreal right, qreal midY, const QFont& nameFont, const QFont& pathFont);
// The name in white, cut at its end, over the path in the secondary text colour, cut in the middle;
// leaves the painter with the path's font and pen.
void paintNameOverPath(QPainter& painter, const NameOverPath& lines, const QString& name, const QFont& nameFont,
                       const QString& path, const QFont& pathFont);

// The click of a painted row list, matched from press to release: a left press (a double click
// counts as one) records the part of the row under the mouse; the release clicks that part only when
// the same part of the same row is under the mouse again. Any press or release of another button
// ends the press. `Part` is an enumeration whose value-initialised value, Part{}, is no part.
template <typename Part>
class RowPress {
 public:
  void press(Qt::MouseButton button, Part part, int row) {
    part_ = button == Qt::LeftButton ? part : Part{};
    row_ = part_ == Part{} ? -1 : row;
  }
  // Ends the press: the part clicked, or Part{} for none.
  Part release(Qt::MouseButton button, Part part, int row) {
    const Part pressed = std::exchange(part_, Part{});
    const int pressedRow = std::exchange(row_, -1);
    return button == Qt::LeftButton && part == pressed && row == pressedRow ? pressed : Part{};
  }

  bool isHeld() const { return part_ != Part{}; }
  // Whether the mouse, over `part` of `row`, is over what is held down.
  bool isOver(Part part, int row) const { return isHeld() && part == part_ && row == row_; }
  // The row held down, or -1.
  int row() const { return row_; }

 private:
  Part part_{};
  int row_ = -1;
};

}  // namespace ui
