#pragma once

class QMessageBox;

namespace ui {

// Draws an alert's message text bold, as the title above its informative text, and shows the
// informative text as plain text (QMessageBox takes text that looks like markup for rich text
// there whatever its own text format).
void prepareAlertTexts(QMessageBox& alert);

}  // namespace ui
