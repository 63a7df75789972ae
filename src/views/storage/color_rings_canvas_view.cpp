/*
 * Draws a folder's children as rings of sectors around a centre disc and turns pointer events into
 * hover, selection, drill-down and going up. Data passes through lazy stages: the filtered items
 * become sectors, the sectors become paths in card coordinates, and the paths are painted into
 * cached pictures; a validity flag guards each stage. Painting starts from the cached picture and
 * redraws only the areas around selected or hovered sectors. Sectors, paths and sector shadows are
 * matched by index, so a change to the sectors must invalidate the other two as well.
 */
#include "views/storage/color_rings_canvas_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "theme/theme_manager.h"
#include "views/storage/center_hud.h"
#include "views/storage/click_recognizer.h"
#include "views/storage/item_context_menu.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

using ui::withAlpha;

namespace {

// How one sector is drawn. The fill values are the opacities of the sector's colour at the card's
// top left and bottom right corners.
struct SectorLook {
  double fillStart, fillEnd;
  QColor stroke;
  qreal strokeWidth;
  qreal shadowRadius;  // 0: none
};

// Hover wins over selection for the fill, but selection wins for the outline and shadow. A sector
// that is both gets the 0.95 to 0.85 fill with the 2.5 wide white outline and the shadow of radius
// 8.
SectorLook lookOf(const SunburstSector& sector, bool selected, bool hovered) {
  SectorLook look{};
  if (hovered)
    look.fillStart = 0.95, look.fillEnd = 0.85;
  else if (selected)
    look.fillStart = 0.9, look.fillEnd = 0.8;
  else if (sector.level == 1)
    look.fillStart = 0.85, look.fillEnd = 0.7;
  else if (sector.level == 2)
    look.fillStart = 0.7, look.fillEnd = 0.55;
  else
    look.fillStart = 0.55, look.fillEnd = 0.4;
  if (selected)
    look.stroke = Qt::white, look.strokeWidth = 2.5;
  else if (hovered)
    look.stroke = withAlpha(Qt::white, 0.8), look.strokeWidth = 1.5;
  else
    look.stroke = withAlpha(Qt::black, 0.4), look.strokeWidth = 0.7;
  look.shadowRadius = selected ? 8 : hovered ? 4 : 0;
  return look;
}

// How far the drawing extends beyond the path's bounds: the outer half of the stroke, one point
// for the antialiased edge, and the shadow if there is one. A plain sector reaches 0.7 / 2 + 1 =
// 1.35 points.
qreal reachOf(const SectorLook& look) {
  return look.strokeWidth / 2 + 1 + (look.shadowRadius > 0 ? ui::shadowReach(look.shadowRadius) : 0);
}

constexpr qreal kDiscShadowRadius = 12;

}  // namespace

ColorRingsCanvasView::ColorRingsCanvasView(ThemeManager* themeManager, FileItemPtr currentFolder, FileItemList items,
                                           ItemSelection* selectedItem, ItemAction onDrillDown, ItemAction onTrash,
                                           ScanRequest onScanRequest, QWidget* parent)
    : VisualizerFrame(Kind::colorRings, themeManager, std::move(currentFolder), std::move(items),
                      std::move(onScanRequest), parent),
      selection_(selectedItem),
      onDrillDown_(std::move(onDrillDown)),
      onTrash_(std::move(onTrash)) {
  setObjectName("colorRingsCanvas");
  clicks_ = new ClickRecognizer([this](const QPointF& p) { singleClick(p); },
                                [this](const QPointF& p) { doubleClick(p); }, this);
  // The selection may be null: the view then still draws and hovers, but a click selects nothing.
  if (selection_) connect(selection_, &ItemSelection::changed, cardArea(), qOverload<>(&QWidget::update));
}

ColorRingsCanvasView::~ColorRingsCanvasView() = default;

void ColorRingsCanvasView::setCurrentFolder(FileItemPtr folder, FileItemList items) {
  setCurrentFolder(std::move(folder), shareItems(std::move(items)));
}

void ColorRingsCanvasView::setCurrentFolder(FileItemPtr folder, SharedItems items) {
  // A press begun on the old folder's button must not go up from the new folder when it is
  // released.
  upLevelPressed_ = false;
  setFolder(std::move(folder), std::move(items));
}

const std::vector<SunburstSector>& ColorRingsCanvasView::sectors() const {
  if (!sectorsValid_) {
    sectors_ = computeSunburstSectors(filteredItems(), folder() ? folder()->size() : 0);
    sectorsValid_ = true;
    // The paths are matched to sectors by index, so new sectors make the old paths meaningless.
    piecesValid_ = false;
  }
  return sectors_;
}

