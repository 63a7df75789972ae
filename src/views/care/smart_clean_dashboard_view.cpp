#include "views/care/smart_clean_dashboard_view.h"

#include "app/ui_support.h"

SmartCleanDashboardView::SmartCleanDashboardView(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Smart Care"));
}
