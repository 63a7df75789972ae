/*
 * Lists a folder's children as rows that are painted, not built from widgets. Data enters through
 * the model's setItems or setSharedItems; the reset that follows makes the delegate drop its
 * cached texts. Painting, tooltips and mouse hits all take their rectangles from
 * ItemRowView::geometry, so what is drawn and what reacts stay aligned as long as each caller
 * first cuts the gap off the row. The mouse handlers find the part under the cursor, pass it
 * through press_, and run the callback for the part that comes back.
 */
#include "views/storage/item_row.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"
#include "views/storage/item_context_menu.h"
#include "widgets/paint.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/texts.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

using ui::withAlpha;

double itemRowShare(int64_t size, int64_t parentSize) {
  return parentSize > 0 ? static_cast<double>(size) / static_cast<double>(parentSize) : 0.0;
}

// A 200-point bar with a share of 0.25 fills 50 points; a share of 0.001 would give 0.2 and is
// raised to 2, so even an empty item shows a trace of colour.
qreal itemRowBarFill(qreal barWidth, double share) { return std::max<qreal>(barWidth * share, 2); }

// Model

void ItemRowModel::setItems(FileItemList items, int64_t parentSize) {
  setSharedItems(shareItems(std::move(items)), parentSize);
}

void ItemRowModel::setSharedItems(SharedItems items, int64_t parentSize) {
  beginResetModel();
  // A null list is replaced by an empty one, because rowCount, index and itemAt dereference items_
  // without checking. Both fields are set before endResetModel, whose signal makes views read them
  // again.
  items_ = items ? std::move(items) : shareItems({});
  parentSize_ = parentSize;
  endResetModel();
}

int ItemRowModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row and has no children.
  return parent.isValid() ? 0 : static_cast<int>(items_->size());
}

QModelIndex ItemRowModel::index(int row, int column, const QModelIndex& parent) const {
  const bool valid = !parent.isValid() && column == 0 && row >= 0 && size_t(row) < items_->size();
  return valid ? createIndex(row, 0) : QModelIndex();
}

QVariant ItemRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return itemAt(index.row())->displayName();
  return {};
}

// Row drawing

namespace {

constexpr qreal kPadding = 8;
constexpr qreal kIconBox = 16;
constexpr int kIconSize = 13;
constexpr int kZoomSize = 14;
constexpr int kBadgeSize = 9;
constexpr qreal kDetailSpacing = 6;

QFont nameFont() { return ui::font(12, QFont::Medium); }
QFont detailFont() { return ui::font(10); }

qreal textStackHeight() {
  // The detail line is at least as tall as the badge that sits at its end; 2 is the gap between it
  // and the name.
  return QFontMetricsF(nameFont()).height() + 2 + std::max<qreal>(QFontMetricsF(detailFont()).height(), kBadgeSize);
}

// The tallest of text, icon box and zoom button, so centring any of them in this line never gives
// a negative offset.
qreal topLineHeight() { return std::max<qreal>({textStackHeight(), kIconBox, kZoomSize}); }

}  // namespace

ItemRowView::ItemRowView(ThemeManager* themeManager, ItemSelection* selection, QObject* parent)
    : QStyledItemDelegate(parent), themeManager_(themeManager), selection_(selection) {}

// Mirrors the vertical layout in geometry: padding, top line, a gap of 4, the bar's 3, padding.
// With a top line of 29.5 that is 52.5, rounded up to 53, plus the row gap of 4, giving 57. A
// change to the spacing in one place must be made in the other.
int ItemRowView::rowHeight() { return int(std::ceil(kPadding + topLineHeight() + 4 + 3 + kPadding)) + kRowGap; }

QStringList ItemRowView::detailTexts(const FileItem& item, int64_t parentSize) {
  // The four entries and their order are relied on elsewhere: RowTexts::widths has four slots, and
  // paint pairs its colours with them by index.
  const QString separator = QStringLiteral("\u2022");
  return {item.formattedSize(), separator, ui::percentText(itemRowShare(item.size(), parentSize)),
          separator};
}

