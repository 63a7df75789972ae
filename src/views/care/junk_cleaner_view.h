#pragma once

#include "widgets/buttons.h"
#include "widgets/page.h"
#include "widgets/panels.h"

#include <vector>

class JunkGroupCard;
class JunkScanner;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThemeManager;
namespace ui {
class PillButton;
class TextButton;
}  // namespace ui
namespace care {
class HeaderBar;
}  // namespace care

// The "Junk & Dev Cache" page: a header with "Scan Junk", then the scan's progress, the groups the
// junk scanner found (a summary bar with the selected total and one card per group), or the empty
// state. Cleans the selection after a confirmation; while a Smart Care clean holds the scanner's
// clean, the button is disabled and says what it waits for. Starts a scan when shown with nothing
// found and no scan running.
class JunkCleanerView : public ui::Page {
  Q_OBJECT
 public:
  enum class Content { scanning, list, empty };

  JunkCleanerView(JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent = nullptr);

  Content content() const;
  bool isShowingCleanConfirm() const { return showingCleanConfirm_; }
  const std::vector<JunkGroupCard*>& cards() const { return cards_; }

  ui::SpinningSymbolButton* scanButton() const { return scan_; }
  ui::PillButton* cleanButton() const { return clean_; }
  ui::TextButton* startButton() const { return start_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* selectedTotalLabel() const { return selected_; }
  QLabel* totalFoundLabel() const { return found_; }
  QScrollArea* listScrollArea() const { return scroll_; }

 protected:
  void appeared() override;

 private:
  void refresh();
  void syncCards();
  void confirmClean();

  JunkScanner* junkScanner_;
  ThemeManager* themeManager_;
  bool showingCleanConfirm_ = false;
  bool cleaningHere_ = false;  // this page's own clean runs

  care::HeaderBar* header_;
  ui::SpinningSymbolButton* scan_;
  QStackedWidget* stack_;
  QLabel* status_;
  QScrollArea* scroll_;
  QVBoxLayout* cardColumn_;
  ui::Panel* summary_;
  QLabel* selected_;
  QLabel* found_;
  ui::PillButton* clean_;
  QLabel* emptyIcon_;
  ui::TextButton* start_;
  std::vector<JunkGroupCard*> cards_;
};
