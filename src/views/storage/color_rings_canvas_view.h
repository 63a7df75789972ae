#pragma once

#include "model/item_selection.h"
#include "widgets/paint.h"
#include "widgets/labels.h"
#include "views/storage/sunburst_sectors.h"
#include "views/storage/visualizer_frame.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>

class ClickRecognizer;

// The colour-rings rendering of the viewed folder: up to three rings of sectors around a centre
// disc that describes the hovered sector or the folder. A click selects (the centre selects the
// folder), a double click on a folder drills down, the context menu acts on the sector under the
// pointer. Sectors and the painted rings are cached until the items, the filter, the size or the
// theme change; hover and selection repaint only their sectors.
class ColorRingsCanvasView : public VisualizerFrame {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const FileItemPtr&)>;

  ColorRingsCanvasView(ThemeManager* themeManager, FileItemPtr currentFolder, FileItemList items,
                       ItemSelection* selectedItem, ItemAction onDrillDown, ItemAction onTrash,
                       ScanRequest onScanRequest = {}, QWidget* parent = nullptr);
  ~ColorRingsCanvasView() override;

  const FileItemPtr& currentFolder() const { return folder(); }
  // New input: another folder and its children. The filter stays; the hovered sector becomes the
  // one now under the pointer.
  void setCurrentFolder(FileItemPtr folder, FileItemList items);
  // The same with the children shared with other views (taken as they are, not copied).
  void setCurrentFolder(FileItemPtr folder, SharedItems items);

  const std::optional<SunburstSector>& hoveredSector() const { return hoveredSector_; }
  const std::vector<SunburstSector>& sectors() const;
  // R and c of the card area.
  double ringRadius() const;
  QPointF ringCenter() const;
  // The centre display's square frame and its "Up Level" button (null when not shown).
  QRectF hudFrame() const;
  QRectF upLevelButtonRect() const;

 protected:
  void paintContent(QPainter& painter) override;
  void contentChanged() override;
  void cardResized() override;
  void appearanceChanged() override;
  void cardMousePress(QMouseEvent* event) override;
  void cardMouseRelease(QMouseEvent* event) override;
  void cardMouseDoubleClick(QMouseEvent* event) override;
  void cardMouseMove(QMouseEvent* event) override;
  void cardLeave() override;
  void cardContextMenu(QContextMenuEvent* event) override;

 private:
  struct SectorPiece {
    QPainterPath path;
    QRectF bounds;
  };
  int sectorAt(const QPointF& point) const;
  void singleClick(const QPointF& point);
  void doubleClick(const QPointF& point);
  void goUp();
  void setHoveredSector(std::optional<SunburstSector> sector);
  // The sector under the resting pointer becomes the hovered one (none off the card).
  void hoverUnderPointer();
  bool isSelected(const SunburstSector& sector) const;
  bool isHovered(const SunburstSector& sector) const;
  const std::vector<SectorPiece>& pieces() const;
  void ensureImages(qreal devicePixelRatio);
  void paintSectors(QPainter& painter, const QRectF& region, bool withState) const;
  // The same for the whole card without hover or selection, for the cached picture.
  void paintPlainSectors(QPainter& painter) const;
  void paintDiscBody(QPainter& painter) const;
  QPainterPath discPath() const;

  QPointer<ItemSelection> selection_;
  ItemAction onDrillDown_;
  ItemAction onTrash_;
  std::optional<SunburstSector> hoveredSector_;
  ClickRecognizer* clicks_;
  bool upLevelPressed_ = false;

  mutable bool sectorsValid_ = false;
  mutable std::vector<SunburstSector> sectors_;
  mutable bool piecesValid_ = false;
  mutable std::vector<SectorPiece> pieces_;
  ui::Shadow discShadow_;
  QSize discShadowSize_;  // the card size and pixel ratio the disc shadow was made for
  qreal discShadowRatio_ = 0;
  // Shadows of the sectors drawn with one, by sector and blur radius.
  mutable std::map<std::pair<size_t, int>, ui::Shadow> sectorShadows_;
  QImage background_;
  QImage base_;
  bool imagesValid_ = false;
};
