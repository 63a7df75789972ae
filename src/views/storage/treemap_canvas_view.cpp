/*
 * Paints a folder's filtered items as treemap cells and turns mouse input on the card into hover,
 * selection, drill-down, menu and tooltip. Data runs through cached stages: the filtered items
 * give the input, the input and the card size give nodes and cell frames, and those give two
 * pictures, the bare card and the card with plain cells. Dropping one stage drops those after it,
 * so valid pictures imply a valid layout. One index means the same node in the input, the nodes
 * and the frames. Hover and selection stay out of the pictures and are drawn over a copy.
 */
#include "views/storage/treemap_canvas_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "theme/theme_manager.h"
#include "views/storage/click_recognizer.h"
#include "views/storage/item_context_menu.h"
#include "widgets/paint.h"
#include "widgets/texts.h"
#include "views/storage/treemap_cell.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TreemapCanvasView::TreemapCanvasView(ThemeManager* themeManager, FileItemList items, ItemSelection* selectedItem,
                                     ItemAction onDrillDown, ItemAction onTrash, ScanRequest onScanRequest,
                                     QWidget* parent)
    : VisualizerFrame(Kind::treemap, themeManager, nullptr, std::move(items), std::move(onScanRequest), parent),
      selection_(selectedItem),
      onDrillDown_(std::move(onDrillDown)),
      onTrash_(std::move(onTrash)) {
  setObjectName("treemapCanvas");
  // Both callbacks get a point and look the node up when they run, so they act on the layout valid
  // at that moment.
  clicks_ = new ClickRecognizer(
      [this](const QPointF& p) {
        const int index = nodeIndexAt(p);
        if (index >= 0) select(input_.item(size_t(index)));
      },
      [this](const QPointF& p) {
        const int index = nodeIndexAt(p);
        if (index >= 0) drillDown(input_.item(size_t(index)));
      },
      this);
  // The cached pictures hold no selection, so a repaint is enough and nothing is invalidated.
  if (selection_) connect(selection_, &ItemSelection::changed, cardArea(), qOverload<>(&QWidget::update));
}

TreemapCanvasView::~TreemapCanvasView() = default;

const std::vector<TreemapNode>& TreemapCanvasView::nodes() const {
  if (!inputValid_) {
    input_ = TreemapInput(sharedFilteredItems());
    inputValid_ = true;
  }
  if (!layoutValid_) {
    const QSize size = cardSize();
    nodes_ = TreemapLayout::computeLayout(input_, QRectF(0, 0, size.width(), size.height()));
    // Only a node more than 2 points across both ways has a cell with an area; a big folder has
    // tens of thousands of the others.
    frames_.assign(nodes_.size(), QRectF());
    drawn_.clear();
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const QRectF& rect = nodes_[i].rect;
      // Skipped nodes keep an empty frame and stay out of drawn_, which painting and hit testing
      // walk. A 2.5 by 50 node gives a 0.5 by 48 cell and is kept; a 2 by 50 node is skipped.
      if (!(rect.width() > 2 && rect.height() > 2)) continue;
      frames_[i] = treemapCellFrame(rect);
      drawn_.push_back(int(i));
    }
    layoutValid_ = true;
  }
  return nodes_;
}

int TreemapCanvasView::nodeIndexAt(const QPointF& point) const {
  // Refreshes the caches first, so callers may use the returned index on input_, nodes_ and
  // frames_ right away.
  nodes();
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
    const QRectF& frame = frames_[size_t(*it)];
    // Left and top edges belong to the cell, right and bottom do not: a frame from 10 to 58 takes
    // x = 10 but not x = 58. The gaps between cells hit nothing.
    if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
        point.y() < frame.bottom())
      return *it;
  }
  return -1;
}

void TreemapCanvasView::contentChanged() {
  // New input under an old layout would make node indices name the wrong items, so the layout has
  // to go as well.
  inputValid_ = false;
  cardResized();
}

void TreemapCanvasView::cardResized() {
  layoutValid_ = false;
  imagesValid_ = false;
}

bool TreemapCanvasView::isSelected(const FileItem& item) const {
  // Compared by id, so a different object standing for the same item still counts as selected.
  return selection_ && selection_->selected() && selection_->selected()->id() == item.id();
}

