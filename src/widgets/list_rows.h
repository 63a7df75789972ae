#pragma once

#include <QRectF>
#include <QUuid>
#include <QtGlobal>
#include <qnamespace.h>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QFont;
class QPainter;
class QString;
class QStyleOptionViewItem;

// Row bookkeeping shared by the list models of the pages.
namespace ui {

// The runs of rows, as (first row, count), whose removal turns `before` into `after`, when `after`
// is `before` with some rows left out (same order); the last run first, so removing the runs in
// the order given keeps the rows of the later runs where they are. nullopt when `after` holds a row
// `before` lacks or changes the order. Rows are named by their record's id.
std::optional<std::vector<std::pair<int, int>>> removedRowRuns(const std::vector<QUuid>& before,
                                                               const std::vector<QUuid>& after);

// Sets a list view up for painted rows on the page's backdrop: no frame, no item selection or
// editing of its own, a transparent viewport, scrolling by pixels and a slim scroll bar. Its rows
// show keyboard focus through paintRowFocusRing().
void setUpRowList(QAbstractItemView* list);
// The focus ring of a painted row (see paintFocusRing): on the list's current row while the list has
// keyboard focus.
void paintRowFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& bounds, qreal radius);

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

// The click of a painted row list, matched from press to release: a left press records the part
// of the row under the mouse and the row's item; the release clicks that part only when the same
// part of the same row, still holding the same item, is under the mouse again. Any press or release
// of another button ends the press. The second press of a double click is a press anew only on a
// part that counts every click (a check box) after a first click on such a part; on any other part
// it holds nothing, so a double click acts once, on what its first click pressed (the rows may have
// moved under the mouse meanwhile). `Part` is an enumeration whose value-initialised value, Part{},
// is no part.
template <typename Part>
class RowPress {
 public:
  // `everyClick`: the parts where each click of a double click counts.
  explicit RowPress(std::initializer_list<Part> everyClick = {}) : everyClick_(everyClick) {}

  void press(Qt::MouseButton button, Part part, int row, const QUuid& item = {}) {
    part_ = button == Qt::LeftButton ? part : Part{};
    row_ = part_ == Part{} ? -1 : row;
    item_ = part_ == Part{} ? QUuid() : item;
    firstClick_ = part_;
  }
  // The second press of a double click (whose first press came through press()).
  void doubleClick(Qt::MouseButton button, Part part, int row, const QUuid& item = {}) {
    if (countsEveryClick(firstClick_) && countsEveryClick(part)) {
      press(button, part, row, item);
      return;
    }
    part_ = firstClick_ = Part{};
    row_ = -1;
    item_ = QUuid();
  }
  // Ends the press: the part clicked, or Part{} for none.
  Part release(Qt::MouseButton button, Part part, int row, const QUuid& item = {}) {
    const Part pressed = std::exchange(part_, Part{});
    const int pressedRow = std::exchange(row_, -1);
    const QUuid pressedItem = std::exchange(item_, QUuid());
    return button == Qt::LeftButton && part == pressed && row == pressedRow && item == pressedItem ? pressed : Part{};
  }

  bool isHeld() const { return part_ != Part{}; }
  // Whether the mouse, over `part` of `row`, is over what is held down.
  bool isOver(Part part, int row) const { return isHeld() && part == part_ && row == row_; }
  // The row held down, or -1.
  int row() const { return row_; }

 private:
  bool countsEveryClick(Part part) const {
    return part != Part{} && std::find(everyClick_.begin(), everyClick_.end(), part) != everyClick_.end();
  }

  std::vector<Part> everyClick_;
  Part part_{};
  int row_ = -1;
  QUuid item_;
  Part firstClick_{};  // the part of the last press, kept after its release
};

}  // namespace ui
