/*
 * Paints a flat bar and then the rule over its last row, fetching the theme's colours on each
 * paint, so that a theme change needs no more than a repaint.
 */
#include "widgets/rule_bar.h"

#include "widgets/colors.h"

#include <QPainter>

namespace ui {

RuleBar::RuleBar(ThemeManager* themeManager, QWidget* parent, QColor fixedFill)
    : QWidget(parent), themeManager_(themeManager), fixedFill_(fixedFill) {
  onThemeChange(themeManager_, this, [this] { update(); });
}

void RuleBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ThemeColors colors = currentColors(themeManager_);
  painter.fillRect(rect(), fixedFill_.isValid() ? fixedFill_ : colors.cardBackground);
  painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
}

}  // namespace ui
