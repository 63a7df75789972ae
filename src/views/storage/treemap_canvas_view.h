#pragma once

#include "model/item_selection.h"
#include "views/storage/treemap_layout.h"
#include "views/storage/visualizer_frame.h"

#include <QImage>
#include <QPointer>
#include <functional>

class ClickRecognizer;

// The treemap rendering of the viewed folder's children: one painted card on which every laid-out
// node is a cell; a click selects, a double click drills into a folder with children, the context
// menu reveals, zooms, copies or trashes. The items' order and shares are worked out once per list
// of filtered items; the layout and the painted cells are cached until the items, the filter, the
// size or the theme change; hover and selection repaint only their cells.
class TreemapCanvasView : public VisualizerFrame {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const FileItemPtr&)>;

  TreemapCanvasView(ThemeManager* themeManager, FileItemList items, ItemSelection* selectedItem, ItemAction onDrillDown,
                    ItemAction onTrash, ScanRequest onScanRequest = {}, QWidget* parent = nullptr);
  ~TreemapCanvasView() override;

  const FileItemPtr& hoveredItem() const { return hoveredItem_; }
  // The layout of the filtered items in the card area (computed when needed).
  const std::vector<TreemapNode>& nodes() const;
  // The node whose cell lies under the point (card-area coordinates), front-most first; -1 for none.
  int nodeIndexAt(const QPointF& point) const;

 protected:
  void paintContent(QPainter& painter) override;
  void contentChanged() override;
  void cardResized() override;
  void appearanceChanged() override { imagesValid_ = false; }
  void cardMousePress(QMouseEvent* event) override;
  void cardMouseRelease(QMouseEvent* event) override;
  void cardMouseDoubleClick(QMouseEvent* event) override;
  void cardMouseMove(QMouseEvent* event) override;
  void cardLeave() override;
  void cardContextMenu(QContextMenuEvent* event) override;
  bool cardToolTip(QHelpEvent* event) override;

 private:
  void select(const FileItemPtr& item);
  void drillDown(const FileItemPtr& item);
  void setHoveredItem(FileItemPtr item);
  bool isSelected(const FileItem& item) const;
  bool isHovered(const FileItem& item) const;
  void ensureImages(qreal devicePixelRatio);
  void paintCells(QPainter& painter, const QRectF& region, bool withState) const;
  // The same for the whole card without hover or selection, for the cached picture.
  void paintPlainCells(QPainter& painter) const;

  QPointer<ItemSelection> selection_;
  ItemAction onDrillDown_;
  ItemAction onTrash_;
  FileItemPtr hoveredItem_;
  ClickRecognizer* clicks_;

  mutable bool inputValid_ = false;
  mutable TreemapInput input_;            // of the filtered items
  mutable bool layoutValid_ = false;
  mutable std::vector<TreemapNode> nodes_;
  mutable std::vector<QRectF> frames_;    // cell frames, by node
  mutable std::vector<int> drawn_;        // nodes whose cell has an area, in drawing order
  QImage background_;                     // the card alone
  QImage base_;                           // the card with every cell in its plain look
  bool imagesValid_ = false;
};
