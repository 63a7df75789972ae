/*
 * Shows nodes as plain Qt widgets: a row of crumbs, and lists of names and sizes behind the canvas
 * and details classes. Data enters through setItems, which replaces items_ and builds one row per
 * node in the same order, so a row's index finds its node. Clicks write to the shared
 * ItemSelection, whose changed signal comes back to showSelection and moves the highlight.
 * Drilling, trashing and dropping go out through callbacks, which may be empty; the widgets do not
 * edit the tree themselves.
 */
#include "app/storage_view_standins.h"

#include "app/ui_support.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <filesystem>

// Walks from currentItem up through its parents and puts each in front, so the chain reads root
// first. A null item leaves the row empty. The chain is fixed here: another folder needs a new
// widget.
BreadcrumbViewStandIn::BreadcrumbViewStandIn(ThemeManager*, FileItemPtr currentItem,
                                             std::function<void(const FileItemPtr&)> onNavigate, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  FileItemList chain;
  for (FileItemPtr step = currentItem; step; step = step->parent()) chain.insert(chain.begin(), step);
  for (size_t i = 0; i < chain.size(); ++i) {
    if (i > 0) row->addWidget(ui::label(QStringLiteral("›"), ui::font(11), ui::secondaryTextColor(), this));
    auto* step = new ui::PillButton(chain[i]->displayName(), this);
    // The last crumb is the folder in view and stands out in bold white: in a chain of three that
    // is index 2, since 2 + 1 == 3.
    step->setTextFont(ui::font(11, i + 1 == chain.size() ? QFont::Bold : QFont::Medium));
    step->setColors(i + 1 == chain.size() ? QColor(Qt::white) : ui::secondaryTextColor(), Qt::transparent,
                    Qt::transparent);
    step->setPadding(4, 2);
    // A copy for the lambda, because chain is gone once the constructor returns.
    FileItemPtr node = chain[i];
    connect(step, &QAbstractButton::clicked, this, [onNavigate, node] {
      if (onNavigate) onNavigate(node);
    });
    row->addWidget(step);
  }
}

// selectedItem may be null: clicks then select nothing and no row is highlighted. Otherwise it
// must stay alive as long as the list, which keeps the bare pointer.
StorageItemListStandIn::StorageItemListStandIn(FileItemList items, ItemSelection* selectedItem,
                                               std::function<void(const FileItemPtr&)> onDrillDown,
                                               std::function<void(const FileItemPtr&)> onTrash,
                                               std::function<void(const platform::Path&)> onFolderDropped,
                                               QWidget* parent)
    : QListWidget(parent),
      items_(std::move(items)),
      selection_(selectedItem),
      onDrillDown_(std::move(onDrillDown)),
      onTrash_(std::move(onTrash)),
      onFolderDropped_(std::move(onFolderDropped)) {
  setFrameShape(QFrame::NoFrame);
  setAcceptDrops(static_cast<bool>(onFolderDropped_));
  setStyleSheet("QListWidget { background: transparent; }");
  // The list is moved out and handed straight back, so storing it and building its rows happen in
  // one place.
  setItems(std::move(items_));
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) {
    if (selection_) selection_->setSelected(items_.at(static_cast<size_t>(this->row(row))));
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) {
    // A copy rather than a reference, because the callback may lead to setItems, which replaces
    // items_.
    const FileItemPtr node = items_.at(static_cast<size_t>(this->row(row)));
    if (node->isDirectory() && onDrillDown_) onDrillDown_(node);
  });
  if (selection_) connect(selection_, &ItemSelection::changed, this, &StorageItemListStandIn::showSelection);
  showSelection();
}

// The highlight comes last because clear() takes it away with the old rows. The shared selection
// is left alone: a selected node missing from the new list just has no row to light up.
void StorageItemListStandIn::setItems(FileItemList items) {
  items_ = std::move(items);
  clear();
  for (const FileItemPtr& item : items_) {
    auto* row = new QListWidgetItem(item->displayName() + QStringLiteral("  —  ") + item->formattedSize(), this);
    row->setForeground(QColor(Qt::white));
  }
  showSelection();
}

// Hides the base class's itemAt, hence the qualified call inside. A point below the last row gives
// null.
FileItemPtr StorageItemListStandIn::itemAt(const QPoint& pos) const {
  QListWidgetItem* row = QListWidget::itemAt(pos);
  return row ? items_.at(static_cast<size_t>(this->row(row))) : nullptr;
}

