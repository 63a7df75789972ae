/*
 * Shows the published duplicate groups as one flat list, a header row followed by its copies. The
 * model keeps positions, ids and the last seen selection, and reads names, dates and check states
 * from the scanner when a row is drawn, so sync() has to follow a change of the groups; until then
 * a lookup by position may come back null. One geometry function lays out a row for painting,
 * tooltips and clicks, which keeps the drawn and the clickable places together. A click is
 * resolved on press and again on release, then reveals the file or hands the opposite check state
 * to the owner's callback; the list itself changes no selection.
 */
#include "views/duplicates/duplicate_group_section.h"

#include "engines/duplicate_scanner.h"
#include "platform/workspace.h"
#include "theme/symbols.h"
#include "views/duplicates/duplicate_selection.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/list_rows.h"
#include "widgets/paint.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// Model

DuplicateRowModel::DuplicateRowModel(const DuplicateScanner* scanner, QObject* parent)
    : QAbstractListModel(parent), scanner_(scanner) {
  // With no groups published yet, both key lists are empty and sync() returns without a signal.
  sync();
}

// A live reference into the scanner, not a copy: pointers taken from it hold only until the
// scanner changes its groups.
const std::vector<DuplicateGroup>& DuplicateRowModel::groups() const { return scanner_->duplicateGroups(); }

// Builds the new rows beside the old ones, then picks the cheapest way to get there by comparing
// ids: same ids repaint, missing ids remove rows, anything else resets. Comparing against the
// stored selection works because the groups are changed in place and no longer hold the earlier
// state.
void DuplicateRowModel::sync() {
  const std::vector<DuplicateGroup>& published = groups();
  std::vector<DuplicateRow> rows;
  std::vector<QUuid> keys;
  std::vector<char> selected;
  // One row per group plus one per copy: groups of 3 and 2 copies give 2 + 5 = 7 rows.
  size_t count = published.size();
  for (const DuplicateGroup& group : published) count += group.files().size();
  rows.reserve(count);
  keys.reserve(count);
  selected.reserve(count);
  for (size_t g = 0; g < published.size(); ++g) {
    rows.push_back({int(g), -1});
    keys.push_back(published[g].id());
    // Headers carry a constant 0, so a header does not count as a changed selection.
    selected.push_back(0);
    const std::vector<DuplicateFileItem>& files = published[g].files();
    for (size_t f = 0; f < files.size(); ++f) {
      rows.push_back({int(g), int(f)});
      keys.push_back(files[f].id());
      selected.push_back(files[f].isSelected() ? 1 : 0);
    }
  }

  // The three vectors run in parallel, so equal keys also mean that selected and selected_ have
  // the same length and can be compared by index.
  if (keys == keys_) {  // the same rows: repaint those whose selection changed
    int first = -1, last = -1;
    for (size_t row = 0; row < selected.size(); ++row) {
      if (selected[row] == selected_[row]) continue;
      if (first < 0) first = int(row);
      last = int(row);
    }
    rows_ = std::move(rows);
    selected_ = std::move(selected);
    // One range spans from the first to the last changed row: changes in rows 2 and 7 also repaint
    // rows 3 to 6.
    if (first >= 0) emit dataChanged(index(first), index(last));
    return;
  }
  if (const auto runs = ui::removedRowRuns(keys_, keys)) {
    // Each run is applied to vectors already shortened by the runs before it, so the positions
    // must fit that order.
    for (const auto& [first, runLength] : *runs) {
      // Qt takes an inclusive last row: first 3 with length 2 removes rows 3 to 4. The erases must
      // stay between the begin and end calls, because rowCount() reads rows_.
      beginRemoveRows({}, first, first + runLength - 1);
      rows_.erase(rows_.begin() + first, rows_.begin() + first + runLength);
      keys_.erase(keys_.begin() + first, keys_.begin() + first + runLength);
      selected_.erase(selected_.begin() + first, selected_.begin() + first + runLength);
      endRemoveRows();
    }
    // The rows that stay now stand at other positions, and headers count fewer copies.
    rows_ = std::move(rows);
    // keys_ is not assigned here, since the erases above have already brought it to the new ids.
    selected_ = std::move(selected);
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
    return;
  }
  // Reached when copies were added or reordered. Between the begin and end calls views drop what
  // they hold about the rows, so no single row changes need reporting.
  beginResetModel();
  rows_ = std::move(rows);
  keys_ = std::move(keys);
  selected_ = std::move(selected);
  endResetModel();
}

// A linear search through the rows; a file of -1 matches the header because headers store that
// same value.
int DuplicateRowModel::rowOf(int group, int file) const {
  for (size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].group == group && rows_[row].file == file) return int(row);
  return -1;
}

