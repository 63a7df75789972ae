#pragma once

#include "model/app_records.h"
#include "widgets/list_rows.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class ThemeManager;

// The rows of the orphaned residue list: copies of the scanner's items, in its order.
class ResidueRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // New rows; rows left out of the old list are removed in place, anything else resets.
  void setItems(std::vector<AssociatedItem> items);
  const std::vector<AssociatedItem>& items() const { return items_; }
  const AssociatedItem& itemAt(int row) const { return items_.at(size_t(row)); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<AssociatedItem> items_;
};

// Draws one residue row: the kind's symbol, the folder's name and full path, its size and the
// "Trash" button.
class ResidueRowView : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    QRectF symbol;
    QRectF name;
    QRectF path;
    QRectF size;
    QRectF button;
  };
  static constexpr qreal kInset = 8;

  explicit ResidueRowView(ThemeManager* themeManager, QObject* parent = nullptr);

  static int rowHeight();
  static Geometry geometry(const QRectF& rowRect, const AssociatedItem& item);
  static QString buttonText() { return QStringLiteral("Trash"); }
  // The row whose button is held down (drawn pressed), or -1.
  void setPressedRow(int row) { pressedRow_ = row; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ThemeManager* themeManager_;
  int pressedRow_ = -1;
};

// The orphaned residue list. A click on a row's "Trash" button hands its item to `onTrash` at once.
class ResidueList : public QListView {
  Q_OBJECT
 public:
  ResidueList(ThemeManager* themeManager, std::function<void(const AssociatedItem&)> onTrash,
              QWidget* parent = nullptr);
  ResidueRowModel* rowModel() const { return model_; }
  // The button's rectangle in the viewport, for a row.
  QRect buttonRect(int row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  enum class Part { none, button };
  Part partAt(const QPoint& position, int* row) const;
  QUuid itemIdAt(int row) const;  // null for no row

  ResidueRowModel* model_;
  ResidueRowView* view_;
  std::function<void(const AssociatedItem&)> onTrash_;
  ui::RowPress<Part> press_;
};
