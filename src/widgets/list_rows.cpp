/*
 * Works out which rows a list model has to remove, and sets up and paints the lists that show
 * them. removedRowRuns() compares ids only and touches no model. The painting helpers split
 * geometry from drawing: nameOverPath() places two text lines, and paintNameOverPath() fills them,
 * cutting each to the width it was given.
 */
#include "widgets/list_rows.h"

#include "widgets/colors.h"
#include "widgets/paint.h"
#include "widgets/slim_scroll_bar.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace ui {

// Walks `before` once while `kept` points at the next row expected from `after`; a row that does
// not match it counts as removed. From A B C D E to A D, rows 1, 2 and 4 go, giving (4, 1), (1,
// 2). Equal lists give an empty vector, not nullopt.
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
    // A removed row directly after the last run extends it; otherwise it starts a new run.
    if (!runs.empty() && runs.back().first + runs.back().second == int(row))
      ++runs.back().second;
    else
      runs.emplace_back(int(row), 1);
  }
  // Rows of `after` left unmatched are new or out of order, so removals alone cannot produce it.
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
  // When scrolling by pixels, a single step counts pixels, not rows.
  list->verticalScrollBar()->setSingleStep(12);
  // Without tracking, mouse moves arrive only while a button is held.
  list->setMouseTracking(true);
  list->viewport()->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; }"));
  setSlimScrollBar(list->verticalScrollBar());
  trackKeyboardFocus(list, list->viewport());
}

void paintRowFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& bounds, qreal radius) {
  if (option.state.testFlag(QStyle::State_HasFocus)) paintFocusRing(painter, option.widget, bounds, radius);
}

// The gap of 2 must equal the one in nameOverPath(), or the pair is no longer centred.
qreal nameOverPathHeight(const QFont& nameFont, const QFont& pathFont) {
  return QFontMetricsF(nameFont).height() + 2 + QFontMetricsF(pathFont).height();
}

// With line heights 16 and 13 the block is 31 high; around midY 40 the name spans 24.5 to 40.5 and
// the path 42.5 to 55.5.
NameOverPath nameOverPath(qreal left, qreal right, qreal midY, const QFont& nameFont, const QFont& pathFont) {
  const qreal width = std::max<qreal>(0, right - left);
  const qreal top = midY - nameOverPathHeight(nameFont, pathFont) / 2;
  NameOverPath lines;
  lines.name = QRectF(left, top, width, QFontMetricsF(nameFont).height());
  lines.path = QRectF(left, lines.name.bottom() + 2, width, QFontMetricsF(pathFont).height());
  return lines;
}

void paintNameOverPath(QPainter& painter, const NameOverPath& lines, const QString& name, const QFont& nameFont,
                       const QString& path, const QFont& pathFont) {
  const int kLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setFont(nameFont);
  painter.setPen(Qt::white);
  painter.drawText(lines.name, kLine, QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, lines.name.width()));
  painter.setFont(pathFont);
  painter.setPen(secondaryTextColor());
  painter.drawText(lines.path, kLine, elidedLine(path, pathFont, lines.path.width()));
}

}  // namespace ui