// Checks the row against rows_ and then its group position against the live groups, which may have
// shrunk since the last sync(). The position alone does not prove that the same group still stands
// there, which is why clicks also carry the copy's id.
const DuplicateGroup* DuplicateRowModel::groupAt(int row) const {
  if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
  const std::vector<DuplicateGroup>& published = groups();
  const size_t group = size_t(rows_[size_t(row)].group);
  return group < published.size() ? &published[group] : nullptr;
}

const DuplicateFileItem* DuplicateRowModel::fileAt(int row) const {
  const DuplicateGroup* group = groupAt(row);
  // groupAt() has already checked the row's range, so indexing rows_ here stays in bounds.
  if (!group || rows_[size_t(row)].isHeader()) return nullptr;
  const size_t file = size_t(rows_[size_t(row)].file);
  return file < group->files().size() ? &group->files()[file] : nullptr;
}

// Looks just at the row above, so it answers for copy rows; paint() asks it after headers have
// been dealt with.
bool DuplicateRowModel::isFirstOfGroup(int row) const {
  return row > 0 && size_t(row) < rows_.size() && rows_[size_t(row) - 1].isHeader();
}

// A copy closes its card when it is the last row of the list or a header follows. The size test
// comes first so that the row below is not read past the end.
bool DuplicateRowModel::isLastOfGroup(int row) const {
  return row >= 0 && size_t(row) < rows_.size() && !rows_[size_t(row)].isHeader() &&
         (size_t(row) + 1 == rows_.size() || rows_[size_t(row) + 1].isHeader());
}

int DuplicateRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Gives a copy's name or a header's size text as plain display text. paint() does not use it and
// reads the groups directly.
QVariant DuplicateRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  if (const DuplicateFileItem* file = fileAt(index.row())) return file->displayName();
  if (const DuplicateGroup* group = groupAt(index.row())) return duplicate_selection::eachFileText(*group);
  return {};
}

// Row drawing

namespace {

constexpr qreal kHeaderTop = 6;
constexpr qreal kHeaderBottom = 4;
constexpr qreal kRowPadding = 3;
constexpr qreal kCardPadding = 10;
constexpr qreal kSpacing = 10;
constexpr qreal kCheckSide = 14;
constexpr int kIconSize = 14;
constexpr int kRevealSize = 13;
// Added to the last copy's row height in fileRowHeight() and taken off its card again in
// geometry(); the two must use the same value.
constexpr qreal kGroupGap = 10;
constexpr qreal kCardRadius = 8;

// The same fonts serve for measuring and drawing, so a change here moves the layout along with the
// text.
QFont headerSizeFont() { return ui::font(11, QFont::Bold); }
QFont headerCountFont() { return ui::font(11); }
QFont nameFont() { return ui::font(12, QFont::Medium); }
QFont pathFont() { return ui::monospacedFont(10); }
QFont dateFont() { return ui::font(10); }

}  // namespace

DuplicateGroupSection::DuplicateGroupSection(ThemeManager* themeManager, QObject* parent)
    : QStyledItemDelegate(parent), themeManager_(themeManager) {}

// Measured once, on the first call, and kept for the life of the program; a later change of font
// metrics does not alter it.
int DuplicateGroupSection::headerHeight() {
  static const int height = int(std::ceil(kHeaderTop + QFontMetricsF(headerSizeFont()).height() + kHeaderBottom));
  return height;
}

// Padding of 6 above and below plus the taller of the text block and the check box, rounded up.
// With text 28 high that gives 12 + 28 = 40, and 50 for the last copy of a group. Only the height
// without the gap is cached.
int DuplicateGroupSection::fileRowHeight(bool lastOfGroup) {
  static const int height = int(
      std::ceil(2 * (kRowPadding + 3) + std::max<qreal>(ui::nameOverPathHeight(nameFont(), pathFont()), kCheckSide)));
  return height + (lastOfGroup ? int(kGroupGap) : 0);
}

