#pragma once

#include <QUuid>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemView;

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

}  // namespace ui
