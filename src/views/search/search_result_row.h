#pragma once

#include "model/search_result_item.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class ThemeManager;

// The rows of the results list: the visible results, then, when more pass the filters than are
// shown, one "Show All" row. The records stay the page's; the model points into its results and
// is given new rows whenever those change.
class SearchResultsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // showAllCount: the number on the "Show All" row, or nullopt for no such row.
  void setRows(std::vector<const SearchResultItem*> items, std::optional<int> showAllCount);
  int resultCount() const { return static_cast<int>(items_.size()); }
  bool isShowAllRow(int row) const { return showAllCount_ && row == resultCount(); }
  const SearchResultItem* itemAt(int row) const { return row < resultCount() ? items_[size_t(row)] : nullptr; }
  std::optional<int> showAllCount() const { return showAllCount_; }

  // The row's texts, formatted once per row shown.
  struct Texts {
    QString size;
    QString date;
    QString folder;
  };
  const Texts& textsAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<const SearchResultItem*> items_;
  std::optional<int> showAllCount_;
  mutable std::vector<std::optional<Texts>> texts_;
};

// Paints one result row (category symbol, name over folder, size over date, reveal and trash
// buttons) or the "Show All" row; the list hit-tests the buttons on the same geometry.
class SearchResultRow : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    QRectF symbol;  // the 24-point frame of the category symbol
    QRectF name;
    QRectF folder;
    QRectF size;
    QRectF date;
    QRectF reveal;
    QRectF trash;
  };
  static constexpr qreal kHorizontalInset = 16;  // the list's inset and the row's own margin
  static constexpr qreal kListPadding = 4;       // the list's space above and below a row

  explicit SearchResultRow(ThemeManager* themeManager, QObject* parent = nullptr);

  static int rowHeight();
  static int showAllRowHeight();
  static Geometry geometry(const QRectF& rowRect, const QString& sizeText, const QString& dateText);
  static QRectF showAllButton(const QRectF& rowRect, const QString& text);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  ThemeManager* themeManager_;
};