// Half the card's shorter side less a margin of 8: a 400 by 300 card gives 142. It is zero or
// negative once a side is 16 or less, so code that draws with it checks for that first.
double ColorRingsCanvasView::ringRadius() const {
  const QSize size = cardSize();
  return std::min(size.width(), size.height()) / 2.0 - 8;
}

QPointF ColorRingsCanvasView::ringCenter() const {
  const QSize size = cardSize();
  return {size.width() / 2.0, size.height() / 2.0};
}

// The square around the centre disc, whose radius is a quarter of the rings'. With a 400 by 300
// card the half side is 35.5 and the frame is 71 by 71 at (164.5, 114.5).
QRectF ColorRingsCanvasView::hudFrame() const {
  const double half = 0.25 * ringRadius();
  const QPointF c = ringCenter();
  return {c.x() - half, c.y() - half, 2 * half, 2 * half};
}

// The path is empty when there is no room for the rings; the painting code takes that as "no
// disc".
QPainterPath ColorRingsCanvasView::discPath() const {
  QPainterPath path;
  const double radius = 0.25 * ringRadius();
  if (radius > 0) path.addEllipse(ringCenter(), radius, radius);
  return path;
}

QRectF ColorRingsCanvasView::upLevelButtonRect() const {
  // A null rectangle contains no point, so the mouse handlers can test against the result without
  // checking whether the button is shown.
  if (!folder() || ringRadius() <= 0 || isShowingEmptyState()) return {};
  return CenterHudContent::upLevelButtonRect(hudFrame(), *folder(), hoveredSector_ ? &*hoveredSector_ : nullptr,
                                             ui::currentColors(themeManager()));
}

void ColorRingsCanvasView::contentChanged() {
  sectorShadows_.clear();
  sectorsValid_ = false;
  piecesValid_ = false;
  imagesValid_ = false;
  // Comes after the flags are cleared, because the hit test rebuilds the sectors at once and must
  // not see the old ones.
  hoverUnderPointer();
}

void ColorRingsCanvasView::hoverUnderPointer() {
  // The sectors were made anew: the hovered one may show an item gone (trashed) or the folder now
  // viewed (drilled into). The pointer has not moved, so what it rests on now is hovered.
  QWidget* card = cardArea();
  const QPoint at = card->mapFromGlobal(QCursor::pos());
  const int index = card->underMouse() && card->rect().contains(at) ? sectorAt(at) : -1;
  // The hit test has just brought sectors_ up to date, so the index fits it. The hovered sector is
  // kept as a copy and outlives the next rebuild of the list.
  setHoveredSector(index >= 0 ? std::optional<SunburstSector>(sectors_[size_t(index)]) : std::nullopt);
}

// The sectors stay valid, since their angles and radius ratios do not depend on the card's size;
// only what was scaled to it is dropped.
void ColorRingsCanvasView::cardResized() {
  sectorShadows_.clear();
  piecesValid_ = false;
  imagesValid_ = false;
}

void ColorRingsCanvasView::appearanceChanged() {
  sectorShadows_.clear();
  imagesValid_ = false;
}

const std::vector<ColorRingsCanvasView::SectorPiece>& ColorRingsCanvasView::pieces() const {
  // Must come before the flag is read: rebuilding the sectors clears piecesValid_.
  const auto& list = sectors();
  if (!piecesValid_) {
    pieces_.clear();
    pieces_.reserve(list.size());
    const double R = ringRadius();
    const QSize size = cardSize();
    const QRectF area(0, 0, size.width(), size.height());
    constexpr double toRadians = std::numbers::pi / 180.0;
    for (const SunburstSector& s : list) {
      // Degrees become radians and ratios become points: 90 degrees is about 1.571, and a ratio of
      // 0.5 with R = 142 is 71.
      const AnnularSectorShape shape{s.startAngle * toRadians, s.endAngle * toRadians, s.innerRadiusRatio * R,
                                     s.outerRadiusRatio * R};
      QPainterPath path = shape.path(area);
      // Measured before the path is moved into the list below.
      const QRectF bounds = path.boundingRect();
      pieces_.push_back({std::move(path), bounds});
    }
    piecesValid_ = true;
  }
  return pieces_;
}

// Compares item identifiers, not pointers.
bool ColorRingsCanvasView::isSelected(const SunburstSector& sector) const {
  return selection_ && selection_->selected() && selection_->selected()->id() == sector.item->id();
}

