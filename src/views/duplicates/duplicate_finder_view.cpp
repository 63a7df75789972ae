#include "views/duplicates/duplicate_finder_view.h"

#include "app/ui_support.h"

DuplicateFinderView::DuplicateFinderView(DuplicateScanner* duplicateScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), duplicateScanner_(duplicateScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Duplicate Hunter"));
}
