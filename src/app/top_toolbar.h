#pragma once

#include "platform/path.h"

#include <QString>

#include <QWidget>

class StorageState;
class ThemeManager;
class QLabel;
class QMenu;
namespace ui {
class PillButton;
class TextButton;
}

// The bar above every section: the folder menu with the scan target, the scan's progress and
// "Cancel" while scanning, else "Rescan".
class TopToolbar : public QWidget {
  Q_OBJECT
 public:
  TopToolbar(StorageState* state, ThemeManager* themeManager, QWidget* parent = nullptr);

  // The folder menu's items, built anew (the cloud folders are read each time).
  QMenu* buildFolderMenu(QWidget* parent);
  // The name the folder menu shows for a target: its last component, or the whole path.
  static QString targetName(const platform::Path& folder);

  ui::PillButton* folderButton() const { return folderButton_; }
  ui::TextButton* cancelButton() const { return cancel_; }
  ui::PillButton* rescanButton() const { return rescan_; }
  QLabel* progressLabel() const { return progress_; }

 signals:
  // The folder menu's "Choose Custom Folder..." and its cloud entries (the window asks for access).
  void customFolderRequested();
  void cloudFolderRequested(const QString& name, const platform::Path& directory);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void recolour();

  StorageState* state_;
  ThemeManager* themeManager_;
  ui::PillButton* folderButton_;
  QWidget* progressRow_;
  QLabel* progress_;
  ui::TextButton* cancel_;
  ui::PillButton* rescan_;
};
