#pragma once

#include "model/file_item.h"

#include <QMenu>
#include <functional>

// The menu of one file or folder of the tree: "Show in File Manager", "Zoom into Folder" (folders),
// "Copy Path", a divider and the destructive "Move to Trash". Revealing and copying go to the
// workspace service; zooming and trashing to the actions of the place that opens the menu.
class ItemContextMenu : public QMenu {
  Q_OBJECT
 public:
  ItemContextMenu(FileItemPtr target, std::function<void()> zoom, std::function<void()> trash,
                  QWidget* parent = nullptr);

  const FileItemPtr& target() const { return target_; }

  // Opens the menu for `target` at the global position without blocking; it deletes itself when
  // closed. Nothing opens without a target.
  static ItemContextMenu* popUp(const FileItemPtr& target, std::function<void()> zoom, std::function<void()> trash,
                                QWidget* parent, const QPoint& globalPosition);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  FileItemPtr target_;
};