bool TreemapCanvasView::isHovered(const FileItem& item) const {
  return hoveredItem_ && hoveredItem_->id() == item.id();
}

// Reads the cached layout without refreshing it, so nodes() must have run before. A null region
// paints every drawn cell.
void TreemapCanvasView::paintCells(QPainter& painter, const QRectF& region, bool withState) const {
  const QColor accent = ui::currentColors(themeManager()).accent;
  const qreal reach = TreemapNodeCell::kOutlineReach;
  for (int index : drawn_) {
    const QRectF& frame = frames_[size_t(index)];
    if (!region.isNull() && !frame.adjusted(-reach, -reach, reach, reach).intersects(region)) continue;
    const TreemapNode& node = nodes_[size_t(index)];
    TreemapNodeCell::paint(painter, node, frame, withState && isSelected(*node.item),
                           withState && isHovered(*node.item), accent);
  }
}

void TreemapCanvasView::paintPlainCells(QPainter& painter) const {
  // What paintCells draws without hover or selection, with the outlines in one pass: they share
  // one faint pen, whose antialiased edges are slow to blend cell by cell, so they go onto a layer
  // as opaque strokes that is drawn at the pen's opacity. Cells do not overlap (2 points apart), so
  // drawing the outlines after all fills shows nowhere. Only cells that reach into a rounded corner
  // of the card are clipped to it.
  const QSize size = cardSize();
  const qreal ratio = painter.device()->devicePixelRatioF();
  const qreal reach = TreemapNodeCell::kOutlineReach;
  // A cell needs the clip only when it comes this near to both a vertical and a horizontal card
  // edge. With a card radius of 10 the limit is 11.5: a small cell starting at (8, 8) is clipped,
  // one at (8, 40) in a tall card is not.
  const qreal corner = cardCornerRadius() + reach;
  const auto inCorner = [&](const QRectF& frame) {
    return (frame.left() < corner || frame.right() > size.width() - corner) &&
           (frame.top() < corner || frame.bottom() > size.height() - corner);
  };
  const QPainterPath card = cardShape();
  for (int index : drawn_) {
    const QRectF& frame = frames_[size_t(index)];
    const TreemapNode& node = nodes_[size_t(index)];
    const bool clipped = inCorner(frame);
    if (clipped) {
      painter.save();
      painter.setClipPath(card, Qt::IntersectClip);
    }
    TreemapNodeCell::paintFill(painter, node, frame, false);
    TreemapNodeCell::paintLabel(painter, node, frame);
    if (clipped) painter.restore();
  }
  QPen pen = TreemapNodeCell::outlinePen(false, false, QColor());
  const qreal opacity = pen.color().alphaF();
  QColor opaque = pen.color();
  opaque.setAlpha(255);
  pen.setColor(opaque);
  QImage outlines = ui::transparentImage(size, ratio);
  {
    // The inner scope ends this painter before the layer is drawn onto the card.
    QPainter layer(&outlines);
    layer.setRenderHint(QPainter::Antialiasing);
    for (int index : drawn_) TreemapNodeCell::paintOutline(layer, frames_[size_t(index)], pen);
  }
  painter.save();
  painter.setClipPath(card, Qt::IntersectClip);
  painter.setOpacity(opacity);
  painter.drawImage(QPointF(0, 0), outlines);
  painter.restore();
}

