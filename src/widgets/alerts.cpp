#include "widgets/alerts.h"

#include <QLabel>
#include <QMessageBox>

namespace ui {

void prepareAlertTexts(QMessageBox& alert) {
  if (auto* title = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
  }
  if (auto* informative = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(Qt::PlainText);
}

}  // namespace ui
