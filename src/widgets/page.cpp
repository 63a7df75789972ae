#include "widgets/page.h"

#include <QHideEvent>
#include <QShowEvent>

namespace ui {

void Page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) appeared();
}

void Page::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) disappeared();
}

}  // namespace ui
