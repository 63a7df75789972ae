#pragma once

// Answers a modal message box picked by its object name, so a test can queue answers for a
// confirmation and the result alert that follows it.
#include "ui_test_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace testing_support {

// Clicks the button with `buttonText` (as the button holds it, "&&" doubled) on the first visible
// modal message box named `objectName`, recording what it showed. Gives up after `limitMs`.
inline void answerAlertNamed(const QString& objectName, const QString& buttonText, AlertSeen* seen = nullptr,
                             int limitMs = 10000) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  auto elapsed = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, objectName, buttonText, seen, elapsed, limitMs] {
    *elapsed += 5;
    if (*elapsed > limitMs) {
      timer->stop();
      timer->deleteLater();
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->objectName() != objectName) return;
    timer->stop();
    timer->deleteLater();
    if (seen) recordAlert(box, seen);
    for (QAbstractButton* button : box->buttons())
      if (button->text() == buttonText) {
        button->click();
        return;
      }
    box->reject();
  });
  timer->start();
}

// Whether a message box is open anywhere.
inline bool anyAlertOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return true;
  return false;
}

}  // namespace testing_support