void TreemapCanvasView::ensureImages(qreal devicePixelRatio) {
  const QSize size = cardSize();
  // The pixel size is compared with that of a newly made image, so both sides round logical sizes
  // to device pixels alike. The ratio changes when the window moves to a screen of another
  // density.
  if (imagesValid_ && base_.devicePixelRatio() == devicePixelRatio &&
      base_.size() == ui::transparentImage(size, devicePixelRatio).size())
    return;
  nodes();
  background_ = ui::transparentImage(size, devicePixelRatio);
  {
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(cardShape());
    paintCardBackground(painter);
  }
  // background_ stays free of cells because paintContent uses it to wipe a cell before painting it
  // again.
  base_ = background_.copy();
  {
    QPainter painter(&base_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlainCells(painter);
  }
  imagesValid_ = true;
}

void TreemapCanvasView::paintContent(QPainter& painter) {
  ensureImages(cardArea()->devicePixelRatioF());
  // Cells whose look differs from the plain one are painted again over the bare card, together with
  // whatever else reaches into their area, so nothing is blended twice. This happens on a copy of
  // the cached picture, which then goes to the screen in one piece.
  QImage frame = base_;
  {
    // Begun only at the first hovered or selected cell. Until then the frame shares the pixels of
    // base_, so a paint without either copies no picture.
    QPainter overlay;
    const qreal reach = TreemapNodeCell::kOutlineReach + 0.5;
    for (int index : drawn_) {
      const FileItem& item = *nodes_[size_t(index)].item;
      if (!isSelected(item) && !isHovered(item)) continue;
      if (!overlay.isActive()) {
        overlay.begin(&frame);
        overlay.setRenderHint(QPainter::Antialiasing);
      }
      // Rounded outward to whole points: a frame spanning 10.3 to 50.3 is widened by 2 to 8.3 and
      // 52.3, giving a region from 8 to 53.
      const QRect region = frames_[size_t(index)].adjusted(-reach, -reach, reach, reach).toAlignedRect();
      overlay.save();
      overlay.setClipPath(cardShape());
      // Has to intersect: replacing the clip would let a corner cell paint outside the card's
      // rounded shape.
      overlay.setClipRect(region, Qt::IntersectClip);
      ui::restoreImageRegion(overlay, background_, region);
      paintCells(overlay, region, true);
      overlay.restore();
    }
  }
  painter.drawImage(QPointF(0, 0), frame);
}

void TreemapCanvasView::select(const FileItemPtr& item) {
  if (selection_) selection_->setSelected(item);
}

void TreemapCanvasView::drillDown(const FileItemPtr& item) {
  // Files and folders without children ignore the request, so a double click on them opens
  // nothing.
  if (item->isDirectory() && item->children() && !item->children()->empty() && onDrillDown_) onDrillDown_(item);
}

void TreemapCanvasView::setHoveredItem(FileItemPtr item) {
  // Must be worked out before the move below empties the argument. With one side null the pointers
  // differ and the card repaints; with both null it does not.
  const bool same = (item && hoveredItem_) ? item->id() == hoveredItem_->id() : item == hoveredItem_;
  hoveredItem_ = std::move(item);
  if (!same) cardArea()->update();
}

void TreemapCanvasView::cardMousePress(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) clicks_->press(event->position());
}

void TreemapCanvasView::cardMouseRelease(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) clicks_->release();
}

void TreemapCanvasView::cardMouseDoubleClick(QMouseEvent* event) {
  // Qt delivers the second press of a double click as this event, not as another press.
  if (event->button() == Qt::LeftButton) clicks_->doubleClick(event->position());
}

void TreemapCanvasView::cardMouseMove(QMouseEvent* event) {
  if (isShowingEmptyState()) return;
  const int index = nodeIndexAt(event->position());
  setHoveredItem(index >= 0 ? input_.item(size_t(index)) : nullptr);
}

void TreemapCanvasView::cardLeave() { setHoveredItem(nullptr); }

void TreemapCanvasView::cardContextMenu(QContextMenuEvent* event) {
  if (isShowingEmptyState()) return;
  const int index = nodeIndexAt(event->pos());
  if (index < 0) return;
  const FileItemPtr item = input_.item(size_t(index));
  // A menu action may run after the view is gone, hence the guarded pointer. The item is captured
  // rather than its index, which a new layout could give to another node.
  QPointer<TreemapCanvasView> self(this);
  ItemContextMenu::popUp(
      item, [self, item] { if (self) self->drillDown(item); },
      [self, item] { if (self && self->onTrash_) self->onTrash_(item); }, this, event->globalPos());
}

bool TreemapCanvasView::cardToolTip(QHelpEvent* event) {
  if (isShowingEmptyState()) return false;
  const int index = nodeIndexAt(event->pos());
  if (index < 0) return false;
  // Qt hides the tip once the cursor leaves the given rectangle, so moving to another cell ends
  // this cell's tip.
  QToolTip::showText(event->globalPos(), ui::plainToolTip(TreemapNodeCell::toolTipLines(nodes_[size_t(index)])),
                     cardArea(), frames_[size_t(index)].toAlignedRect());
  return true;
}