bool ColorRingsCanvasView::isHovered(const SunburstSector& sector) const {
  return hoveredSector_ && hoveredSector_->item->id() == sector.item->id();
}

// Paints the sectors that reach into the region, or all of them when it is null. With withState
// false every sector gets its plain look.
void ColorRingsCanvasView::paintSectors(QPainter& painter, const QRectF& region, bool withState) const {
  if (ringRadius() <= 0) return;
  const auto& list = sectors();
  const auto& shapes = pieces();
  const QSize size = cardSize();
  for (size_t i = 0; i < list.size(); ++i) {
    const SunburstSector& sector = list[i];
    const SectorLook look = lookOf(sector, withState && isSelected(sector), withState && isHovered(sector));
    if (!region.isNull()) {
      // The look's own reach counts, so a sector whose path lies outside the region is still
      // painted when its outline or shadow enters it.
      const qreal reach = reachOf(look);
      if (!shapes[i].bounds.adjusted(-reach, -reach, reach, reach).intersects(region)) continue;
    }
    const QPainterPath& path = shapes[i].path;
    if (look.shadowRadius > 0) {
      // A shadow is made the first time a sector is drawn with that radius and reused afterwards.
      // The key holds only index and radius, so the map has to be cleared whenever sectors or
      // paths change.
      auto [it, made] = sectorShadows_.try_emplace({i, int(look.shadowRadius)});
      if (made)
        it->second = ui::makeShadow(path, withAlpha(sector.color, 0.4), look.shadowRadius,
                                               painter.device()->devicePixelRatioF());
      painter.drawImage(it->second.origin, it->second.image);
    }
    // The gradient spans the card area, not the sector.
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, withAlpha(sector.color, look.fillStart));
    gradient.setColorAt(1, withAlpha(sector.color, look.fillEnd));
    painter.fillPath(path, gradient);
    painter.strokePath(path, QPen(look.stroke, look.strokeWidth));
  }
}

void ColorRingsCanvasView::paintPlainSectors(QPainter& painter) const {
  // What paintSectors draws without hover or selection, in cheaper passes: the antialiased edges of
  // translucent gradients and outlines are slow to draw shape by shape. The sectors of one ring
  // share their opacities, so their flat fills go onto a layer whose opacity the ring's gradient
  // then sets in one pass; every outline has the same pen, so the outlines go onto a layer as
  // opaque strokes that is drawn at the pen's opacity. Sectors do not overlap, so drawing every fill
  // before every outline changes nothing but the rounding where the thinnest sectors crowd.
  if (ringRadius() <= 0) return;
  const auto& list = sectors();
  const auto& shapes = pieces();
  if (list.empty()) return;
  const QSize size = cardSize();
  const qreal ratio = painter.device()->devicePixelRatioF();
  const QRectF card(QPointF(0, 0), QSizeF(size));
  const auto pixels = [ratio](const QRectF& r) {
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
  };
  // One layer serves the three rings in turn and then the outlines, so it has to be empty again
  // after each ring.
  QImage layer = ui::transparentImage(size, ratio);
  for (int64_t level = 1; level <= 3; ++level) {
    QRectF covered;
    SectorLook look{};
    {
      QPainter fills(&layer);
      fills.setRenderHint(QPainter::Antialiasing);
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].level != level) continue;
        // Without state the look depends on the level alone, so the last one found holds for the
        // whole ring.
        look = lookOf(list[i], false, false);
        fills.fillPath(shapes[i].path, list[i].color);
        covered |= shapes[i].bounds;
      }
      if (covered.isNull()) continue;
      // Rounded outwards to whole points, plus one for the soft edges, and cut to the card: an
      // extent from 10.4 to 20.2 becomes 9 to 22.
      covered = QRectF(covered.toAlignedRect().adjusted(-1, -1, 1, 1)) & card;
      // The gradient spans the card area, not the ring.
      QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
      // DestinationIn keeps the layer's colours and multiplies them by the gradient's alpha, so
      // black only carries the opacity: an opaque pixel under 0.7 becomes 0.7 opaque.
      gradient.setColorAt(0, withAlpha(Qt::black, look.fillStart));
      gradient.setColorAt(1, withAlpha(Qt::black, look.fillEnd));
      fills.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      fills.fillRect(covered, gradient);
    }
    // The target is in points but the source rectangle is in the image's pixels: at a ratio of 2,
    // a source at 9 with width 13 starts at 18 and is 26 wide.
    painter.drawImage(covered, layer, pixels(covered));
    QPainter clear(&layer);
    // Painting transparent colour in the default mode would leave the layer as it was; Clear
    // empties it for the next ring.
    clear.setCompositionMode(QPainter::CompositionMode_Clear);
    clear.fillRect(covered, Qt::transparent);
  }
  const SectorLook plain = lookOf(list.front(), false, false);
  QColor stroke = plain.stroke;
  // The pen's opacity of 0.4 is applied once, when the layer is drawn. Left in the stroke as well,
  // it would come out as 0.4 × 0.4 = 0.16.
  stroke.setAlpha(255);
  {
    QPainter outlines(&layer);
    outlines.setRenderHint(QPainter::Antialiasing);
    const QPen pen(stroke, plain.strokeWidth);
    for (const SectorPiece& shape : shapes) outlines.strokePath(shape.path, pen);
  }
  // Keeps the reduced opacity from carrying over to the disc, which is painted next with the same
  // painter.
  painter.save();
  painter.setOpacity(plain.stroke.alphaF());
  painter.drawImage(QPointF(0, 0), layer);
  painter.restore();
}

