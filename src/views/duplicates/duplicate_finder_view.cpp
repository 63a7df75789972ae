#include "views/duplicates/duplicate_finder_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

DuplicateFinderView::DuplicateFinderView(DuplicateScanner* duplicateScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), duplicateScanner_(duplicateScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Duplicate Hunter"));
}
