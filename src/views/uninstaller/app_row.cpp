/*
 * Shows application records as rows of a Qt list and turns clicks and arrow keys into a selection.
 * AppList owns the model that holds the records and the delegate that measures and paints them.
 * The selection is kept in the shared UninstallerState, not in the view's own selection model:
 * input writes it there, its change signal repaints the viewport, and paint() asks it which row to
 * highlight. Measuring and painting use the same font helpers and the same geometry(), so the two
 * must be changed together.
 */
#include "views/uninstaller/app_row.h"

#include "theme/symbols.h"
#include "views/uninstaller/uninstaller_rules.h"
#include "views/uninstaller/uninstaller_state.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/list_rows.h"
#include "widgets/paint.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// An icon object can exist and still hold no image, so it is also asked which size it would give
// for 32 by 32. geometry() and paint() both decide by this result; if they differed, the symbol
// would be drawn in the icon's rectangle or the reverse.
bool hasDrawableIcon(const AppInfo& app) {
  const auto& icon = app.icon();
  if (!icon || icon->isNull()) return false;
  const QSize size = icon->actualSize(QSize(32, 32));
  return size.isValid() && !size.isEmpty();
}

// Model

void AppRowModel::setApps(std::vector<AppInfoPtr> apps) {
  // Rows are compared by id, not by pointer, so records made anew for the same applications count
  // as the same rows.
  std::vector<QUuid> before, after;
  for (const AppInfoPtr& app : apps_) before.push_back(app->id());
  for (const AppInfoPtr& app : apps) after.push_back(app->id());
  // Same ids in the same order: the records are swapped without a model signal, which keeps the
  // view's position. The view is not told to repaint, so the caller has to do it, as
  // InstalledAppsTab::refreshList() does.
  if (before == after) {
    apps_ = std::move(apps);
    return;
  }
  if (const auto runs = ui::removedRowRuns(before, after)) {
    // Each run is applied to the rows as the runs before it left them, so its first row must be
    // valid at that moment.
    for (const auto& [first, count] : *runs) {
      // Qt takes the last row inclusively while erase() takes an end past it: first 4 and count 3
      // announce rows 4 to 6 and erase up to 7.
      beginRemoveRows({}, first, first + count - 1);
      apps_.erase(apps_.begin() + first, apps_.begin() + first + count);
      endRemoveRows();
    }
    return;
  }
  beginResetModel();
  apps_ = std::move(apps);
  endResetModel();
}

// Matching by id also finds a selected record whose object in the list has since been replaced.
int AppRowModel::rowOf(const QUuid& id) const {
  for (size_t row = 0; row < apps_.size(); ++row)
    if (apps_[row]->id() == id) return int(row);
  return -1;
}

// A flat list: a valid parent is a row, and rows have no children.
int AppRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(apps_.size()); }

// The delegate reads the record itself through appAt(); the display text serves Qt's own uses,
// such as finding a row by typing.
QVariant AppRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return appAt(index.row())->displayName();
  return {};
}

// Row drawing

namespace {

constexpr qreal kPadding = 8;  // inside the highlight, left and right
constexpr qreal kVerticalPadding = 4;
constexpr qreal kIconSide = 32;
constexpr int kSymbolSize = 24;
constexpr qreal kSpacing = 10;
// Part of the row's height but not of its highlight, so neighbouring highlights do not touch.
constexpr qreal kRowGap = 2;

QFont nameFont() { return ui::font(13, QFont::DemiBold); }
QFont versionFont() { return ui::font(11); }
QFont totalFont() { return ui::font(12, QFont::Bold); }
QFont leftoverFont() { return ui::font(10); }

qreal nameBlockHeight() { return QFontMetricsF(nameFont()).height() + 2 + QFontMetricsF(versionFont()).height(); }

// The leftover line is counted even for records without one, because the list is set to uniform
// item sizes and needs one height for all rows.
qreal contentHeight() {
  const qreal sizes = QFontMetricsF(totalFont()).height() + 2 + QFontMetricsF(leftoverFont()).height();
  return std::max({kIconSide, nameBlockHeight(), sizes});
}

}  // namespace

AppRowView::AppRowView(ThemeManager* themeManager, UninstallerState* state, QObject* parent)
    : QStyledItemDelegate(parent), themeManager_(themeManager), state_(state) {}

// Rounded up so that fractional font heights are not cut: content 36.5 high gives 8 + 36.5 + 2 =
// 46.5, so 47.
int AppRowView::rowHeight() { return int(std::ceil(2 * kVerticalPadding + contentHeight() + kRowGap)); }

