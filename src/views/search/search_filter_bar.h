#pragma once

#include "model/file_category.h"

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QMenu;
class ThemeManager;

namespace ui {
class PillButton;
}

// The size chips and the category menu under the search field. It shows the page's choice and
// reports the user's; it keeps none of its own.
class SearchFilterBar : public QWidget {
  Q_OBJECT
 public:
  explicit SearchFilterBar(ThemeManager* themeManager, QWidget* parent = nullptr);

  // What to show as chosen.
  void showChoice(int64_t sizeFilter, std::optional<FileCategory> category);

  const std::vector<ui::PillButton*>& sizeChips() const { return chips_; }
  ui::PillButton* categoryButton() const { return menuButton_; }
  QMenu* categoryMenu() const { return menu_; }

 signals:
  void sizeChosen(int64_t threshold);
  void categoryChosen(std::optional<FileCategory> category);

 private:
  void restyle();

  ThemeManager* themeManager_;
  std::vector<ui::PillButton*> chips_;
  ui::PillButton* menuButton_ = nullptr;
  QMenu* menu_ = nullptr;
  int64_t sizeFilter_ = 0;
  std::optional<FileCategory> category_;
};