// Relies on discShadow_, so ensureImages must have run for the current size before this is called.
void ColorRingsCanvasView::paintDiscBody(QPainter& painter) const {
  const QPainterPath disc = discPath();
  if (disc.isEmpty()) return;
  painter.drawImage(discShadow_.origin, discShadow_.image);
  const QRectF bounds = disc.boundingRect();
  QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
  gradient.setColorAt(0, QColor::fromRgbF(0.08f, 0.09f, 0.13f));
  gradient.setColorAt(1, QColor::fromRgbF(0.04f, 0.05f, 0.07f));
  painter.fillPath(disc, gradient);
}

void ColorRingsCanvasView::ensureImages(qreal devicePixelRatio) {
  const QSize size = cardSize();
  // The images are also made anew when the pixel ratio or pixel size no longer matches, even if
  // nothing cleared the flag.
  if (imagesValid_ && base_.devicePixelRatio() == devicePixelRatio &&
      base_.size() == ui::transparentImage(size, devicePixelRatio).size())
    return;
  pieces();
  // The disc and its shadow follow the card's size alone, not the items.
  if (discShadowSize_ != size || discShadowRatio_ != devicePixelRatio) {
    discShadow_ = ui::makeShadow(discPath(), withAlpha(Qt::black, 0.5), kDiscShadowRadius, devicePixelRatio);
    discShadowSize_ = size;
    discShadowRatio_ = devicePixelRatio;
  }
  background_ = ui::transparentImage(size, devicePixelRatio);
  {
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardBackground(painter);
  }
  // The bare card is kept apart from the picture with rings, because paintContent needs it to wipe
  // an area before redrawing it.
  base_ = background_.copy();
  {
    QPainter painter(&base_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlainSectors(painter);
    paintDiscBody(painter);
  }
  imagesValid_ = true;
}

void ColorRingsCanvasView::paintContent(QPainter& painter) {
  ensureImages(cardArea()->devicePixelRatioF());
  const auto& list = sectors();
  const auto& shapes = pieces();
  // Sectors whose look differs from the plain one are painted again over the bare card, with all
  // that reaches into their area, in drawing order, on a copy of the cached picture.
  QImage frame = base_;
  {
    QPainter overlay;
    for (size_t i = 0; i < list.size() && ringRadius() > 0; ++i) {
      const bool selected = isSelected(list[i]), hovered = isHovered(list[i]);
      if (!selected && !hovered) continue;
      // Begun only for the first marked sector: painting on the frame separates it from base_, so
      // with nothing selected or hovered no pixels are copied.
      if (!overlay.isActive()) {
        overlay.begin(&frame);
        overlay.setRenderHint(QPainter::Antialiasing);
      }
      const qreal reach = reachOf(lookOf(list[i], selected, hovered));
      const QRect region = shapes[i].bounds.adjusted(-reach, -reach, reach, reach).toAlignedRect();
      overlay.save();
      // Neighbours are redrawn whole and are translucent; without the clip they would be painted
      // twice outside the region and look denser there.
      overlay.setClipRect(region);
      // The bare card has to come back first, or the translucent fills would add to those already
      // in the picture.
      ui::restoreImageRegion(overlay, background_, region);
      // Painted with state, so another marked sector reaching into this region keeps its look
      // whichever of the two comes first.
      paintSectors(overlay, region, true);
      // The disc and its shadow lie over the sectors and have just been wiped from this region.
      paintDiscBody(overlay);
      overlay.restore();
    }
  }
  painter.drawImage(QPointF(0, 0), frame);
  const QPainterPath disc = discPath();
  if (disc.isEmpty() || !folder()) return;
  const ui::ThemeColors colors = ui::currentColors(themeManager());
  if (hoveredSector_)
    painter.strokePath(disc, QPen(hoveredSector_->color, 1.5));
  else
    painter.strokePath(disc, QPen(colors.border, 1));
  CenterHudContent::paint(painter, hudFrame(), *folder(), hoveredSector_ ? &*hoveredSector_ : nullptr, colors);
}

// Negative when no sector is at the point. The call also refreshes sectors_, so callers may index
// it directly with the result.
int ColorRingsCanvasView::sectorAt(const QPointF& point) const {
  return hitTestSectors(sectors(), ringCenter(), ringRadius(), point);
}

void ColorRingsCanvasView::singleClick(const QPointF& point) {
  if (!selection_) return;
  const int index = sectorAt(point);
  if (index >= 0) {
    selection_->setSelected(sectors_[size_t(index)].item);
    return;
  }
  const QPointF c = ringCenter();
  // Only the centre disc selects the folder; a click elsewhere outside the sectors leaves the
  // selection alone.
  if (std::hypot(point.x() - c.x(), point.y() - c.y()) <= 0.25 * ringRadius() && folder())
    selection_->setSelected(folder());
}

void ColorRingsCanvasView::doubleClick(const QPointF& point) {
  const int index = sectorAt(point);
  if (index < 0) return;
  // A copy, not a reference into sectors_: drilling down may change the folder, and the list could
  // be rebuilt while the callback still uses the item.
  const FileItemPtr item = sectors_[size_t(index)].item;
  if (item->isDirectory() && onDrillDown_) onDrillDown_(item);
}

// Uses the same action as drilling down, with the parent as its target; at the root nothing
// happens.
void ColorRingsCanvasView::goUp() {
  if (!folder()) return;
  if (FileItemPtr parent = folder()->parent(); parent && onDrillDown_) onDrillDown_(parent);
}

void ColorRingsCanvasView::setHoveredSector(std::optional<SunburstSector> sector) {
  const bool same = sector && hoveredSector_ ? sector->id == hoveredSector_->id : !sector && !hoveredSector_;
  // Stored even when the sector is the same, but the card repaints only on a change, so moving
  // within one sector costs no painting.
  hoveredSector_ = std::move(sector);
  if (!same) cardArea()->update();
}

void ColorRingsCanvasView::cardMousePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (upLevelButtonRect().contains(event->position())) {
    upLevelPressed_ = true;
    // A single click still waiting for its interval would otherwise change the selection after the
    // button was pressed.
    clicks_->cancel();
    return;
  }
  clicks_->press(event->position());
}

