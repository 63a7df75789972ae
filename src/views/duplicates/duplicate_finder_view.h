#pragma once

#include "widgets/buttons.h"
#include "widgets/labels.h"
#include "widgets/page.h"

#include <QString>
#include <QUuid>

class DuplicateGroupList;
class DuplicateScanner;
class QLabel;
class QStackedWidget;
class ThemeManager;

namespace ui {
class Badge;
class PillButton;
}

// The "Duplicate Hunter" page: the header with the scan button over the scan's progress, the empty
// state, or the selection toolbar with the groups list. The selection lives in the scanner's
// published groups; the page changes it in place and has the scanner move the selected copies to
// the Trash after a confirmation.
class DuplicateFinderView : public ui::Page {
  Q_OBJECT
 public:
  DuplicateFinderView(DuplicateScanner* duplicateScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

  enum class Content { scanning, empty, results };
  Content content() const;

  // "Keep Newest" (true) and "Keep Oldest" (false): one copy of every group kept, the rest selected.
  void autoSelect(bool keepNewest);
  // A check box's request for copy `file` of group `group`, drawn with id `fileId`; applied only as
  // the selection rules allow.
  void toggleFile(int group, int file, bool select, const QUuid& fileId);
  // The confirmation alert, then (when confirmed) the trash and, on its completion, the result alert.
  void confirmTrash();

  const QString& trashResultMessage() const { return trashResultMessage_; }
  DuplicateGroupList* groupList() const { return list_; }
  ui::PillButton* scanButton() const { return scanButton_; }
  ui::PillButton* trashButton() const { return trashButton_; }
  ui::PillButton* keepNewestButton() const { return keepNewest_; }
  ui::PillButton* keepOldestButton() const { return keepOldest_; }
  QLabel* setsLabel() const { return sets_; }
  QLabel* wastedLabel() const { return wasted_; }

 protected:
  void appeared() override;

 private:
  void refreshGroups();
  void refreshToolbar();
  void refreshContent();
  void applyTheme();

  DuplicateScanner* scanner_;
  ThemeManager* themeManager_;
  bool showingTrashConfirm_ = false;
  bool showingTrashResult_ = false;
  QString trashResultMessage_;

  QWidget* header_;
  ui::PillButton* scanButton_;
  ui::Badge* badge_;
  QStackedWidget* content_;
  QLabel* status_;
  QLabel* emptySymbol_;
  ui::TextButton* emptyScanButton_;
  QLabel* sets_;
  QLabel* wasted_;
  ui::PillButton* keepNewest_;
  ui::PillButton* keepOldest_;
  ui::PillButton* trashButton_;
  DuplicateGroupList* list_;
};
