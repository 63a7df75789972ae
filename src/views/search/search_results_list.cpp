/*
 * Shows one of three pages, progress, empty or results, and turns mouse events on the results list
 * into actions. The three show methods record the state and switch the stacked layout. In the
 * list, partAt names the button under the pointer, and press_ receives it at press, double click
 * and release; what press_ returns on release decides the action. Reveal goes straight to the
 * platform's workspace, while trash and "Show All" go to the functions passed in at construction.
 */
#include "views/search/search_results_list.h"

#include "widgets/list_rows.h"

#include "platform/workspace.h"
#include "theme/theme_manager.h"
#include "views/search/search_result_row.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/progress.h"
#include "widgets/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

// List

SearchResultsList::SearchResultsList(ThemeManager* themeManager, ItemAction onTrash, std::function<void()> onShowAll,
                                     QWidget* parent)
    : QListView(parent),
      model_(new SearchResultsModel(this)),
      onTrash_(std::move(onTrash)),
      onShowAll_(std::move(onShowAll)) {
  setObjectName("searchResultsList");
  setModel(model_);
  setItemDelegate(new SearchResultRow(themeManager, this));
  ui::setUpRowList(this);
  // Clicks on the list leave the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

namespace {
// Uses the same texts and row rectangle as the painting, so the areas tested match the buttons
// drawn. The row must be a result row, because textsAt has no entry for another.
SearchResultRow::Geometry rowGeometry(const SearchResultsModel& model, int row, const QRect& rect) {
  const SearchResultsModel::Texts& texts = model.textsAt(row);
  return SearchResultRow::geometry(QRectF(rect), texts.size, texts.date);
}
}  // namespace

QRect SearchResultsList::revealButtonRect(int row) const {
  // Null for the "Show All" row and for rows past the end, so the caller gets an empty rectangle.
  if (!model_->itemAt(row)) return {};
  return rowGeometry(*model_, row, visualRect(model_->index(row))).reveal.toAlignedRect();
}

QRect SearchResultsList::trashButtonRect(int row) const {
  if (!model_->itemAt(row)) return {};
  return rowGeometry(*model_, row, visualRect(model_->index(row))).trash.toAlignedRect();
}

QRect SearchResultsList::showAllButtonRect() const {
  if (!model_->showAllCount()) return {};
  // The "Show All" row comes right after the results, so its row number equals their count: 50
  // results fill rows 0 to 49 and it is row 50.
  const int row = model_->resultCount();
  return SearchResultRow::showAllButton(QRectF(visualRect(model_->index(row))),
                                        search_rules::showAllText(*model_->showAllCount()))
      .toAlignedRect();
}

// Sets row on every path, to -1 when no row lies under the position. On the "Show All" row only
// the button itself counts; the space around it gives none.
SearchResultsList::Part SearchResultsList::partAt(const QPoint& position, int* row) const {
  const QModelIndex index = indexAt(position);
  *row = index.isValid() ? index.row() : -1;
  if (!index.isValid()) return Part::none;
  if (model_->isShowAllRow(index.row()))
    return showAllButtonRect().contains(position) ? Part::showAll : Part::none;
  const SearchResultRow::Geometry g = rowGeometry(*model_, index.row(), visualRect(index));
  // The buttons take presses a little beyond their symbols.
  if (g.reveal.adjusted(-3, -3, 3, 3).contains(position)) return Part::reveal;
  // The symbols are 12 apart and each area grows by 3, so 6 remain between them and a position
  // cannot match both.
  if (g.trash.adjusted(-3, -3, 3, 3).contains(position)) return Part::trash;
  return Part::none;
}

QUuid SearchResultsList::itemIdAt(int row) const {
  // itemAt checks only the upper end, so the -1 that partAt gives for no row has to be caught
  // here.
  const SearchResultItem* item = row >= 0 ? model_->itemAt(row) : nullptr;
  return item ? item->id() : QUuid();
}

void SearchResultsList::mousePressEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  // The id goes along with the row number because, after a setRows, the same number can stand for
  // another record. The base handler is not called, so QListView's own selection and dragging do
  // not start.
  press_.press(event->button(), part, row, itemIdAt(row));
}

void SearchResultsList::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = -1;
  const Part part = partAt(event->position().toPoint(), &row);
  press_.doubleClick(event->button(), part, row, itemIdAt(row));
}

// Left empty so that QListView does not select or drag while the pointer moves.
void SearchResultsList::mouseMoveEvent(QMouseEvent*) {}

void SearchResultsList::mouseReleaseEvent(QMouseEvent* event) {
  int row = -1;
  // The position is tested afresh, since the pointer or the rows may have moved after the press.
  const Part over = partAt(event->position().toPoint(), &row);
  const Part part = press_.release(event->button(), over, row, itemIdAt(row));
  if (part == Part::none) return;
  if (part == Part::showAll) {
    if (onShowAll_) onShowAll_();
    return;
  }
  // The record belongs to the page's results, so the reference handed to onTrash_ is good only
  // while that record stays in place.
  const SearchResultItem* item = model_->itemAt(row);
  if (!item) return;
  if (part == Part::reveal) platform::workspace().revealInFileManager(item->url());
  else if (onTrash_) onTrash_(*item);
}

// Content area

