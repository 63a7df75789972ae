#include "widgets/list_rows.h"

#include "widgets/slim_scroll_bar.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <algorithm>

namespace ui {

std::optional<std::vector<std::pair<int, int>>> removedRowRuns(const std::vector<QUuid>& before,
                                                               const std::vector<QUuid>& after) {
  if (after.size() > before.size()) return std::nullopt;
  std::vector<std::pair<int, int>> runs;
  size_t kept = 0;
  for (size_t row = 0; row < before.size(); ++row) {
    if (kept < after.size() && before[row] == after[kept]) {
      ++kept;
      continue;
    }
    if (!runs.empty() && runs.back().first + runs.back().second == int(row))
      ++runs.back().second;
    else
      runs.emplace_back(int(row), 1);
  }
  if (kept != after.size()) return std::nullopt;
  std::reverse(runs.begin(), runs.end());
  return runs;
}

void setUpRowList(QAbstractItemView* list) {
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->verticalScrollBar()->setSingleStep(12);
  list->setMouseTracking(true);
  list->viewport()->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; }"));
  setSlimScrollBar(list->verticalScrollBar());
}

}  // namespace ui
