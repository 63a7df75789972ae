#pragma once

#include "model/file_item.h"
#include "platform/file_manager.h"
#include "views/storage/shared_items.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QHelpEvent;
class QMimeData;
class QMouseEvent;
class QPainter;
class QPainterPath;
class ThemeManager;
class VisualizerCardArea;
namespace ui {
class PillButton;
class TextButton;
}

// One row of the size filter.
struct SizeThreshold {
  const char* label;
  int64_t bytes;
};
// "All", "> 10 MB", "> 100 MB", "> 500 MB", "> 1 GB" (1,024-based units).
const std::array<SizeThreshold, 5>& sizeThresholds();
// The items at or above the threshold in their given order; every item when the threshold is 0.
FileItemList filterBySize(const FileItemList& items, int64_t minSizeThreshold);
// Where the frame's header puts its two parts within `width`: the title with the chips at the left
// and the drop hint at the right of one row when both fit at their natural widths `spacing` apart;
// otherwise the hint on a row of its own below, `spacing` lower, at the right. Neither part is
// narrowed while the width holds it.
struct FilterHeaderPlacement {
  QRect leading;
  QRect hint;
  int height = 0;
};
FilterHeaderPlacement placeFilterHeader(int width, const QSize& leading, const QSize& hint, int spacing);
// The folder a drop names, when its first URL is a local file that exists as a folder.
std::optional<platform::Path> droppedFolder(const QMimeData* mime, const platform::FileManager& files);
// A folder the scan measured without listing its entries (one below the depth limit): a folder
// node without a children list.
bool isUnlistedFolder(const FileItem& item);

// The frame both storage renderings sit in: a header with the size-threshold chips and the drop
// hint over a card that shows the content, or the empty state when no item passes the filter. The
// card is the folder drop target. Each rendering keeps its own filter; new items keep it. An
// unlisted folder (isUnlistedFolder) is not shown as empty: its state says that the scan measured
// it without listing it and offers to scan it.
class VisualizerFrame : public QWidget {
  Q_OBJECT
 public:
  // Asks for a scan of the folder: a folder dropped on the card, or an unlisted folder's "Scan This
  // Folder".
  using ScanRequest = std::function<void(const platform::Path&)>;
  enum class Kind { treemap, colorRings };

  ~VisualizerFrame() override;

  const FileItemList& items() const { return *items_; }
  // New input (another folder's children, a patched list); the filter and the hover stay.
  void setItems(FileItemList items);
  // The same for a list shared with other views (taken as it is, not copied).
  void setSharedItems(SharedItems items);
  // The folder whose children the items are (null when not given), with its children shared.
  const FileItemPtr& folder() const { return folder_; }
  void setFolder(FileItemPtr folder, SharedItems items);
  const FileItemList& filteredItems() const { return *filteredItems_; }
  int64_t minSizeThreshold() const { return minSizeThreshold_; }
  void setMinSizeThreshold(int64_t bytes);
  bool isTargetedForDrop() const { return isTargetedForDrop_; }
  // The file manager that tests a dropped path (the POSIX one unless replaced).
  void setFileManager(std::shared_ptr<const platform::FileManager> fileManager);

  // The card area: the drop target and the surface the content is painted and clicked on.
  QWidget* cardArea() const;
  ui::PillButton* thresholdChip(size_t index) const { return chips_.at(index); }
  // "Reset Filter"; visible only in the empty state of a filtered, non-empty folder.
  ui::TextButton* resetFilterButton() const { return resetFilter_; }
  // "Scan This Folder"; visible only in the state of an unlisted folder.
  ui::TextButton* scanFolderButton() const { return scanFolder_; }
  bool isShowingEmptyState() const { return filteredItems_->empty(); }
  // The empty state is the one of an unlisted folder.
  bool isShowingUnlistedFolder() const { return isShowingEmptyState() && folder_ && isUnlistedFolder(*folder_); }
  // Content that took longer than a frame to paint is not painted anew at every size a resize
  // passes through: the card shows its last picture stretched until the size has rested for
  // kPictureHoldMs, then paints it at the new size. True while it does.
  bool isHoldingPicture() const { return !heldPicture_.isNull(); }
  // Ends the hold now and paints the content at the card's size.
  void releaseHeldPicture();
  static constexpr int kPictureHoldMs = 120;
  // The paint time above which content counts as slow (a frame at 60 Hz unless set).
  void setFrameBudget(double milliseconds) { frameBudgetMs_ = milliseconds; }
  QString emptyStateSymbol() const;
  QString emptyStateText() const;

