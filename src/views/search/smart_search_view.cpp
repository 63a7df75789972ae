#include "views/search/smart_search_view.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"

SmartSearchView::SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder,
                                 Environment environment, QWidget* parent)
    : QWidget(parent),
      themeManager_(themeManager),
      targetFolder_(std::move(targetFolder)),
      environment_(std::move(environment)) {
  ui::buildStandInPage(this, QStringLiteral("Intelligent Search"));
}
