#pragma once

#include "model/file_item.h"
#include "model/item_selection.h"
#include "views/storage/shared_items.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class ItemRowList;
class QLabel;
class QVBoxLayout;
class ThemeManager;

// Categories that get a segment of the breakdown bar, in category order: those whose children make
// up more than 2 % of the folder's own size.
std::vector<FileCategory> breakdownCategories(const FileItem& folder);

// The side panel of the storage section: the folder's header card, the selection card with its
// status and removal rationale, the breakdown by category and the lazily drawn contents list.
class TreemapDetailsView : public QWidget {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const FileItemPtr&)>;

  TreemapDetailsView(ThemeManager* themeManager, FileItemPtr currentFolder, ItemSelection* selectedItem,
                     ItemAction onDrillDown, ItemAction onTrash, QWidget* parent = nullptr);
  ~TreemapDetailsView() override;

  const FileItemPtr& currentFolder() const { return currentFolder_; }
  // New input: another folder, or the same one after its children changed. `children`, when given,
  // is the folder's children list shared with other views; otherwise the panel takes its own.
  void setCurrentFolder(FileItemPtr folder, SharedItems children = nullptr);

  QWidget* headerCard() const { return header_; }
  QWidget* selectionCard() const { return selectionCard_; }  // null when absent
  QWidget* breakdown() const { return breakdown_; }          // null when absent
  ItemRowList* contentsList() const { return list_; }
  QLabel* contentsTitle() const { return contentsTitle_; }

 private:
  // The folder's blocks (header, breakdown) with the selection card; the selection card alone.
  void rebuildBlocks();
  void rebuildSelectionCard();
  void retire(QWidget*& block);
  QWidget* buildHeader();
  QWidget* buildSelectionCard(const FileItemPtr& item);
  QWidget* buildBreakdown();
  void restyleContents();
  void selectionChanged();

  ThemeManager* themeManager_;
  FileItemPtr currentFolder_;
  QPointer<ItemSelection> selection_;
  ItemAction onDrillDown_;
  ItemAction onTrash_;

  QVBoxLayout* column_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* selectionCard_ = nullptr;
  QWidget* breakdown_ = nullptr;
  QWidget* contents_ = nullptr;
  QLabel* contentsTitle_ = nullptr;
  QLabel* sortedBy_ = nullptr;
  ItemRowList* list_ = nullptr;
  std::vector<FileCategory> breakdownCategories_;  // of the current folder, worked out once per folder
};