// Works from the outside in: the icon takes the left, the sizes take the right at their text
// width, and the name and version get what remains. For a row 400 wide at x 0, the content runs
// from 16 to 384 and the text starts at 16 + 32 + 10 = 58; with sizes 61 wide it ends at 323 - 10
// = 313, so the name is 255 wide.
AppRowView::Geometry AppRowView::geometry(const QRectF& rowRect, const AppInfo& app) {
  Geometry g;
  g.highlight = rowRect.adjusted(kInset, 0, -kInset, -kRowGap);
  const QRectF content = g.highlight.adjusted(kPadding, kVerticalPadding, -kPadding, -kVerticalPadding);
  const qreal midY = content.center().y();
  g.icon = QRectF(content.left(), midY - kIconSide / 2, kIconSide, kIconSide);
  if (!hasDrawableIcon(app))  // the symbol takes its own width only
    g.icon = QRectF(content.left(), midY - kSymbolSize / 2.0, kSymbolSize, kSymbolSize);

  const QString total = app.formattedTotalSize();
  const QString leftover = uninstaller::leftoverLine(app);
  const qreal totalWidth = QFontMetricsF(totalFont()).horizontalAdvance(total) + 1;
  const qreal leftoverWidth = leftover.isEmpty() ? 0 : QFontMetricsF(leftoverFont()).horizontalAdvance(leftover) + 1;
  const qreal sizeWidth = std::max(totalWidth, leftoverWidth);
  const qreal totalHeight = QFontMetricsF(totalFont()).height();
  const qreal leftoverHeight = QFontMetricsF(leftoverFont()).height();
  // Without a leftover line the total is centred alone; with heights 15 and 12 the pair is 29 high
  // and starts 14.5 above the middle.
  const qreal sizesHeight = leftover.isEmpty() ? totalHeight : totalHeight + 2 + leftoverHeight;
  const qreal sizesTop = midY - sizesHeight / 2;
  g.total = QRectF(content.right() - sizeWidth, sizesTop, sizeWidth, totalHeight);
  // Otherwise the rectangle stays null, which is what paint() tests before drawing the line.
  if (!leftover.isEmpty()) g.leftover = QRectF(content.right() - sizeWidth, sizesTop + totalHeight + 2, sizeWidth, leftoverHeight);

  const qreal textLeft = g.icon.right() + kSpacing;
  const qreal textRight = g.total.left() - kSpacing;
  const qreal nameHeight = QFontMetricsF(nameFont()).height();
  const qreal top = midY - nameBlockHeight() / 2;
  // On a narrow row the sizes can leave no room; the width then stops at 0 instead of turning
  // negative.
  g.name = QRectF(textLeft, top, std::max<qreal>(0, textRight - textLeft), nameHeight);
  g.version = QRectF(textLeft, top + nameHeight + 2, std::max<qreal>(0, textRight - textLeft),
                     QFontMetricsF(versionFont()).height());
  return g;
}

void AppRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only an AppRowModel set directly on the view is drawn; behind a proxy model the cast fails and
  // the row stays blank. The row check matters because appAt() throws when out of range.
  const auto* model = qobject_cast<const AppRowModel*>(index.model());
  if (!model || index.row() >= model->rowCount()) return;
  const AppInfo& app = *model->appAt(index.row());
  const Geometry g = geometry(option.rect, app);
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Painted first so that it lies under the icon and texts. state_ becomes null by itself if the
  // state is destroyed.
  if (state_ && state_->isSelected(app)) painter->fillPath(ui::roundedRect(g.highlight, 6), ui::withAlpha(colors.accent, 0.35));

  if (hasDrawableIcon(app)) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    app.icon()->paint(painter, g.icon.toAlignedRect());
  } else {
    paintSymbol(*painter, g.icon, QStringLiteral("app.fill"), colors.accent);
  }

  painter->setFont(nameFont());
  painter->setPen(Qt::white);
  const QString name = QFontMetricsF(nameFont()).elidedText(app.displayName(), Qt::ElideRight, g.name.width());
  painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
  painter->setFont(versionFont());
  painter->setPen(secondary);
  painter->drawText(g.version, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetricsF(versionFont()).elidedText(uninstaller::versionText(app), Qt::ElideRight, g.version.width()));

  painter->setFont(totalFont());
  painter->setPen(colors.secondaryAccent);
  painter->drawText(g.total, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, app.formattedTotalSize());
  if (!g.leftover.isNull()) {
    painter->setFont(leftoverFont());
    painter->setPen(colors.accent);
    painter->drawText(g.leftover, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, uninstaller::leftoverLine(app));
  }
  ui::paintRowFocusRing(*painter, option, g.highlight, 6);
  painter->restore();
}

// The same for every index, as the uniform item sizes set in AppList require.
QSize AppRowView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight()}; }

// List

AppList::AppList(ThemeManager* themeManager, UninstallerState* state, QWidget* parent)
    : QListView(parent), model_(new AppRowModel(this)), state_(state) {
  setObjectName("appList");
  setModel(model_);
  // The view takes ownership of neither model nor delegate, so both are given this list as parent.
  setItemDelegate(new AppRowView(themeManager, state, this));
  setUniformItemSizes(true);
  ui::setUpRowList(this);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (state_ && index.isValid() && index.row() < model_->rowCount()) state_->setSelectedApp(model_->appAt(index.row()));
  });
  // Qt cannot know that the highlight depends on the state, so a change from anywhere has to
  // repaint the viewport.
  if (state) connect(state, &UninstallerState::selectedAppChanged, viewport(), qOverload<>(&QWidget::update));
}

void AppList::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
  if (!step || !state_ || model_->rowCount() == 0) {
    QListView::keyPressEvent(event);
    return;
  }
  const int current = state_->selectedApp() ? model_->rowOf(state_->selectedApp()->id()) : -1;
  // With five rows and no selection, Down picks row 0 and Up row 4; from row 4, Down stays there.
  // A selected record that the search has filtered out has row -1 and counts as no selection.
  const int next = current < 0 ? (step > 0 ? 0 : model_->rowCount() - 1)
                                : std::clamp(current + step, 0, model_->rowCount() - 1);
  state_->setSelectedApp(model_->appAt(next));
  setCurrentIndex(model_->index(next));  // the focus ring follows the keys
  scrollTo(model_->index(next));
}
