#pragma once

#include "model/file_item.h"

#include <QScrollArea>
#include <functional>
#include <vector>

class ThemeManager;
namespace ui {
class PillButton;
}

// The chain from the topmost ancestor (first) down to `item` (last), following parent links only.
FileItemList buildPathChain(const FileItemPtr& item);

// The path from the scanned root to the viewed folder as a row of buttons between chevrons, the
// last highlighted; a click asks to view that item. Scrolls sideways when the row is too long, also
// with the ordinary (vertical) wheel; a new path is scrolled so that its last element shows, and
// kept so while the width changes until the user scrolls.
class BreadcrumbView : public QScrollArea {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const FileItemPtr&)>;
  BreadcrumbView(ThemeManager* themeManager, FileItemPtr currentItem, ItemAction onNavigate, QWidget* parent = nullptr);

  const FileItemPtr& currentItem() const { return currentItem_; }
  void setCurrentItem(FileItemPtr item);
  // The element buttons, root first.
  const std::vector<ui::PillButton*>& elements() const { return elements_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void revealCurrent();

  ThemeManager* themeManager_;
  FileItemPtr currentItem_;
  ItemAction onNavigate_;
  std::vector<ui::PillButton*> elements_;
  bool followsCurrent_ = true;  // until the user scrolls
};
