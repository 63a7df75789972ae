#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace ui {

// Draws an alert's message text bold, as the title above its informative text, and shows the
// informative text as plain text (QMessageBox takes text that looks like markup for rich text
// there whatever its own text format).
void prepareAlertTexts(QMessageBox& alert);

// A confirmation: the title, the plain informative text, "Cancel" (reject role, Escape) and a
// destructive button. Window-modal over `parent`; true only when the destructive button was
// clicked.
bool confirmDestructive(QWidget* parent, const QString& title, const QString& informativeText,
                        const QString& destructiveButton, const QString& objectName = {});

// A result alert with one button ("OK" unless given), window-modal over `parent`.
void showResult(QWidget* parent, const QString& title, const QString& informativeText,
                const QString& button = QStringLiteral("OK"), const QString& objectName = {});

}  // namespace ui
