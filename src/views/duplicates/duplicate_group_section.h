#pragma once

#include "model/duplicate_records.h"
#include "widgets/list_rows.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class DuplicateScanner;
class ThemeManager;

// One row of the groups list: a group's header (file -1) or one of its copies.
struct DuplicateRow {
  int group = 0;
  int file = -1;
  bool isHeader() const { return file < 0; }
};

// The groups list as rows: for every published group its header row, then one row per copy.
// Rows read the scanner's groups when drawn; sync() follows a change of them: a change of
// selection repaints the rows it touched, groups and copies that went are removed in place, and any
// other change rebuilds the rows.
class DuplicateRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit DuplicateRowModel(const DuplicateScanner* scanner, QObject* parent = nullptr);

  void sync();
  const DuplicateRow& rowAt(int row) const { return rows_.at(size_t(row)); }
  // The row of copy `file` of group `group`, or of the group's header when file is -1; -1 if none.
  int rowOf(int group, int file) const;
  const std::vector<DuplicateGroup>& groups() const;
  // The group a row belongs to and the copy a file row shows; null for a row outside the groups.
  const DuplicateGroup* groupAt(int row) const;
  const DuplicateFileItem* fileAt(int row) const;
  // Whether a copy's row opens or closes its group's card.
  bool isFirstOfGroup(int row) const;
  bool isLastOfGroup(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const DuplicateScanner* scanner_;
  std::vector<DuplicateRow> rows_;
  std::vector<QUuid> keys_;     // group id for a header, copy id for a copy
  std::vector<char> selected_;  // per row, as last drawn
};

// Draws the rows: a header with the size of each copy and the number of copies, and one row per copy
// with its check box, "doc.fill" symbol, name, path, date and reveal button, the copies of a group
// on one rounded card.
class DuplicateGroupSection : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    QRectF card;      // this row's part of the group's card (file rows)
    QRectF checkBox;  // the painted box
    QRectF checkHit;  // the area a click on the box hits
    QRectF icon;
    QRectF name;
    QRectF path;
    QRectF date;
    QRectF reveal;
    QRectF headerSize;
    QRectF headerCount;
  };
  static constexpr qreal kInset = 10;

  explicit DuplicateGroupSection(ThemeManager* themeManager, QObject* parent = nullptr);

  static int headerHeight();
  static int fileRowHeight(bool lastOfGroup);
  static Geometry geometry(const QRectF& rowRect, const DuplicateRowModel& model, int row);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  ThemeManager* themeManager_;
};

// The list of duplicate groups. A click on a check box asks `onToggleFile` (group position, copy
// position, requested state, the copy's id as drawn); a click on the reveal button shows the copy in
// the file manager.
class DuplicateGroupList : public QListView {
  Q_OBJECT
 public:
  using ToggleFile = std::function<void(int group, int file, bool select, const QUuid& fileId)>;
  DuplicateGroupList(const DuplicateScanner* scanner, ThemeManager* themeManager, ToggleFile onToggleFile,
                     QWidget* parent = nullptr);
  DuplicateRowModel* rowModel() const { return model_; }
  // Click targets of a row in the viewport (null for a header).
  QRect checkBoxRect(int row) const;
  QRect revealRect(int row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  enum class Part { none, checkBox, reveal };
  Part partAt(const QPoint& position, int* row) const;
  QUuid fileIdAt(int row) const;  // null for a header or no row

  DuplicateRowModel* model_;
  ToggleFile onToggleFile_;
  ui::RowPress<Part> press_{Part::checkBox};
};