void ColorRingsCanvasView::cardMouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (upLevelPressed_) {
    upLevelPressed_ = false;
    // Goes up only when the release is still on the button, so dragging off it abandons the press.
    // The flag is cleared first, as going up may change the folder.
    if (upLevelButtonRect().contains(event->position())) goUp();
    return;
  }
  clicks_->release();
}

void ColorRingsCanvasView::cardMouseDoubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (upLevelButtonRect().contains(event->position())) {
    // A second press on the button.
    upLevelPressed_ = true;
    return;
  }
  clicks_->doubleClick(event->position());
}

void ColorRingsCanvasView::cardMouseMove(QMouseEvent* event) {
  const int index = sectorAt(event->position());
  setHoveredSector(index >= 0 ? std::optional<SunburstSector>(sectors_[size_t(index)]) : std::nullopt);
}

void ColorRingsCanvasView::cardLeave() { setHoveredSector(std::nullopt); }

void ColorRingsCanvasView::cardContextMenu(QContextMenuEvent* event) {
  // The sector under the pointer where the menu opens, not the last hovered one (which may belong to
  // a folder shown before); where no sector is, the selection, only while it lies in the folder shown.
  const int index = sectorAt(event->pos());
  const FileItemPtr selected = selection_ ? selection_->selected() : nullptr;
  const FileItemPtr target = index >= 0                               ? sectors_[size_t(index)].item
                             : isSameOrDescendant(selected, folder()) ? selected
                                                                      : nullptr;
  if (!target) return;
  // The menu does not block, so the view may be gone when an action is chosen; the guarded pointer
  // is then null and the action does nothing. The target is captured by value, so later changes to
  // the sectors do not affect it.
  QPointer<ColorRingsCanvasView> self(this);
  ItemContextMenu::popUp(
      target, [self, target] { if (self && self->onDrillDown_) self->onDrillDown_(target); },
      [self, target] { if (self && self->onTrash_) self->onTrash_(target); }, this, event->globalPos());
}