// Computes the places of a row's parts in the coordinates of rowRect. A header fills just the two
// header rectangles and a copy just the others; the rest stay null, and a row out of range leaves
// all of them null.
DuplicateGroupSection::Geometry DuplicateGroupSection::geometry(const QRectF& rowRect, const DuplicateRowModel& model,
                                                                int row) {
  Geometry g;
  if (row < 0 || row >= model.rowCount()) return g;
  if (model.rowAt(row).isHeader()) {
    const QRectF line = rowRect.adjusted(kInset + 4, kHeaderTop, -kInset - 4, -kHeaderBottom);
    const DuplicateGroup* group = model.groupAt(row);
    const QString count = group ? duplicate_selection::copiesText(group->files().size()) : QString();
    // The extra pixel leaves room for rounding of the measured text width.
    const qreal countWidth = QFontMetricsF(headerCountFont()).horizontalAdvance(count) + 1;
    g.headerCount = QRectF(line.right() - countWidth, line.top(), countWidth, line.height());
    // The size text gets what the count leaves over, less a gap of 8, and its width stops at 0 in
    // a narrow list.
    g.headerSize = QRectF(line.left(), line.top(), std::max<qreal>(0, g.headerCount.left() - 8 - line.left()), line.height());
    return g;
  }
  const bool last = model.isLastOfGroup(row);
  // Cutting the gap off the last row's card leaves the same card height as in the other rows, so
  // its contents are centred alike.
  g.card = rowRect.adjusted(kInset, 0, -kInset, last ? -kGroupGap : 0);
  const QRectF content = g.card.adjusted(kCardPadding, kRowPadding + 3, -kCardPadding, -kRowPadding - 3);
  const qreal midY = content.center().y();
  // Parts are placed from both ends and the name takes the middle. In a row from 0 to 400 the
  // content runs from 20 to 380: box 20 to 34, icon 44 to 58, name from 68, reveal button 367 to
  // 380, and the date ends at 357.
  g.checkBox = QRectF(content.left(), midY - kCheckSide / 2, kCheckSide, kCheckSide);
  // Widens the 14 pixel box to a 26 pixel target, which still ends 4 pixels before the icon.
  g.checkHit = g.checkBox.adjusted(-6, -6, 6, 6);
  g.icon = QRectF(g.checkBox.right() + kSpacing, midY - kIconSize / 2.0, kIconSize, kIconSize);
  g.reveal = QRectF(content.right() - kRevealSize, midY - kRevealSize / 2.0, kRevealSize, kRevealSize);
  const DuplicateFileItem* file = model.fileAt(row);
  const QString date = file ? file->formattedDate() : QString();
  const qreal dateWidth = QFontMetricsF(dateFont()).horizontalAdvance(date) + 1;
  g.date = QRectF(g.reveal.left() - kSpacing - dateWidth, midY - QFontMetricsF(dateFont()).height() / 2, dateWidth,
                  QFontMetricsF(dateFont()).height());
  const ui::NameOverPath text =
      ui::nameOverPath(g.icon.right() + kSpacing, g.date.left() - kSpacing, midY, nameFont(), pathFont());
  g.name = text.name;
  g.path = text.path;
  return g;
}

// Each return after the first save() needs its own restore(), or the painter's state would leak
// into the next row.
void DuplicateGroupSection::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast gives null for another model, a proxy included, and then nothing is drawn.
  const auto* model = qobject_cast<const DuplicateRowModel*>(index.model());
  if (!model) return;
  const int row = index.row();
  const DuplicateGroup* group = model->groupAt(row);
  if (!group) return;
  const Geometry g = geometry(option.rect, *model, row);
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  if (model->rowAt(row).isHeader()) {
    painter->setFont(headerSizeFont());
    painter->setPen(colors.secondaryAccent);
    painter->drawText(g.headerSize, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      duplicate_selection::eachFileText(*group));
    painter->setFont(headerCountFont());
    painter->setPen(secondary);
    painter->drawText(g.headerCount, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      duplicate_selection::copiesText(group->files().size()));
    painter->restore();
    return;
  }
  const DuplicateFileItem* file = model->fileAt(row);
  if (!file) {
    painter->restore();
    return;
  }
  // The group's card: rounded at its first and last rows only.
  const bool first = model->isFirstOfGroup(row), last = model->isLastOfGroup(row);
  // On sides that join a neighbouring row the shape reaches one corner radius beyond the card, and
  // the clip cuts the rounded corners off there. A middle card from 0 to 40 is filled as -8 to 48
  // and comes out square. The clip also keeps the translucent fill from overlapping the next row.
  const QRectF shape = g.card.adjusted(0, first ? 0 : -kCardRadius, 0, last ? 0 : kCardRadius);
  painter->save();
  painter->setClipRect(g.card);
  painter->fillPath(ui::roundedRect(shape, kCardRadius), ui::withAlpha(QColor(Qt::white), 0.04));
  painter->restore();
  // A hairline parts a copy from the one above; it starts at the icon, leaving the check box
  // column unbroken.
  if (!first)
    painter->fillRect(QRectF(g.icon.left(), g.card.top(), g.card.right() - g.icon.left(), 1),
                      ui::withAlpha(QColor(Qt::white), 0.05));

  ui::paintCheckBox(*painter, g.checkBox, file->isSelected() ? ui::CheckState::on : ui::CheckState::off, colors.accent);
  paintSymbol(*painter, g.icon, QStringLiteral("doc.fill"), file->isSelected() ? colors.accent : secondary);
  ui::paintNameOverPath(*painter, {g.name, g.path}, file->displayName(), nameFont(), file->displayPath(), pathFont());
  painter->setFont(dateFont());
  painter->setPen(secondary);
  painter->drawText(g.date, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, file->formattedDate());
  paintSymbol(*painter, g.reveal, QStringLiteral("arrow.up.right.square"), secondary);
  painter->restore();
}

