#pragma once

#include "model/file_item.h"
#include "model/item_selection.h"
#include "views/storage/shared_items.h"
#include "widgets/list_rows.h"

#include <QAbstractListModel>
#include <QTableView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <unordered_map>

class ThemeManager;

// A child's share of its folder: size / parentSize, 0 when parentSize <= 0; not clamped.
double itemRowShare(int64_t size, int64_t parentSize);
// Width of the share bar's fill: the bar's width times the share, at least 2 points.
qreal itemRowBarFill(qreal barWidth, double share);

// The children listed by the details panel, with the size their shares are measured against.
class ItemRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  void setItems(FileItemList items, int64_t parentSize);
  // The same for a list shared with other views (taken as it is, not copied).
  void setSharedItems(SharedItems items, int64_t parentSize);
  const FileItemList& items() const { return *items_; }
  const FileItemPtr& itemAt(int row) const { return items_->at(size_t(row)); }
  int64_t parentSize() const { return parentSize_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The list asks for every row's index whenever it lays out: answered without further calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  SharedItems items_ = shareItems({});
  int64_t parentSize_ = 0;
};

// Draws one item row: icon, name, size, share and status badge, the folder's zoom button, the share
// bar, and the highlight of the selected row.
class ItemRowView : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    QRectF background;
    QRectF icon;
    QRectF name;
    QRectF detail;  // the line of size, share and badge
    QRectF badge;
    QRectF zoomButton;  // null for a file
    QRectF bar;
  };
  static constexpr int kRowGap = 4;

  ItemRowView(ThemeManager* themeManager, ItemSelection* selection, QObject* parent = nullptr);

  static int rowHeight();
  static Geometry geometry(const QRectF& rowRect, const FileItem& item);
  // The texts of the detail line: size, separator, share, separator.
  static QStringList detailTexts(const FileItem& item, int64_t parentSize);

  // What a row shows in text, worked out when the row is first drawn and kept while the list holds
  // the same items, so hover, selection and scrolling back draw it without measuring again.
  struct RowTexts {
    QString name;  // elided to nameWidth
    qreal nameWidth = -1;
    QStringList details;
    std::array<qreal, 4> widths{};  // of the detail texts
  };
  // Forgets the kept texts (the list took new items).
  void forgetTexts();

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  const RowTexts& textsOf(const FileItem& item, int64_t parentSize, qreal nameWidth) const;

  ThemeManager* themeManager_;
  QPointer<ItemSelection> selection_;
  mutable std::unordered_map<const FileItem*, RowTexts> texts_;
};

// The lazily drawn list of item rows: a click selects, the zoom button drills down, the context menu
// offers the item's actions. A one-column table whose rows are all one height, so a folder of any
// number of children is laid out without visiting each row.
class ItemRowList : public QTableView {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const FileItemPtr&)>;
  ItemRowList(ThemeManager* themeManager, ItemSelection* selection, ItemAction onSelect, ItemAction onDrillDown,
              ItemAction onTrash, QWidget* parent = nullptr);

  ItemRowModel* rowModel() const { return model_; }
  // The row's rectangle without the gap below it.
  QRect rowRect(int row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class Part { none, row, zoom };
  Part partAt(const QPoint& position, int* row) const;
  QUuid itemIdAt(int row) const;  // null for no row

  ItemRowModel* model_;
  ItemAction onSelect_;
  ItemAction onDrillDown_;
  ItemAction onTrash_;
  ui::RowPress<Part> press_;
};