// Expects a rectangle already without the row gap. For a folder row 300 wide starting at 0, the
// content runs from 8 to 292, the zoom button from 278 to 292, and the text from 32 to 270, so the
// name is 238 wide. A file has no button, so its text runs on to 292.
ItemRowView::Geometry ItemRowView::geometry(const QRectF& rowRect, const FileItem& item) {
  Geometry g;
  g.background = rowRect;
  const QRectF content = rowRect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const qreal line = topLineHeight();
  g.icon = QRectF(content.left(), content.top() + (line - kIconSize) / 2, kIconBox, kIconSize);
  if (item.isDirectory())
    g.zoomButton = QRectF(content.right() - kZoomSize, content.top() + (line - kZoomSize) / 2, kZoomSize, kZoomSize);
  const qreal textLeft = content.left() + kIconBox + 8;
  const qreal textRight = item.isDirectory() ? g.zoomButton.left() - 8 : content.right();
  const qreal nameHeight = QFontMetricsF(nameFont()).height();
  const qreal stackTop = content.top() + (line - textStackHeight()) / 2;
  // In a very narrow row the right edge can fall left of the text's start; the width then becomes
  // 0, not negative.
  g.name = QRectF(textLeft, stackTop, std::max<qreal>(textRight - textLeft, 0), nameHeight);
  const qreal detailHeight = std::max<qreal>(QFontMetricsF(detailFont()).height(), kBadgeSize);
  g.detail = QRectF(textLeft, stackTop + nameHeight + 2, g.name.width(), detailHeight);
  g.bar = QRectF(content.left(), content.top() + line + 4, content.width(), 3);
  return g;
}

// Entries are keyed by the item's address, and their details are not recomputed for another
// parentSize, so the cache must be dropped when the model takes a new list. The reference returned
// points into the map: it stays good while others are inserted, but not past a later call that
// clears the map. Clearing happens before the insertion, so it cannot hit the entry being
// returned.
const ItemRowView::RowTexts& ItemRowView::textsOf(const FileItem& item, int64_t parentSize, qreal nameWidth) const {
  // Rows come and go as the list scrolls; a long scroll should not keep every row it passed.
  if (texts_.size() > 512) texts_.clear();
  auto [it, made] = texts_.try_emplace(&item);
  RowTexts& texts = it->second;
  if (made) {
    texts.details = detailTexts(item, parentSize);
    const QFontMetricsF metrics(detailFont());
    for (int i = 0; i < texts.details.size() && i < int(texts.widths.size()); ++i)
      texts.widths[size_t(i)] = metrics.horizontalAdvance(texts.details[i]);
  }
  // Only the name depends on the width, so resizing the list elides it again but keeps the
  // measured details.
  if (made || texts.nameWidth != nameWidth) {
    texts.name = ui::elidedLine(item.displayName(), nameFont(), nameWidth);
    texts.nameWidth = nameWidth;
  }
  return texts;
}

void ItemRowView::forgetTexts() { texts_.clear(); }

namespace {

// Walks past the four detail texts exactly as paint does. Widths of 40, 4, 20 and 4 put the badge
// 68 + 4 * 6 = 92 points right of the line's start. paint and helpEvent both call this, so the
// tooltip follows the drawn badge.
QRectF badgeRect(const ItemRowView::Geometry& g, const ItemRowView::RowTexts& texts) {
  qreal x = g.detail.left();
  for (qreal width : texts.widths) x += width + kDetailSpacing;
  return {x, g.detail.center().y() - kBadgeSize / 2.0, kBadgeSize, kBadgeSize};
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
  painter.fillPath(ui::roundedRect(rect, rect.height() / 2), color);
}

}  // namespace

void ItemRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const ItemRowModel*>(index.model());
  if (!model) return;
  const FileItem& item = *model->itemAt(index.row());
  // The gap belongs to the table row but is left unpainted, which is what separates the rows
  // visually.
  const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -kRowGap);
  const Geometry g = geometry(row, item);
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  const QColor categoryColor = file_category::color(item.category());
  // Compared by id, so the row is highlighted even if the selection holds another object for the
  // same item.
  const bool selected = selection_ && selection_->selected() && selection_->selected()->id() == item.id();

  const RowTexts& texts = textsOf(item, model->parentSize(), g.name.width());

  // The view hands the same painter to row after row; without the matching restore, this row's
  // clip, font and pen would carry over to the next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(ui::roundedRect(g.background, 8), selected ? withAlpha(colors.accent, 0.2) : withAlpha(Qt::white, 0.03));
  painter->setClipRect(g.background, Qt::IntersectClip);  // everything below lies within the padding

  const QString icon = item.isDirectory() ? QStringLiteral("folder.fill") : file_category::iconName(item.category());
  paintSymbol(*painter, QRectF(g.icon.center().x() - kIconSize / 2.0, g.icon.top(), kIconSize, kIconSize), icon,
              categoryColor);

  painter->setFont(nameFont());
  painter->setPen(Qt::white);
  painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts.name);

  // In the order of detailTexts: size, separator, share, separator.
  const QColor textColors[] = {secondary, withAlpha(secondary, 0.5), colors.accent, withAlpha(secondary, 0.5)};
  painter->setFont(detailFont());
  qreal x = g.detail.left();
  for (size_t i = 0; i < texts.widths.size(); ++i) {
    const qreal width = texts.widths[i];
    painter->setPen(textColors[i]);
    // The extra point leaves room for rounding at the right edge; x still advances by the measured
    // width, which keeps it in step with badgeRect.
    painter->drawText(QRectF(x, g.detail.top(), width + 1, g.detail.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts.details[int(i)]);
    x += width + kDetailSpacing;
  }
  const ReclaimableStatus status = item.reclaimableStatus();
  paintSymbol(*painter, badgeRect(g, texts), reclaimable_status::iconName(status),
              reclaimable_status::badgeColor(status));

  if (!g.zoomButton.isNull())
    paintSymbol(*painter, g.zoomButton, QStringLiteral("chevron.right.circle.fill"), secondary);

  fillCapsule(*painter, g.bar, withAlpha(Qt::white, 0.06));
  const double share = itemRowShare(item.size(), model->parentSize());
  // The share is not clamped, so a fill for a share above 1 is wider than its track; the clip set
  // above stops it at the row's background.
  fillCapsule(*painter, QRectF(g.bar.left(), g.bar.top(), itemRowBarFill(g.bar.width(), share), g.bar.height()),
              categoryColor);
  painter->restore();
}

QSize ItemRowView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight()}; }

bool ItemRowView::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
  const auto* model = qobject_cast<const ItemRowModel*>(index.model());
  if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const FileItem& item = *model->itemAt(index.row());
  // Has to cut the same gap as paint, or the tested areas would shift against the drawn ones.
  const Geometry g = geometry(QRectF(option.rect).adjusted(0, 0, 0, -kRowGap), item);
  const QRectF badge = badgeRect(g, textsOf(item, model->parentSize(), g.name.width()));
  // The 9-point badge is a small target, so 2 points on each side widen it to 13 by 13.
  if (badge.adjusted(-2, -2, 2, 2).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), reclaimable_status::rawValue(item.reclaimableStatus()), view->viewport(),
                       badge.toAlignedRect());
    return true;
  }
  if (!g.zoomButton.isNull() && g.zoomButton.contains(event->pos())) {
    QToolTip::showText(event->globalPos(), ui::localized("Zoom into this folder"), view->viewport(),
                       g.zoomButton.toAlignedRect());
    return true;
  }
  // Elsewhere in the row a tip left over from the badge or button is taken down, and the event
  // counts as handled so the default tooltip code does not run.
  QToolTip::hideText();
  return true;
}

// List