// The height depends on the row below: when the copies under it are removed, a copy becomes the
// last of its group and asks for the extra gap. The width of 200 is nominal.
QSize DuplicateGroupSection::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const DuplicateRowModel*>(index.model());
  if (!model || index.row() >= model->rowCount()) return {200, headerHeight()};
  if (model->rowAt(index.row()).isHeader()) return {200, headerHeight()};
  return {200, fileRowHeight(model->isLastOfGroup(index.row()))};
}

bool DuplicateGroupSection::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  const auto* model = qobject_cast<const DuplicateRowModel*>(index.model());
  if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const Geometry g = geometry(option.rect, *model, index.row());
  // The null test matters for headers: widening a null rectangle by 3 would make a small live area
  // at the viewport's origin.
  if (!g.reveal.isNull() && g.reveal.adjusted(-3, -3, 3, 3).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), ui::plainToolTip({QStringLiteral("Show in File Manager")}), view->viewport(),
                       g.reveal.toAlignedRect());
    return true;
  }
  // Elsewhere in the row any tooltip still showing is hidden, and returning true marks the event
  // as handled.
  QToolTip::hideText();
  return true;
}

// List

DuplicateGroupList::DuplicateGroupList(const DuplicateScanner* scanner, ThemeManager* themeManager,
                                       ToggleFile onToggleFile, QWidget* parent)
    : QListView(parent), model_(new DuplicateRowModel(scanner, this)), onToggleFile_(std::move(onToggleFile)) {
  setObjectName("duplicateGroupList");
  // A Qt view does not own its model or delegate; both are deleted with the list because they are
  // its children.
  setModel(model_);
  setItemDelegate(new DuplicateGroupSection(themeManager, this));
  ui::setUpRowList(this);
  setFocusPolicy(Qt::NoFocus);
}

// The range test must precede rowAt(), which throws for a row out of range.
QRect DuplicateGroupList::checkBoxRect(int row) const {
  if (row < 0 || row >= model_->rowCount() || model_->rowAt(row).isHeader()) return {};
  return DuplicateGroupSection::geometry(visualRect(model_->index(row)), *model_, row).checkBox.toAlignedRect();
}

QRect DuplicateGroupList::revealRect(int row) const {
  if (row < 0 || row >= model_->rowCount() || model_->rowAt(row).isHeader()) return {};
  return DuplicateGroupSection::geometry(visualRect(model_->index(row)), *model_, row).reveal.toAlignedRect();
}

// Sets *row even when no part is hit, to -1 outside the rows. Headers return early, so the null
// rectangles of their geometry are not widened and tested.
DuplicateGroupList::Part DuplicateGroupList::partAt(const QPoint& position, int* row) const {
  const QModelIndex index = indexAt(position);
  *row = index.isValid() ? index.row() : -1;
  if (*row < 0 || model_->rowAt(*row).isHeader()) return Part::none;
  const auto g = DuplicateGroupSection::geometry(visualRect(index), *model_, *row);
  if (g.checkHit.contains(position)) return Part::checkBox;
  if (g.reveal.adjusted(-3, -3, 3, 3).contains(position)) return Part::reveal;
  return Part::none;
}

QUuid DuplicateGroupList::fileIdAt(int row) const {
  const DuplicateFileItem* file = row >= 0 ? model_->fileAt(row) : nullptr;
  return file ? file->id() : QUuid();
}

// The base class is not called in the mouse handlers, so QListView's own selection and dragging do
// not start. The copy's id goes along with the row, since the rows may change between press and
// release.
void DuplicateGroupList::mousePressEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  press_.press(event->button(), part, row, fileIdAt(row));
}

void DuplicateGroupList::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  press_.doubleClick(event->button(), part, row, fileIdAt(row));
}

void DuplicateGroupList::mouseMoveEvent(QMouseEvent*) {}

// Acts on the part press_ reports, given where the release happened and which copy is there now.
// The copy is then looked up again in the live groups, and nothing happens if it is gone.
void DuplicateGroupList::mouseReleaseEvent(QMouseEvent* event) {
  int row = -1;
  const Part over = partAt(event->position().toPoint(), &row);
  const Part part = press_.release(event->button(), over, row, fileIdAt(row));
  if (part == Part::none) return;
  const DuplicateFileItem* file = model_->fileAt(row);
  if (!file) return;
  if (part == Part::reveal) {
    platform::workspace().revealInFileManager(file->url());
    return;
  }
  const DuplicateRow at = model_->rowAt(row);
  // Requests the opposite of the copy's present state. The id lets the receiver refuse if another
  // copy has taken that position.
  if (onToggleFile_) onToggleFile_(at.group, at.file, !file->isSelected(), file->id());
}
