#pragma once

#include "model/search_result_item.h"
#include "views/search/search_filter.h"
#include "widgets/list_rows.h"

#include <QListView>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;
class SearchResultsModel;
class ThemeManager;

namespace ui {
class TextButton;
}

// The list of result rows: a click on a row's reveal button shows the file in the file manager, on
// its trash button asks the page to trash it, on the "Show All" button asks the page to show all.
class SearchResultsList : public QListView {
  Q_OBJECT
 public:
  using ItemAction = std::function<void(const SearchResultItem&)>;
  SearchResultsList(ThemeManager* themeManager, ItemAction onTrash, std::function<void()> onShowAll,
                    QWidget* parent = nullptr);

  SearchResultsModel* rowModel() const { return model_; }
  // Where a row's buttons are, in viewport coordinates (null when the row is not a result row).
  QRect revealButtonRect(int row) const;
  QRect trashButtonRect(int row) const;
  QRect showAllButtonRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  enum class Part { none, reveal, trash, showAll };
  Part partAt(const QPoint& position, int* row) const;
  QUuid itemIdAt(int row) const;  // null for no result row

  SearchResultsModel* model_;
  ItemAction onTrash_;
  std::function<void()> onShowAll_;
  ui::RowPress<Part> press_;
};

// The lower part of the search page: the progress state, the empty state, or the summary strip
// over the results list. It keeps no state of its own; the page tells it what to show.
class SearchContentArea : public QWidget {
  Q_OBJECT
 public:
  SearchContentArea(ThemeManager* themeManager, std::function<void()> onScanHome,
                    SearchResultsList::ItemAction onTrash, std::function<void()> onShowAll,
                    QWidget* parent = nullptr);

  void showProgress(const QString& statusText);
  void showEmpty();
  // The filtered results, of which the list holds rows.shown, with a "Show All" row when asked.
  // keepScroll keeps the list where it was scrolled (a row taken out), else it starts at the top.
  void showResults(const search_rules::Filtered& filtered, search_rules::ListRows rows, bool keepScroll = false);

  search_rules::ContentState state() const { return state_; }
  SearchResultsList* list() const { return list_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* countLabel() const { return count_; }
  QLabel* totalLabel() const { return total_; }
  ui::TextButton* scanHomeButton() const { return scanHome_; }

 private:
  QWidget* buildProgress();
  QWidget* buildEmpty(std::function<void()> onScanHome);
  QWidget* buildResults(SearchResultsList::ItemAction onTrash, std::function<void()> onShowAll);
  void restyle();

  ThemeManager* themeManager_;
  search_rules::ContentState state_ = search_rules::ContentState::empty;
  QStackedLayout* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* results_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* total_ = nullptr;
  ui::TextButton* scanHome_ = nullptr;
  SearchResultsList* list_ = nullptr;
};
