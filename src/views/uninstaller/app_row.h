#pragma once

#include "model/app_records.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <vector>

class ThemeManager;
class UninstallerState;

// Whether the record's icon can be drawn (an icon was obtained and it resolves to an image).
bool hasDrawableIcon(const AppInfo& app);

// The rows of the installed applications list: the filtered records, in order.
class AppRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // New rows; rows left out of the old list are removed in place, anything else resets.
  void setApps(std::vector<AppInfoPtr> apps);
  const std::vector<AppInfoPtr>& apps() const { return apps_; }
  const AppInfoPtr& appAt(int row) const { return apps_.at(size_t(row)); }
  // The row of the record with this id, or -1.
  int rowOf(const QUuid& id) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<AppInfoPtr> apps_;
};

// Draws one application row: icon (or the "app.fill" symbol), name and version, total size and the
// leftover line; the list's highlight behind the selected record's row.
class AppRowView : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Geometry {
    QRectF highlight;  // the row's rounded selection area
    QRectF icon;       // 32 by 32 (the symbol is drawn 24 at its centre)
    QRectF name;
    QRectF version;
    QRectF total;
    QRectF leftover;  // empty when the row has no leftover line
  };
  static constexpr qreal kInset = 8;  // between the list's edges and a row

  AppRowView(ThemeManager* themeManager, UninstallerState* state, QObject* parent = nullptr);

  static int rowHeight();
  static Geometry geometry(const QRectF& rowRect, const AppInfo& app);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ThemeManager* themeManager_;
  QPointer<UninstallerState> state_;
};

// The installed applications list: a click on a row (or the arrow keys) selects its record.
class AppList : public QListView {
  Q_OBJECT
 public:
  AppList(ThemeManager* themeManager, UninstallerState* state, QWidget* parent = nullptr);
  AppRowModel* rowModel() const { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AppRowModel* model_;
  QPointer<UninstallerState> state_;
};
