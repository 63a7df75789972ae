#pragma once

#include "model/app_records.h"

#include <QObject>
#include <QString>

// What the uninstaller page's tabs and detail pane share while the page lives: the search text and
// the selected application. The selection is the record itself (a later scan's records are other
// records, even for the same bundle).
class UninstallerState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const QString& searchText() const { return searchText_; }
  void setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    emit searchTextChanged();
  }

  const AppInfoPtr& selectedApp() const { return selectedApp_; }
  void setSelectedApp(AppInfoPtr app) {
    if (app == selectedApp_) return;
    selectedApp_ = std::move(app);
    emit selectedAppChanged();
  }
  bool isSelected(const AppInfo& app) const { return selectedApp_ && selectedApp_->id() == app.id(); }

 signals:
  void searchTextChanged();
  void selectedAppChanged();

 private:
  QString searchText_;
  AppInfoPtr selectedApp_;
};
