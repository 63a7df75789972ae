/*
 * Replaces a scroll bar's native look by setting a style sheet on that one widget.
 */
#include "widgets/slim_scroll_bar.h"

#include <QScrollBar>

namespace ui {

void setSlimScrollBar(QScrollBar* bar) {
  // The 4px radius is half the 8px width, which gives the handle fully round ends.
  bar->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 4px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

}  // namespace ui