ItemRowList::ItemRowList(ThemeManager* themeManager, ItemSelection* selection, ItemAction onSelect,
                         ItemAction onDrillDown, ItemAction onTrash, QWidget* parent)
    : QTableView(parent),
      model_(new ItemRowModel(this)),
      onSelect_(std::move(onSelect)),
      onDrillDown_(std::move(onDrillDown)),
      onTrash_(std::move(onTrash)) {
  setObjectName("contentsList");
  setModel(model_);
  auto* rows = new ItemRowView(themeManager, selection, this);
  setItemDelegate(rows);
  // The cached shares belong to the old parentSize, and an address from the old list may be reused
  // by a new item, so neither may outlive a reset.
  connect(model_, &QAbstractItemModel::modelReset, rows, &ItemRowView::forgetTexts);
  // One column as wide as the list, rows of one fixed height, no headers, grid or corner.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lowers the header's own minimum so that it cannot force rows taller than rowHeight.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(ItemRowView::rowHeight());
  setShowGrid(false);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  // Qt's own selection stays off; the highlight comes from ItemSelection, which the delegate reads
  // while painting.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(12);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
  ui::setSlimScrollBar(verticalScrollBar());
  // A selection change alters no model data, so nothing else would prompt a repaint of the rows
  // losing and gaining the highlight.
  if (selection) connect(selection, &ItemSelection::changed, viewport(), qOverload<>(&QWidget::update));
}

QRect ItemRowList::rowRect(int row) const {
  return visualRect(model_->index(row)).adjusted(0, 0, 0, -ItemRowView::kRowGap);
}

// In the gap below a row the result is none although *row still holds that row's number, so
// callers must test the part, not the row. With rows 57 high, offsets 0 to 52 hit the row and 53
// to 56 the gap.
ItemRowList::Part ItemRowList::partAt(const QPoint& position, int* row) const {
  const QModelIndex index = indexAt(position);
  *row = index.isValid() ? index.row() : -1;
  if (!index.isValid()) return Part::none;
  const QRect rect = rowRect(index.row());
  if (!rect.contains(position)) return Part::none;  // the gap between rows
  const ItemRowView::Geometry g = ItemRowView::geometry(rect, *model_->itemAt(index.row()));
  if (!g.zoomButton.isNull() && g.zoomButton.contains(position)) return Part::zoom;
  return Part::row;
}

// The id goes to press_ along with the row number, because after a model reset the same number can
// stand for a different item.
QUuid ItemRowList::itemIdAt(int row) const {
  const FileItemPtr item = row >= 0 && row < model_->rowCount() ? model_->itemAt(row) : nullptr;
  return item ? item->id() : QUuid();
}

// Like the other mouse handlers here, this does not call the base class, so the table's own press
// handling stays out of play.
void ItemRowList::mousePressEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  press_.press(event->button(), part, row, itemIdAt(row));
}

void ItemRowList::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  press_.doubleClick(event->button(), part, row, itemIdAt(row));
}

// Empty on purpose to the extent that the table's own handling of moves, such as drag selection,
// does not run.
void ItemRowList::mouseMoveEvent(QMouseEvent*) {}

void ItemRowList::mouseReleaseEvent(QMouseEvent* event) {
  int row = -1;
  const Part over = partAt(event->position().toPoint(), &row);
  const Part part = press_.release(event->button(), over, row, itemIdAt(row));
  if (part == Part::none) return;
  // Copied instead of referenced, since the callback may give the model a new list while the item
  // is still in use.
  const FileItemPtr item = model_->itemAt(row);
  if (part == Part::zoom) {
    if (onDrillDown_) onDrillDown_(item);
  } else if (onSelect_) {
    onSelect_(item);
  }
}

void ItemRowList::contextMenuEvent(QContextMenuEvent* event) {
  int row = -1;
  if (partAt(event->pos(), &row) == Part::none) return;
  const FileItemPtr item = model_->itemAt(row);
  // popUp returns at once and the actions run later, so they check that the list still exists. The
  // item is captured by value and remains the one clicked even if the rows have changed by then.
  QPointer<ItemRowList> self(this);
  ItemContextMenu::popUp(
      item, [self, item] { if (self && self->onDrillDown_) self->onDrillDown_(item); },
      [self, item] { if (self && self->onTrash_) self->onTrash_(item); }, this, event->globalPos());
}
