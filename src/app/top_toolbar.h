#pragma once

#include "platform/path.h"

#include <QWidget>

class MainWindowView;
class QLabel;
class QMenu;
namespace ui {
class PillButton;
class TextButton;
}

// A small indeterminate spinner.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// The bar above every section: the folder menu with the scan target, the scan's progress and
// "Cancel" while scanning, else "Rescan".
class TopToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit TopToolbar(MainWindowView* window);

  // The folder menu's items, built anew (the cloud folders are read each time).
  QMenu* buildFolderMenu(QWidget* parent);
  // The name the folder menu shows for a target: its last component, or the whole path.
  static QString targetName(const platform::Path& folder);

  ui::PillButton* folderButton() const { return folderButton_; }
  ui::TextButton* cancelButton() const { return cancel_; }
  ui::PillButton* rescanButton() const { return rescan_; }
  QLabel* progressLabel() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void recolour();

  MainWindowView* window_;
  ui::PillButton* folderButton_;
  QWidget* progressRow_;
  QLabel* progress_;
  ui::TextButton* cancel_;
  ui::PillButton* rescan_;
};
