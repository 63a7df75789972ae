#include "widgets/alerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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

namespace ui {

bool confirmDestructive(QWidget* parent, const QString& title, const QString& informativeText,
                        const QString& destructiveButton, const QString& objectName) {
  QMessageBox alert(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
  alert.setObjectName(objectName);
  alert.setTextFormat(Qt::PlainText);
  alert.setInformativeText(informativeText);
  alert.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* destructive = alert.addButton(destructiveButton, QMessageBox::DestructiveRole);
  alert.setDefaultButton(cancel);
  alert.setEscapeButton(cancel);
  prepareAlertTexts(alert);
  alert.exec();
  return alert.clickedButton() == destructive;
}

void showResult(QWidget* parent, const QString& title, const QString& informativeText, const QString& button,
                const QString& objectName) {
  QMessageBox alert(QMessageBox::Information, title, title, QMessageBox::NoButton, parent);
  alert.setObjectName(objectName);
  alert.setTextFormat(Qt::PlainText);
  alert.setInformativeText(informativeText);
  alert.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  QPushButton* ok = alert.addButton(button, QMessageBox::AcceptRole);
  alert.setDefaultButton(ok);
  alert.setEscapeButton(ok);
  prepareAlertTexts(alert);
  alert.exec();
}

}  // namespace ui
