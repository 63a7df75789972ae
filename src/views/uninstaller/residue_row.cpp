/*
 * Backs the orphaned residue list with a flat model, paints its rows by hand and turns mouse
 * clicks on a painted button into a callback. There is no button widget: ResidueRowView::geometry
 * works out where the parts of a row lie, and painting, hit testing and buttonRect share it, so
 * the drawn button and the clickable area stay together. The mouse handlers feed a press tracker
 * and tell the delegate which row to draw pressed. A completed click passes a copy of the item to
 * the callback.
 */
#include "views/uninstaller/residue_row.h"

#include "platform/path.h"
#include "theme/symbols.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/list_rows.h"
#include "widgets/paint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Model

void ResidueRowModel::setItems(std::vector<AssociatedItem> items) {
  // Ids and their order decide how much the view has to be told about the change.
  std::vector<QUuid> before, after;
  for (const AssociatedItem& item : items_) before.push_back(item.id());
  for (const AssociatedItem& item : items) after.push_back(item.id());
  if (before == after) {
    // The same ids in the same order: the records are swapped without a model signal, so the view
    // keeps its rows and scroll position.
    items_ = std::move(items);
    return;
  }
  if (const auto runs = ui::removedRowRuns(before, after)) {
    for (const auto& [first, count] : *runs) {
      // beginRemoveRows takes an inclusive last row, so first 3 and count 2 announce rows 3 to 4,
      // while erase takes an end one past that. A run indexes the list as it stands when its turn
      // comes, so the order of the runs matters: an erased run shifts the rows behind it.
      beginRemoveRows({}, first, first + count - 1);
      items_.erase(items_.begin() + first, items_.begin() + first + count);
      endRemoveRows();
    }
    return;
  }
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// In a flat list a valid parent is itself a row, and rows have no children.
int ResidueRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant ResidueRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return platform::displayName(platform::lastComponent(itemAt(index.row()).url()));
  return {};
}

// Row drawing

namespace {

constexpr qreal kPadding = 8;
constexpr qreal kVerticalPadding = 4;
constexpr qreal kSpacing = 12;
constexpr qreal kSymbolWidth = 24;
constexpr int kSymbolSize = 16;
constexpr qreal kButtonPadH = 10;
constexpr qreal kButtonPadV = 3;
constexpr qreal kRowGap = 2;

QFont nameFont() { return ui::font(13, QFont::DemiBold); }
QFont pathFont() { return ui::monospacedFont(11); }
QFont sizeFont() { return ui::font(12, QFont::Medium); }
QFont buttonFont() { return ui::font(11, QFont::Medium); }

qreal buttonHeight() { return QFontMetricsF(buttonFont()).height() + 2 * kButtonPadV; }

}  // namespace

ResidueRowView::ResidueRowView(ThemeManager* themeManager, QObject* parent)
    : QStyledItemDelegate(parent), themeManager_(themeManager) {}

// The tallest of the text pair, the button and the symbol sets the height, rounded up to whole
// pixels: a tallest part of 30 gives 2 * 4 + 30 + 2 = 40. No item enters into it, which the list's
// uniform item sizes depend on.
int ResidueRowView::rowHeight() {
  return int(std::ceil(2 * kVerticalPadding +
                       std::max({ui::nameOverPathHeight(nameFont(), pathFont()), buttonHeight(), qreal(kSymbolSize)}) +
                       kRowGap));
}

// Works inwards from both ends, and the name and path get the width left between. In a row 400
// wide starting at 0 the content runs from 16 to 384: the symbol slot takes 16 to 40, the text
// starts at 52, and the button ends at 384 with the size 12 to its left.
ResidueRowView::Geometry ResidueRowView::geometry(const QRectF& rowRect, const AssociatedItem& item) {
  Geometry g;
  const QRectF content = rowRect.adjusted(kInset + kPadding, kVerticalPadding, -kInset - kPadding, -kVerticalPadding - kRowGap);
  const qreal midY = content.center().y();
  g.symbol = QRectF(content.left(), midY - kSymbolSize / 2.0, kSymbolWidth, kSymbolSize);
  const qreal buttonWidth = QFontMetricsF(buttonFont()).horizontalAdvance(buttonText()) + 2 * kButtonPadH;
  g.button = QRectF(content.right() - buttonWidth, midY - buttonHeight() / 2, buttonWidth, buttonHeight());
  // One spare pixel beyond the measured advance leaves room for rounding.
  const qreal sizeWidth = QFontMetricsF(sizeFont()).horizontalAdvance(item.formattedSize()) + 1;
  g.size = QRectF(g.button.left() - kSpacing - sizeWidth, midY - QFontMetricsF(sizeFont()).height() / 2, sizeWidth,
                  QFontMetricsF(sizeFont()).height());
  const ui::NameOverPath text =
      ui::nameOverPath(g.symbol.right() + kSpacing, g.size.left() - kSpacing, midY, nameFont(), pathFont());
  g.name = text.name;
  g.path = text.path;
  return g;
}

void ResidueRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const ResidueRowModel*>(index.model());
  if (!model || index.row() >= model->rowCount()) return;
  const AssociatedItem& item = model->itemAt(index.row());
  const Geometry g = geometry(option.rect, item);
  const ui::ThemeColors colors = ui::currentColors(themeManager_);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The 16 pixel symbol is centred in its 24 pixel slot, with 4 left on either side.
  paintSymbol(*painter, QRectF(g.symbol.center().x() - kSymbolSize / 2.0, g.symbol.top(), kSymbolSize, kSymbolSize),
              associated_file_type::iconName(item.type()), colors.accent);

  ui::paintNameOverPath(*painter, {g.name, g.path}, platform::displayName(platform::lastComponent(item.url())),
                        nameFont(), platform::displayPath(item.url()), pathFont());

  painter->setFont(sizeFont());
  painter->setPen(ui::withAlpha(QColor(Qt::white), 0.9));
  painter->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, item.formattedSize());

  // The resting value -1 matches no row, so nothing is drawn pressed then.
  const bool pressed = index.row() == pressedRow_;
  painter->fillPath(ui::roundedRect(g.button, 5), pressed ? colors.accent.darker(125) : colors.accent);
  painter->setFont(buttonFont());
  painter->setPen(Qt::white);
  painter->drawText(g.button, Qt::AlignCenter | Qt::TextSingleLine, buttonText());
  painter->restore();
}

QSize ResidueRowView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight()}; }

// List

ResidueList::ResidueList(ThemeManager* themeManager, std::function<void(const AssociatedItem&)> onTrash,
                         QWidget* parent)
    : QListView(parent),
      model_(new ResidueRowModel(this)),
      view_(new ResidueRowView(themeManager, this)),
      onTrash_(std::move(onTrash)) {
  // The model and the delegate are children of the list and are deleted with it; setModel and
  // setItemDelegate take no ownership.
  setObjectName("residueList");
  setModel(model_);
  setItemDelegate(view_);
  setUniformItemSizes(true);
  ui::setUpRowList(this);
  setFocusPolicy(Qt::NoFocus);
}

QRect ResidueList::buttonRect(int row) const {
  if (row < 0 || row >= model_->rowCount()) return {};
  // visualRect follows scrolling, so the result holds until the list scrolls or its rows change.
  // toAlignedRect rounds outwards to whole pixels.
  return ResidueRowView::geometry(visualRect(model_->index(row)), model_->itemAt(row)).button.toAlignedRect();
}

ResidueList::Part ResidueList::partAt(const QPoint& position, int* row) const {
  const QModelIndex index = indexAt(position);
  // A point on the name, path or size counts as no part, and the row is then reported as -1 too.
  const bool onButton =
      index.isValid() && index.row() < model_->rowCount() &&
      ResidueRowView::geometry(visualRect(index), model_->itemAt(index.row())).button.contains(position);
  *row = onButton ? index.row() : -1;
  return onButton ? Part::button : Part::none;
}

QUuid ResidueList::itemIdAt(int row) const {
  // The range check comes first because itemAt throws for a row outside the list.
  return row >= 0 && row < model_->rowCount() ? model_->itemAt(row).id() : QUuid();
}

void ResidueList::mousePressEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  // The base class handler is not called, so a click here selects nothing. The id goes along with
  // the row because setItems can move another item into that row while the button is held.
  press_.press(event->button(), part, row, itemIdAt(row));
  view_->setPressedRow(press_.row());
  viewport()->update();
}

void ResidueList::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  // Qt sends the second press of a quick pair as a double click instead of a press, so the tracker
  // has to hear of it here.
  press_.doubleClick(event->button(), part, row, itemIdAt(row));
  view_->setPressedRow(press_.row());
  viewport()->update();
}

void ResidueList::mouseMoveEvent(QMouseEvent* event) {
  if (!press_.isHeld()) return;
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  // Dragging off the held button draws it released, and dragging back draws it pressed again.
  view_->setPressedRow(press_.isOver(part, row) ? row : -1);
  viewport()->update();
}

void ResidueList::mouseReleaseEvent(QMouseEvent* event) {
  int row = -1;
  const Part over = partAt(event->position().toPoint(), &row);
  const Part part = press_.release(event->button(), over, row, itemIdAt(row));
  view_->setPressedRow(-1);
  viewport()->update();
  if (part == Part::none) return;
  // A copy, since the callback may lead to setItems, which would leave a reference into the model
  // dangling.
  const AssociatedItem item = model_->itemAt(row);
  if (onTrash_) onTrash_(item);
}
