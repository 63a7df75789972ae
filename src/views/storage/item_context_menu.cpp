/*
 * Builds the menu for one tree item and ties its entries to the workspace service or to callbacks
 * given by the opener. popUp is the guarded way in: the constructor dereferences the target at
 * once, so popUp turns a null away before constructing.
 */
#include "views/storage/item_context_menu.h"

#include "platform/workspace.h"
#include "widgets/texts.h"

#include <QStyleOptionMenuItem>

using ui::localized;

ItemContextMenu::ItemContextMenu(FileItemPtr target, std::function<void()> zoom, std::function<void()> trash,
                                 QWidget* parent)
    : QMenu(parent), target_(std::move(target)) {
  setObjectName("itemContextMenu");
  const FileItemPtr item = target_;
  addAction(localized("Show in File Manager"), this,
            [item] { platform::workspace().revealInFileManager(item->url()); });
  if (item->isDirectory())
    addAction(localized("Zoom into Folder"), this, [zoom] {
      // Either callback may be empty; choosing its entry then does nothing.
      if (zoom) zoom();
    });
  addAction(localized("Copy Path"), this, [item] { platform::workspace().copyPathToClipboard(item->url()); });
  addSeparator();
  QAction* trashAction = addAction(localized("Move to Trash"), this, [trash] {
    if (trash) trash();
  });
  // initStyleOption reads this property back to recognise the entry that is drawn in red.
  trashAction->setProperty("destructive", true);
}

ItemContextMenu* ItemContextMenu::popUp(const FileItemPtr& target, std::function<void()> zoom,
                                        std::function<void()> trash, QWidget* parent, const QPoint& globalPosition) {
  if (!target) return nullptr;
  auto* menu = new ItemContextMenu(target, std::move(zoom), std::move(trash), parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPosition);
  return menu;
}

void ItemContextMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (action && action->property("destructive").toBool()) {
    const QColor red(0xFF, 0x45, 0x3A);
    // Setting a role without naming a colour group changes it in all groups, so the red holds
    // whatever the entry's state.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
      option->palette.setColor(role, red);
  }
}