// Compares ids, not pointers, and visits every row so that the previous highlight goes too.
// Setting a row's state does not raise itemClicked, so this does not write back to the selection.
void StorageItemListStandIn::showSelection() {
  const FileItemPtr selected = selection_ ? selection_->selected() : nullptr;
  for (size_t i = 0; i < items_.size(); ++i)
    item(static_cast<int>(i))->setSelected(selected && items_[i]->id() == selected->id());
}

void StorageItemListStandIn::contextMenuEvent(QContextMenuEvent* event) {
  // The node under the pointer comes first, then the shared selection, which may be a node that
  // has no row in this list.
  FileItemPtr node = itemAt(event->pos());
  if (!node && selection_) node = selection_->selected();
  if (!node) return;
  QMenu menu(this);
  if (node->isDirectory())
    menu.addAction(QStringLiteral("Zoom into Folder"), this, [this, node] {
      if (onDrillDown_) onDrillDown_(node);
    });
  menu.addAction(QStringLiteral("Move to macOS Trash"), this, [this, node] {
    if (onTrash_) onTrash_(node);
  });
  menu.exec(event->globalPos());
}

// Looks at the first URL alone: a folder followed by a file gives the folder, a file followed by a
// folder gives nothing. With the error_code overload a missing or unreadable path counts as no
// folder instead of throwing.
static std::optional<platform::Path> droppedFolder(const QMimeData* mime) {
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile()) return std::nullopt;
  const platform::Path path = platform::pathFromQString(url.toLocalFile());
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return std::nullopt;
  return path;
}

// Any URL is welcome while dragging; whether it is a folder is tested once, on the drop.
void StorageItemListStandIn::dragEnterEvent(QDragEnterEvent* event) {
  if (onFolderDropped_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Replaces the list view's own answer, which depends on what its model can take.
void StorageItemListStandIn::dragMoveEvent(QDragMoveEvent* event) {
  if (onFolderDropped_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StorageItemListStandIn::dropEvent(QDropEvent* event) {
  const auto folder = droppedFolder(event->mimeData());
  if (!folder || !onFolderDropped_) return;
  event->acceptProposedAction();
  // Runs from the event loop after the drop has been handled, because the callback may rebuild the
  // views. Callback and path are copies, and with this as context the call lapses if the list is
  // destroyed first.
  QTimer::singleShot(0, this, [callback = onFolderDropped_, path = *folder] { callback(path); });
}

ColorRingsCanvasViewStandIn::ColorRingsCanvasViewStandIn(ThemeManager*, FileItemPtr, FileItemList items,
                                                         ItemSelection* selectedItem,
                                                         std::function<void(const FileItemPtr&)> onDrillDown,
                                                         std::function<void(const FileItemPtr&)> onTrash,
                                                         std::function<void(const platform::Path&)> onFolderDropped,
                                                         QWidget* parent)
    : StorageItemListStandIn(std::move(items), selectedItem, std::move(onDrillDown), std::move(onTrash),
                             std::move(onFolderDropped), parent) {}

TreemapCanvasViewStandIn::TreemapCanvasViewStandIn(ThemeManager*, FileItemList items, ItemSelection* selectedItem,
                                                   std::function<void(const FileItemPtr&)> onDrillDown,
                                                   std::function<void(const FileItemPtr&)> onTrash,
                                                   std::function<void(const platform::Path&)> onFolderDropped,
                                                   QWidget* parent)
    : StorageItemListStandIn(std::move(items), selectedItem, std::move(onDrillDown), std::move(onTrash),
                             std::move(onFolderDropped), parent) {}

// The base wants a list, so a null folder or one without children becomes an empty list. The empty
// drop callback leaves drops switched off.
TreemapDetailsViewStandIn::TreemapDetailsViewStandIn(ThemeManager*, FileItemPtr currentFolder,
                                                     ItemSelection* selectedItem,
                                                     std::function<void(const FileItemPtr&)> onDrillDown,
                                                     std::function<void(const FileItemPtr&)> onTrash, QWidget* parent)
    : StorageItemListStandIn(currentFolder && currentFolder->children() ? *currentFolder->children() : FileItemList{},
                             selectedItem, std::move(onDrillDown), std::move(onTrash), {}, parent) {}

void ColorRingsCanvasViewStandIn::setCurrentFolder(FileItemPtr, FileItemList items) { setItems(std::move(items)); }

void TreemapDetailsViewStandIn::setCurrentFolder(FileItemPtr folder) {
  setItems(folder && folder->children() ? *folder->children() : FileItemList{});
}
