#include "widgets/retire.h"

#include <QObject>
#include <QWidget>

namespace ui {

void retireWidget(QWidget* part, QObject* owner) {
  part->hide();
  part->setParent(nullptr);
  part->deleteLater();
  // Dropped with the part when the deferred deletion runs first.
  QObject::connect(owner, &QObject::destroyed, part, [part] { delete part; });
}

}  // namespace ui
