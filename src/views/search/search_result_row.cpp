/*
 * Supplies the rows of the results list and draws them. setRows gives the model pointers to the
 * records and, optionally, the number for a closing "Show All" row; the texts of a row are
 * formatted on first request and kept. The delegate passes those texts to geometry, which works
 * out where each part of a row goes. Painting and tooltips both use these rectangles, so a change
 * in geometry moves the drawing and the tooltip areas together.
 */
#include "views/search/search_result_row.h"

#include "theme/symbols.h"
#include "views/search/search_filter.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/paint.h"
#include "widgets/texts.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// Model

void SearchResultsModel::setRows(std::vector<const SearchResultItem*> items, std::optional<int> showAllCount) {
  // The reset makes attached views drop their indexes into the old rows. texts_ is emptied and
  // resized with items_, so a row never shows the texts of the record that held its place before.
  beginResetModel();
  items_ = std::move(items);
  showAllCount_ = showAllCount;
  texts_.assign(items_.size(), std::nullopt);
  endResetModel();
}

// Fills the cache from a const method, which is why texts_ is mutable. Valid for result rows only:
// at throws for the "Show All" row, which has no entry. The reference holds until the next
// setRows.
const SearchResultsModel::Texts& SearchResultsModel::textsAt(int row) const {
  std::optional<Texts>& texts = texts_.at(size_t(row));
  if (!texts) {
    const SearchResultItem& item = *items_[size_t(row)];
    texts = Texts{item.formattedSize(), item.formattedDate(), item.displayFolder()};
  }
  return *texts;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
  // A list has no children, so a valid parent gets 0. With 50 results and a "Show All" row the
  // count is 51.
  return parent.isValid() ? 0 : resultCount() + (showAllCount_ ? 1 : 0);
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  if (isShowAllRow(index.row())) return search_rules::showAllText(*showAllCount_);
  // itemAt cannot be null here: the row is below rowCount and is not the "Show All" row.
  return itemAt(index.row())->displayName();
}

// Row

namespace {

constexpr qreal kRowPadding = 4;  // above and below the row's content
constexpr qreal kSpacing = 12;
constexpr qreal kSymbolFrame = 24;
constexpr int kSymbolSize = 16;
constexpr int kButtonSize = 13;
constexpr qreal kShowAllPadding = 8;

QFont nameFont() { return ui::font(13, QFont::DemiBold); }
QFont folderFont() { return ui::monospacedFont(10); }
QFont sizeFont() { return ui::font(13, QFont::Bold); }
QFont dateFont() { return ui::font(10); }
QFont showAllFont() { return ui::font(11, QFont::Medium); }

qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// The tallest part decides: the name block, the size block, the symbol or the buttons. The 2 is
// the gap between two lines and has to match the one in geometry, or the blocks no longer fit the
// row.
qreal contentHeight() {
  const qreal names = lineHeight(nameFont()) + 2 + lineHeight(folderFont());
  const qreal sizes = lineHeight(sizeFont()) + 2 + lineHeight(dateFont());
  return std::max<qreal>({names, sizes, kSymbolSize, kButtonSize});
}

qreal textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

// One line cut at its end to fit (line breaks shown as spaces).
QString endElided(QString text, const QFont& font, qreal width) {
  // Line breaks go first, so that the width measured is that of the single line drawn.
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QFontMetricsF metrics(font);
  if (metrics.horizontalAdvance(text) <= width) return text;
  // The width is kept from going negative.
  return metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(width, 0), Qt::TextSingleLine);
}

}  // namespace

SearchResultRow::SearchResultRow(ThemeManager* themeManager, QObject* parent)
    : QStyledItemDelegate(parent), themeManager_(themeManager) {}

// The content plus 8 above and 8 below, the same amounts geometry takes off again to find the
// content.
int SearchResultRow::rowHeight() {
  return int(std::ceil(kListPadding + kRowPadding + contentHeight() + kRowPadding + kListPadding));
}

// The button is one line plus 8 tall, and 12 more lie above and below it: 32 over the line height
// in all.
int SearchResultRow::showAllRowHeight() {
  return int(std::ceil(kListPadding + kShowAllPadding + lineHeight(showAllFont()) + 8 + kShowAllPadding + kListPadding));
}

