#pragma once

#include "engines/environment.h"
#include "model/file_category.h"
#include "model/search_result_item.h"
#include "platform/path.h"
#include "views/search/search_filter.h"
#include "widgets/buttons.h"
#include "widgets/fields.h"
#include "widgets/page.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SearchContentArea;
class SearchFilterBar;
class ThemeManager;

namespace large_file_search {
class Run;
}

namespace ui {
class PillButton;
}

// The "Intelligent Search" page: the large files below the window's scan target, narrowed by a
// name query, a minimum size and a category. The page walks the disk itself (off the main thread)
// and keeps the results as its own state, which goes with the page; a walk still running when the
// page goes is stopped and reaches nothing.
class SmartSearchView : public ui::Page {
  Q_OBJECT
 public:
  static constexpr int kInitialDisplayCount = 200;

  // environment: the home folder, file manager and Trash the search reads and trashes through.
  SmartSearchView(ThemeManager* themeManager, std::optional<platform::Path> targetFolder,
                  Environment environment = Environment::system(), QWidget* parent = nullptr);
  ~SmartSearchView() override;

  const std::optional<platform::Path>& targetFolder() const { return targetFolder_; }
  // The window hands a new target to the page it shows; the next search walks it.
  void setTargetFolder(std::optional<platform::Path> folder) { targetFolder_ = std::move(folder); }

  const QString& searchQuery() const { return searchQuery_; }
  int64_t selectedSizeFilter() const { return selectedSizeFilter_; }
  std::optional<FileCategory> selectedCategory() const { return selectedCategory_; }
  bool isSearching() const { return isSearching_; }
  const std::vector<SearchResultItem>& results() const { return results_; }
  const QString& statusText() const { return statusText_; }
  int maxDisplayCount() const { return maxDisplayCount_; }
  // The results that pass the three filters, in order, and their total size.
  search_rules::Filtered filteredData() const;

  // Starts a walk of the target's roots unless one runs; the results arrive later on the main
  // thread. The "Scan Drive" and "Scan Home Directory" buttons and the page's first showing call it.
  void startSearch();

  ui::PillButton* scanDriveButton() const { return scanDrive_; }
  ui::SearchField* searchField() const { return searchField_; }
  SearchFilterBar* filterBar() const { return filterBar_; }
  SearchContentArea* content() const { return content_; }

 signals:
  // The walk's results were published.
  void searchFinished();

 protected:
  void appeared() override;

 private:
  void publish(std::vector<SearchResultItem> results);
  void trash(const SearchResultItem& item);
  void showAll();
  // Shows the state: button, filter bar and content area. keepScroll keeps the list's position.
  void refresh(bool keepScroll = false);
  void restyle();

  ThemeManager* themeManager_;
  std::optional<platform::Path> targetFolder_;
  Environment environment_;

  QString searchQuery_;
  int64_t selectedSizeFilter_ = 0;
  std::optional<FileCategory> selectedCategory_;
  bool isSearching_ = false;
  std::vector<SearchResultItem> results_;
  QString statusText_;
  int maxDisplayCount_ = kInitialDisplayCount;
  int shownPassing_ = 0;  // the filtered count of the last showing, which "Show All" shows
  std::shared_ptr<large_file_search::Run> run_;

  QWidget* header_ = nullptr;
  ui::PillButton* scanDrive_ = nullptr;
  ui::SearchField* searchField_ = nullptr;
  SearchFilterBar* filterBar_ = nullptr;
  SearchContentArea* content_ = nullptr;
};