 signals:
  void minSizeThresholdChanged();
  void isTargetedForDropChanged();

 protected:
  VisualizerFrame(Kind kind, ThemeManager* themeManager, FileItemPtr folder, FileItemList items,
                  ScanRequest onScanRequest, QWidget* parent);

  ThemeManager* themeManager() const { return themeManager_; }
  Kind kind() const { return kind_; }
  // The filtered items as a shared list: the whole input while nothing is filtered out.
  const SharedItems& sharedFilteredItems() const { return filteredItems_; }
  QSize cardSize() const;
  // The card's rounded rectangle in card-area coordinates, and its corner radius.
  QPainterPath cardShape() const;
  qreal cardCornerRadius() const { return kind_ == Kind::treemap ? 12 : 14; }
  // Card fill and outline (the outline lights up while a drag hovers).
  void paintCardBackground(QPainter& painter) const;

  // The content over the card, only while some item passes the filter; the painter is clipped to
  // the card for the treemap. Called from the card area's paint event.
  virtual void paintContent(QPainter& painter) = 0;
  // The filtered items changed.
  virtual void contentChanged() {}
  // The card's size changed.
  virtual void cardResized() { contentChanged(); }
  // The theme or the drop highlight changed.
  virtual void appearanceChanged() { contentChanged(); }

  virtual void cardMousePress(QMouseEvent*) {}
  virtual void cardMouseRelease(QMouseEvent*) {}
  virtual void cardMouseDoubleClick(QMouseEvent*) {}
  virtual void cardMouseMove(QMouseEvent*) {}
  virtual void cardLeave() {}
  virtual void cardContextMenu(QContextMenuEvent*) {}
  // Shows a tooltip for the position; false when there is none.
  virtual bool cardToolTip(QHelpEvent*) { return false; }

 private:
  friend class VisualizerCardArea;

  void paintCardArea(QPainter& painter);
  void cardAreaResized();
  // The content changed: the next paint is a full one, whose time decides whether resizes hold.
  void contentRepainting();
  void paintEmptyState(QPainter& painter) const;
  void refilter();
  void styleChips();
  // The button the empty state shows (null for none), and its placement below the text.
  ui::TextButton* emptyStateButton() const;
  void placeEmptyStateButtons();
  void setTargetedForDrop(bool targeted);
  void dragEnter(QDragEnterEvent* event);
  void dragMove(QDragMoveEvent* event);
  void drop(QDropEvent* event);

  Kind kind_;
  ThemeManager* themeManager_;
  FileItemPtr folder_;
  SharedItems items_;
  SharedItems filteredItems_;
  ScanRequest onScanRequest_;
  std::shared_ptr<const platform::FileManager> fileManager_;
  int64_t minSizeThreshold_ = 0;
  bool isTargetedForDrop_ = false;
  VisualizerCardArea* card_ = nullptr;
  std::array<ui::PillButton*, 5> chips_{};
  ui::TextButton* resetFilter_ = nullptr;
  ui::TextButton* scanFolder_ = nullptr;
  QWidget* header_ = nullptr;
  // The hold of the last picture during a resize.
  bool fullPaintPending_ = true;
  double frameBudgetMs_ = 16;
  bool slowContent_ = false;
  QImage lastPicture_;  // kept only for slow content
  QImage heldPicture_;
  class QTimer* holdTimer_ = nullptr;
};
