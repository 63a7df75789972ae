#pragma once

#include <QString>

class QFont;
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

// What a result alert reports: a success shows the information icon, a failure (of any part) the
// warning icon.
enum class Outcome { success, failure };

// A result alert with one button ("OK" unless given), window-modal over `parent`.
void showResult(QWidget* parent, Outcome outcome, const QString& title, const QString& informativeText,
                const QString& button = QStringLiteral("OK"), const QString& objectName = {});

// The width the confirmation and result alerts give their informative text: `minimum`, or wider
// (up to `maximum`) as far as needed for the text to take at most three lines without a line
// breaking at a hyphen inside a word ("Root-owned").
int alertTextWidth(const QString& text, const QFont& font, int minimum = 400, int maximum = 640);

}  // namespace ui
