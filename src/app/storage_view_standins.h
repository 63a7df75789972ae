/*
 * Declares a crumb row and a family of list widgets over one base. The base holds the nodes, the
 * selection and the callbacks; the derived classes only adapt constructor arguments and, for two
 * of them, add a setCurrentFolder that ends in setItems. Row n stands for items_[n], and clicks,
 * menu and highlight all depend on that order.
 */
#pragma once

#include "model/file_item.h"
#include "model/item_selection.h"

#include <QListWidget>
#include <QWidget>
#include <functional>

class ThemeManager;

// Plain stand-ins for the storage views, with their constructor arguments: lists of the nodes with
// the same callbacks (click selects, double-click or "Zoom into Folder" drills into a folder,
// "Move to macOS Trash" trashes, a dropped folder is handed on).

class BreadcrumbViewStandIn : public QWidget {
  Q_OBJECT
 public:
  BreadcrumbViewStandIn(ThemeManager* themeManager, FileItemPtr currentItem,
                        std::function<void(const FileItemPtr&)> onNavigate, QWidget* parent = nullptr);
};

// Calls back for drilling, trashing and drops, so the decision what to do with the node stays with
// whoever supplied the callback.
class StorageItemListStandIn : public QListWidget {
  Q_OBJECT
 public:
  // Empty callbacks are allowed. An empty onFolderDropped also makes the list refuse drops.
  StorageItemListStandIn(FileItemList items, ItemSelection* selectedItem,
                         std::function<void(const FileItemPtr&)> onDrillDown,
                         std::function<void(const FileItemPtr&)> onTrash,
                         std::function<void(const platform::Path&)> onFolderDropped, QWidget* parent);

  const FileItemList& items() const { return items_; }
  // New input: another list (another folder's children, a patched list).
  void setItems(FileItemList items);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  FileItemPtr itemAt(const QPoint& pos) const;
  void showSelection();

  FileItemList items_;
  // Not owned, may be null, and shared with the other views, so a change made elsewhere shows here
  // as well.
  ItemSelection* selection_;
  std::function<void(const FileItemPtr&)> onDrillDown_;
  std::function<void(const FileItemPtr&)> onTrash_;
  std::function<void(const platform::Path&)> onFolderDropped_;
};

class ColorRingsCanvasViewStandIn : public StorageItemListStandIn {
  Q_OBJECT
 public:
  ColorRingsCanvasViewStandIn(ThemeManager* themeManager, FileItemPtr currentFolder, FileItemList items,
                              ItemSelection* selectedItem, std::function<void(const FileItemPtr&)> onDrillDown,
                              std::function<void(const FileItemPtr&)> onTrash,
                              std::function<void(const platform::Path&)> onFolderDropped, QWidget* parent = nullptr);
  // The folder is ignored; the rows come from items alone.
  void setCurrentFolder(FileItemPtr folder, FileItemList items);
};

class TreemapCanvasViewStandIn : public StorageItemListStandIn {
  Q_OBJECT
 public:
  TreemapCanvasViewStandIn(ThemeManager* themeManager, FileItemList items, ItemSelection* selectedItem,
                           std::function<void(const FileItemPtr&)> onDrillDown,
                           std::function<void(const FileItemPtr&)> onTrash,
                           std::function<void(const platform::Path&)> onFolderDropped, QWidget* parent = nullptr);
};

// Takes its rows from the folder's children instead of a separate list, and accepts no drops.
class TreemapDetailsViewStandIn : public StorageItemListStandIn {
  Q_OBJECT
 public:
  TreemapDetailsViewStandIn(ThemeManager* themeManager, FileItemPtr currentFolder, ItemSelection* selectedItem,
                            std::function<void(const FileItemPtr&)> onDrillDown,
                            std::function<void(const FileItemPtr&)> onTrash, QWidget* parent = nullptr);
  // Null is allowed and empties the list.
  void setCurrentFolder(FileItemPtr folder);
};
