#pragma once

#include "model/file_item.h"

#include <QObject>

// The two-way binding of the selected node, shared by the storage frame and its views.
class ItemSelection : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const FileItemPtr& selected() const { return selected_; }
  void setSelected(FileItemPtr item) {
    if (item == selected_) return;
    selected_ = std::move(item);
    emit changed();
  }
  void clear() { setSelected(nullptr); }

 signals:
  void changed();

 private:
  FileItemPtr selected_;
};
