#pragma once

#include <QColor>
#include <QWidget>

class ThemeManager;

namespace ui {

// A bar filled with the theme's card colour (or a fixed fill), with a 1-point rule in the theme's
// border colour along its bottom edge: the header bars and toolbars of the pages.
class RuleBar : public QWidget {
  Q_OBJECT
 public:
  explicit RuleBar(ThemeManager* themeManager, QWidget* parent = nullptr, QColor fixedFill = {});

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeManager* themeManager_;
  QColor fixedFill_;
};

}  // namespace ui
