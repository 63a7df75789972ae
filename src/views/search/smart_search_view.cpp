/*
 * Drives the search page: it starts scans for large files, takes over the finished list and shows
 * the part of it that passes the filters. Handlers change a field and then call refresh(), which
 * derives the whole display from the fields, so a new query or size filters the results at hand
 * without another scan. startSearch() and publish() enclose a scan: one sets isSearching_ and
 * keeps the run, the other clears both. The list's rows point into results_, so publish() and
 * trash() follow their change of it with refresh().
 */
#include "views/search/smart_search_view.h"

#include "engines/large_file_search.h"
#include "platform/trash.h"
#include "theme/theme_manager.h"
#include "views/search/search_filter_bar.h"
#include "views/search/search_results_list.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fields.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/texts.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The header block's backdrop: the card colour with a 1-point rule in the border colour along its
// bottom edge.
class HeaderBlock : public QWidget {
 public:
  HeaderBlock(ThemeManager* themeManager, QWidget* parent) : QWidget(parent), themeManager_(themeManager) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const ui::ThemeColors colors = ui::currentColors(themeManager_);
    painter.fillRect(rect(), colors.cardBackground);
    // Drawn after the card colour, which would otherwise cover it. In a block 120 high the rule
    // fills the row at y = 119.
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.border);
  }

 private:
  ThemeManager* themeManager_;
};

}  // namespace

SmartSearchView::SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder,
                                 Environment environment, QWidget* parent)
    : ui::Page(parent),
      themeManager_(themeManager),
      targetFolder_(std::move(targetFolder)),
      environment_(std::move(environment)),
      statusText_(ui::localized("Ready to search")) {
  setObjectName("smartSearchView");
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  header_ = new HeaderBlock(themeManager_, this);
  header_->setObjectName("searchHeader");
  auto* block = new QVBoxLayout(header_);
  block->setContentsMargins(16, 16, 16, 16);
  block->setSpacing(12);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ui::PageTitles(
      ui::localized("Intelligent Search & Large Files"),
      ui::localized("Instant file discovery across your computer with deep size filters"), 20, header_));
  titleRow->addStretch(1);
  scanDrive_ = new ui::PillButton(ui::literalText(ui::localized("Scan Drive")), header_);
  scanDrive_->setObjectName("scanDriveButton");
  scanDrive_->setTextFont(ui::font(12, QFont::DemiBold));
  scanDrive_->setPadding(12, 7);
  scanDrive_->setSpacing(6);
  scanDrive_->setCornerRadius(8);
  scanDrive_->setCursor(Qt::PointingHandCursor);
  connect(scanDrive_, &QAbstractButton::clicked, this, &SmartSearchView::startSearch);
  titleRow->addWidget(scanDrive_, 0, Qt::AlignVCenter);
  block->addLayout(titleRow);

  searchField_ = new ui::SearchField(ui::localized("Search file name or extension..."), header_);
  searchField_->setObjectName("searchField");
  searchField_->layout()->setContentsMargins(10, 10, 10, 10);
  connect(searchField_, &ui::SearchField::textChanged, this, [this](const QString& text) {
    // Kept as typed; the filter trims its own copy, so the field's text is never altered under the
    // user's cursor.
    searchQuery_ = text;
    refresh();
  });
  block->addWidget(searchField_);

  filterBar_ = new SearchFilterBar(themeManager_, header_);
  connect(filterBar_, &SearchFilterBar::sizeChosen, this, [this](int64_t threshold) {
    selectedSizeFilter_ = threshold;
    refresh();
  });
  connect(filterBar_, &SearchFilterBar::categoryChosen, this, [this](std::optional<FileCategory> category) {
    selectedCategory_ = category;
    refresh();
  });
  block->addWidget(filterBar_);
  page->addWidget(header_);

  content_ = new SearchContentArea(
      themeManager_, [this] { startSearch(); }, [this](const SearchResultItem& item) { trash(item); },
      [this] { showAll(); }, this);
  page->addWidget(content_, 1);

  restyle();
  // Needs the header, filter bar and content area to exist already, because it writes to all of
  // them.
  refresh();
  // A theme change alters colours only, so the results are not filtered again and the list keeps
  // its rows and scroll position.
  ui::onThemeChange(themeManager_, this, [this] {
    restyle();
    update();
  });
}

