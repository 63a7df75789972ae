#include "views/care/junk_cleaner_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

JunkCleanerView::JunkCleanerView(JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), junkScanner_(junkScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Junk & Dev Cache"));
}
