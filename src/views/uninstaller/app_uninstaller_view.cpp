#include "views/uninstaller/app_uninstaller_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

AppUninstallerView::AppUninstallerView(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), appScanner_(appScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("App Uninstaller"));
}