SmartSearchView::~SmartSearchView() {
  // Stops a scan still under way when the page goes. After publish() the handle is empty and there
  // is nothing to stop.
  if (run_) run_->stop();
}

search_rules::Filtered SmartSearchView::filteredData() const {
  // Filters afresh on each call. The returned pointers lead into results_ and end with its next
  // change.
  return search_rules::filter(results_, {searchQuery_, selectedSizeFilter_, selectedCategory_});
}

void SmartSearchView::appeared() {
  // Coming back to a page that has results keeps them, while a page left without any, because the
  // scan found none or all were trashed, scans again.
  if (results_.empty() && !isSearching_) startSearch();
}

void SmartSearchView::startSearch() {
  // Ignores a request while a scan runs, whichever button or call it came from, so there is one
  // run at a time.
  if (isSearching_) return;
  // Set before refresh(), which reads it to show the progress state and disable the scan button.
  isSearching_ = true;
  statusText_ = ui::localized("Scanning directories for large files...");
  refresh();
  run_ = large_file_search::startDelivering(
      large_file_search::sharedPool(),
      large_file_search::searchRoots(targetFolder_, environment_.homeDirectory, environment_.places),
      environment_.fileManager, this, &SmartSearchView::publish);
}

void SmartSearchView::publish(std::vector<SearchResultItem> results) {
  run_.reset();
  results_ = std::move(results);
  // Must be cleared before refresh(), or the page would stay on the progress state.
  isSearching_ = false;
  statusText_ = search_rules::finishedText(static_cast<int64_t>(results_.size()));
  refresh();
  // Emitted last, so a listener finds the new results stored and already displayed.
  emit searchFinished();
}

void SmartSearchView::trash(const SearchResultItem& item) {
  const QUuid id = item.id();  // `item` lies in results_, which the removal changes
  // The record leaves the list only when the trash call reports success; without a trash service
  // or on failure, the page stays as it was.
  if (!environment_.trash || !environment_.trash->trashItem(item.listedItem())) return;
  std::erase_if(results_, [&id](const SearchResultItem& result) { return result.id() == id; });
  refresh(true);
}

void SmartSearchView::showAll() {
  // Raises the limit to the count passing now: with 350 passing and a limit of 200 it becomes 350
  // and the button row goes. The limit is a number, not a switch, so if a looser filter then
  // passes 900, 350 rows show and the button returns.
  maxDisplayCount_ = shownPassing_;  // the button shows only while fewer rows are shown
  refresh(true);
}

void SmartSearchView::refresh(bool keepScroll) {
  scanDrive_->setSymbol(isSearching_ ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("magnifyingglass"),
                        12);
  // Has to come before restyle(), which picks the button's opacity from its enabled state.
  scanDrive_->setEnabled(!isSearching_);
  restyle();
  filterBar_->showChoice(selectedSizeFilter_, selectedCategory_);
  // The choice rests on the unfiltered results, so filters that pass nothing give a list without
  // rows rather than the empty state.
  switch (search_rules::contentState(isSearching_, !results_.empty())) {
    case search_rules::ContentState::progress:
      content_->showProgress(statusText_);
      break;
    case search_rules::ContentState::empty:
      content_->showEmpty();
      break;
    case search_rules::ContentState::results: {
      const search_rules::Filtered filtered = filteredData();
      // Remembered for showAll(), which uses it as the new limit.
      shownPassing_ = static_cast<int>(filtered.items.size());
      content_->showResults(filtered, search_rules::listRows(shownPassing_, maxDisplayCount_), keepScroll);
      break;
    }
  }
}

void SmartSearchView::restyle() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  // The platform dims a disabled button.
  const double opacity = scanDrive_->isEnabled() ? 1.0 : 0.5;
  scanDrive_->setColors(ui::withAlpha(QColor(Qt::white), opacity), ui::withAlpha(colors.accent, opacity),
                        Qt::transparent, 0);
  searchField_->setColors(ui::withAlpha(QColor(Qt::white), 0.04), colors.border);
  header_->update();
}
