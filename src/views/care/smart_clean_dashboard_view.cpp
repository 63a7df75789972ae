#include "views/care/smart_clean_dashboard_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

SmartCleanDashboardView::SmartCleanDashboardView(SmartCleanEngine* smartEngine, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("Smart Care"));
}