SearchContentArea::SearchContentArea(ThemeManager* themeManager, std::function<void()> onScanHome,
                                     SearchResultsList::ItemAction onTrash, std::function<void()> onShowAll,
                                     QWidget* parent)
    : QWidget(parent), themeManager_(themeManager) {
  setObjectName("searchContent");
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The three builders also set status_, scanHome_, total_ and list_. They must run before
  // restyle, which uses the last three without checking them.
  progress_ = buildProgress();
  empty_ = buildEmpty(std::move(onScanHome));
  results_ = buildResults(std::move(onTrash), std::move(onShowAll));
  stack_->addWidget(progress_);
  stack_->addWidget(empty_);
  stack_->addWidget(results_);
  // A stacked layout starts on the first page added, here progress; this brings it in line with
  // the starting value of state_.
  stack_->setCurrentWidget(empty_);
  restyle();
  ui::onThemeChange(themeManager_, this, [this] { restyle(); });
}

namespace {

// A column of widgets centred in all the room it is given.
QVBoxLayout* centredColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Only the upper stretch is added here. The page builders add an equal one after their last
  // widget, and the pair centres the column from top to bottom.
  column->addStretch(1);
  return column;
}

// With an alignment given, the widget keeps its preferred width instead of filling the column.
void addCentred(QVBoxLayout* column, QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); }

}  // namespace

QWidget* SearchContentArea::buildProgress() {
  auto* page = new QWidget(this);
  page->setObjectName("searchProgress");
  QVBoxLayout* column = centredColumn(page);
  addCentred(column, new ui::Spinner(page));
  // Starts blank; showProgress fills in the text.
  status_ = ui::label(QString(), ui::font(13), ui::secondaryTextColor(), page);
  status_->setObjectName("searchStatus");
  addCentred(column, status_);
  column->addStretch(1);
  return page;
}

QWidget* SearchContentArea::buildEmpty(std::function<void()> onScanHome) {
  auto* page = new QWidget(this);
  page->setObjectName("searchEmpty");
  QVBoxLayout* column = centredColumn(page);
  addCentred(column, ui::symbolLabel(QStringLiteral("magnifyingglass.circle"), 40,
                                     ui::withAlpha(ui::secondaryTextColor(), 0.4), page));
  addCentred(column, ui::label(ui::localized("No Search Run Yet"), ui::font(16, QFont::DemiBold), Qt::white, page));
  addCentred(column,
             ui::label(ui::localized("Click 'Scan Drive' above to quickly index large files across your computer."),
                       ui::font(12), ui::secondaryTextColor(), page));
  scanHome_ = new ui::TextButton(ui::localized("Scan Home Directory"), true, page);
  scanHome_->setObjectName("scanHomeButton");
  // The lambda owns the function from here on, and the check lets a caller pass none.
  connect(scanHome_, &QAbstractButton::clicked, this, [onScanHome = std::move(onScanHome)] {
    if (onScanHome) onScanHome();
  });
  addCentred(column, scanHome_);
  column->addStretch(1);
  return page;
}

QWidget* SearchContentArea::buildResults(SearchResultsList::ItemAction onTrash, std::function<void()> onShowAll) {
  auto* page = new QWidget(this);
  page->setObjectName("searchResults");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* strip = new ui::Panel(page);
  strip->setObjectName("searchSummary");
  strip->setCornerRadius(0);
  strip->setColors(ui::withAlpha(QColor(Qt::white), 0.02), Qt::transparent, 0);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 8, 16, 8);
  count_ = ui::label(QString(), ui::font(12, QFont::Medium), ui::secondaryTextColor(), strip);
  count_->setObjectName("searchCount");
  total_ = ui::label(QString(), ui::font(12, QFont::Bold), Qt::white, strip);
  total_->setObjectName("searchTotal");
  row->addWidget(count_);
  row->addStretch(1);
  row->addWidget(total_);
  column->addWidget(strip);

  list_ = new SearchResultsList(themeManager_, std::move(onTrash), std::move(onShowAll), page);
  // The stretch factor gives the list all the height the summary strip leaves.
  column->addWidget(list_, 1);
  return page;
}

// Sets the accents the widgets hold themselves. The rows look up their theme colour while
// painting, so for them a repaint of the viewport is enough.
void SearchContentArea::restyle() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  scanHome_->setTint(colors.accent);
  ui::setLabelColor(total_, colors.secondaryAccent);
  list_->viewport()->update();
}

// Touches only the state, the status text and the visible page; the list keeps the rows of the
// last showResults.
void SearchContentArea::showProgress(const QString& statusText) {
  state_ = search_rules::ContentState::progress;
  status_->setText(statusText);
  stack_->setCurrentWidget(progress_);
}

void SearchContentArea::showEmpty() {
  state_ = search_rules::ContentState::empty;
  stack_->setCurrentWidget(empty_);
}

// rows must come from the same number of passing records, because rows.shown is used as an offset
// into filtered.items and may not exceed its size. With 120 passing and 50 shown, the strip says
// 120, the list gets the first 50 pointers, and the "Show All" row again says 120. The total
// covers all 120.
void SearchContentArea::showResults(const search_rules::Filtered& filtered, search_rules::ListRows rows,
                                    bool keepScroll) {
  state_ = search_rules::ContentState::results;
  const int passing = static_cast<int>(filtered.items.size());
  count_->setText(search_rules::countText(passing));
  total_->setText(search_rules::totalText(filtered.totalSize));
  std::vector<const SearchResultItem*> shown(filtered.items.begin(), filtered.items.begin() + rows.shown);
  // Read before setRows, since the model reset can move the scroll bar.
  const int scrolled = list_->verticalScrollBar()->value();
  list_->rowModel()->setRows(std::move(shown), rows.showAll ? std::optional<int>(passing) : std::nullopt);
  if (keepScroll) list_->doItemsLayout();  // the new scroll range, before the old position is restored
  // Qt limits the value to the scroll bar's range, so if the list has become shorter, the old
  // position ends at the new bottom.
  list_->verticalScrollBar()->setValue(keepScroll ? scrolled : 0);
  stack_->setCurrentWidget(results_);
}
