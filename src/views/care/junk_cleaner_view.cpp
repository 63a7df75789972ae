#include "views/care/junk_cleaner_view.h"

#include "app/ui_support.h"

JunkCleanerView::JunkCleanerView(JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), junkScanner_(junkScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Junk & Dev Cache"));
}