// Places the parts from both ends and leaves the name what remains between. In a row from 0 to 600
// with texts 60 wide, the content runs from 16 to 584, trash starts at 571, reveal at 546 and the
// size block at 474. The name starts at 16 + 24 + 12 = 52 and is 474 - 12 - 52 = 410 wide.
SearchResultRow::Geometry SearchResultRow::geometry(const QRectF& rowRect, const QString& sizeText,
                                                    const QString& dateText) {
  Geometry g;
  const QRectF content = rowRect.adjusted(kHorizontalInset, kListPadding + kRowPadding, -kHorizontalInset,
                                          -(kListPadding + kRowPadding));
  const qreal middle = content.center().y();
  // Trailing edge first: trash, reveal, then the size block.
  g.trash = QRectF(content.right() - kButtonSize, middle - kButtonSize / 2.0, kButtonSize, kButtonSize);
  g.reveal = QRectF(g.trash.left() - kSpacing - kButtonSize, g.trash.top(), kButtonSize, kButtonSize);
  // Size and date share the wider of their two widths, so both end at the same right edge.
  const qreal sizeWidth = std::max(textWidth(sizeFont(), sizeText), textWidth(dateFont(), dateText));
  const qreal sizeBlockHeight = lineHeight(sizeFont()) + 2 + lineHeight(dateFont());
  const qreal sizeTop = middle - sizeBlockHeight / 2;
  const qreal sizeLeft = g.reveal.left() - kSpacing - sizeWidth;
  g.size = QRectF(sizeLeft, sizeTop, sizeWidth, lineHeight(sizeFont()));
  g.date = QRectF(sizeLeft, sizeTop + lineHeight(sizeFont()) + 2, sizeWidth, lineHeight(dateFont()));
  // Leading edge: the symbol frame, then the name block up to the size block.
  g.symbol = QRectF(content.left(), middle - kSymbolSize / 2.0, kSymbolFrame, kSymbolSize);
  const qreal nameLeft = g.symbol.right() + kSpacing;
  // In a very narrow row the name shrinks to nothing instead of getting a negative width.
  const qreal nameWidth = std::max<qreal>(0, sizeLeft - kSpacing - nameLeft);
  const qreal nameBlockHeight = lineHeight(nameFont()) + 2 + lineHeight(folderFont());
  const qreal nameTop = middle - nameBlockHeight / 2;
  g.name = QRectF(nameLeft, nameTop, nameWidth, lineHeight(nameFont()));
  g.folder = QRectF(nameLeft, nameTop + lineHeight(nameFont()) + 2, nameWidth, lineHeight(folderFont()));
  return g;
}

// Centres the button in the row, with 10 beside the text on either side and 4 above and below.
QRectF SearchResultRow::showAllButton(const QRectF& rowRect, const QString& text) {
  const qreal width = textWidth(showAllFont(), text) + 20;
  const qreal height = lineHeight(showAllFont()) + 8;
  return {rowRect.center().x() - width / 2, rowRect.center().y() - height / 2, width, height};
}

void SearchResultRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const SearchResultsModel*>(index.model());
  // Behind a proxy model the cast fails and nothing is drawn.
  if (!model) return;
  const QRectF row(option.rect);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (model->isShowAllRow(index.row())) {
    const QString text = search_rules::showAllText(*model->showAllCount());
    const QRectF button = showAllButton(row, text);
    const QPainterPath shape = ui::roundedRect(button.adjusted(0.25, 0.25, -0.25, -0.25), 5);
    painter->fillPath(shape, ui::withAlpha(QColor(Qt::white), 0.11));
    painter->strokePath(shape, QPen(ui::withAlpha(QColor(Qt::white), 0.12), 0.5));
    painter->setFont(showAllFont());
    painter->setPen(Qt::white);
    painter->drawText(button, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
    return;
  }
  const SearchResultItem& item = *model->itemAt(index.row());
  const SearchResultsModel::Texts& texts = model->textsAt(index.row());
  const Geometry g = geometry(row, texts.size, texts.date);
  const QColor secondary = ui::secondaryTextColor();

  // The symbol's frame is 24 wide but 16 high, so a 16 by 16 square is centred in it across.
  paintSymbol(*painter,
              QRectF(g.symbol.center().x() - kSymbolSize / 2.0, g.symbol.top(), kSymbolSize, kSymbolSize),
              file_category::iconName(item.category()), file_category::color(item.category()));

  painter->setFont(nameFont());
  painter->setPen(Qt::white);
  painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    endElided(item.displayName(), nameFont(), g.name.width()));
  painter->setFont(folderFont());
  painter->setPen(secondary);
  painter->drawText(g.folder, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    ui::elidedLine(texts.folder, folderFont(), g.folder.width()));

  painter->setFont(sizeFont());
  painter->setPen(ui::currentColors(themeManager_).secondaryAccent);
  // The wider text fills its rectangle exactly, so a pixel is added at both sides to leave room
  // for rounding. The date gets the same, which keeps the two right edges level.
  painter->drawText(g.size.adjusted(-1, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, texts.size);
  painter->setFont(dateFont());
  painter->setPen(secondary);
  painter->drawText(g.date.adjusted(-1, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, texts.date);

  paintSymbol(*painter, g.reveal, QStringLiteral("arrow.up.right.square"), secondary);
  paintSymbol(*painter, g.trash, QStringLiteral("trash"), ui::withAlpha(ui::system_color::red(), 0.8));
  painter->restore();
}

QSize SearchResultRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const SearchResultsModel*>(index.model());
  const bool showAll = model && model->isShowAllRow(index.row());
  // The height depends only on the kind of row, never on its texts.
  return {200, showAll ? showAllRowHeight() : rowHeight()};
}

bool SearchResultRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  const auto* model = qobject_cast<const SearchResultsModel*>(index.model());
  if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  if (!model->isShowAllRow(index.row())) {
    const SearchResultsModel::Texts& texts = model->textsAt(index.row());
    const Geometry g = geometry(QRectF(option.rect), texts.size, texts.date);
    const std::pair<QRectF, const char*> tips[] = {{g.reveal, "Show in File Manager"}, {g.trash, "Move to Trash"}};
    for (const auto& [rect, tip] : tips) {
      // The 3 added around each button equals the margin the list uses for clicks, so the tip
      // appears wherever a press would count.
      if (rect.adjusted(-3, -3, 3, 3).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), ui::localized(tip), view->viewport(), rect.toAlignedRect());
        return true;
      }
    }
  }
  // Away from the buttons, an open tip is closed and the event counts as handled, so the base
  // class shows no tip of its own.
  QToolTip::hideText();
  return true;
}
