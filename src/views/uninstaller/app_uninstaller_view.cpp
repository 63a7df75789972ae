#include "views/uninstaller/app_uninstaller_view.h"

#include "app/ui_support.h"

AppUninstallerView::AppUninstallerView(AppScanner* appScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), appScanner_(appScanner), themeManager_(themeManager) {
  ui::buildStandInPage(this, QStringLiteral("App Uninstaller"));
}
