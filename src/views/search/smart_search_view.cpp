#include "views/search/smart_search_view.h"

#include "app/ui_support.h"

SmartSearchView::SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder,
                                 QWidget* parent)
    : QWidget(parent), themeManager_(themeManager), targetFolder_(std::move(targetFolder)) {
  ui::buildStandInPage(this, QStringLiteral("Intelligent Search"));
}
