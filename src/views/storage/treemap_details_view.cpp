/*
 * Builds the column that describes the current folder: a header, a card for the selected item, a
 * category breakdown and the list of contents. The contents block is made once and only refilled,
 * while the other three are thrown away and built anew. A new folder first updates the list and
 * the categories and then rebuilds the blocks, which read them; a theme change rebuilds the same
 * blocks, and a selection change replaces the card alone. Clicks go out through the shared
 * selection and the two callbacks, and the selection's change signal brings them back as a new
 * card.
 */
#include "views/storage/treemap_details_view.h"

#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "platform/workspace.h"
#include "theme/theme_manager.h"
#include "views/storage/item_row.h"
#include "widgets/paint.h"
#include "widgets/retire.h"
#include "widgets/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

using ui::withAlpha;
using ui::localized;

// Adds up the direct children's sizes by category and keeps the categories above 2% of the
// folder's size, in the order of allCases(), not by size. In a folder of size 1000 a category with
// 21 is kept and one with exactly 20 is left out.
std::vector<FileCategory> breakdownCategories(const FileItem& folder) {
  std::vector<FileCategory> out;
  const auto& children = folder.children();
  // Besides the folders with nothing to show, this keeps a zero size out of the division below.
  if (!children || children->empty() || folder.size() <= 0) return out;
  // The sums are wider than 64 bits so that adding many huge sizes cannot overflow. Both arrays
  // are indexed by the category's numeric value, so they must grow if a category with a value of 9
  // or more is added.
  std::array<__int128, 9> sums{};
  std::array<bool, 9> present{};
  for (const FileItemPtr& child : *children) {
    const size_t c = static_cast<size_t>(child->category());
    present[c] = true;
    sums[c] += child->size();
  }
  for (FileCategory category : file_category::allCases()) {
    const size_t c = static_cast<size_t>(category);
    if (present[c] && static_cast<double>(sums[c]) / static_cast<double>(folder.size()) > 0.02)
      out.push_back(category);
  }
  return out;
}

namespace {

// Equal-width segments, 6 points high and 4 apart, in the categories' colours.
class BreakdownBar : public QWidget {
 public:
  BreakdownBar(std::vector<FileCategory> categories, QWidget* parent)
      : QWidget(parent), categories_(std::move(categories)) {
    setObjectName("breakdownBar");
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  const std::vector<FileCategory>& categories() const { return categories_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Without categories the width below would divide by zero.
    if (categories_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal n = qreal(categories_.size());
    // The gaps are taken off first and the rest is split evenly. Three categories in 300 points
    // give (300 - 8) / 3 = 97.33 each, starting at 0, 101.33 and 202.67, so the last one ends at
    // 300.
    const qreal width = (this->width() - 4 * (n - 1)) / n;
    for (size_t i = 0; i < categories_.size(); ++i) {
      // When the gaps alone exceed the widget the width comes out negative, as with nine
      // categories in 30 points: (30 - 32) / 9. It is then drawn as zero.
      const QRectF segment(qreal(i) * (width + 4), 0, std::max<qreal>(width, 0), 6);
      painter.fillPath(ui::roundedRect(segment, 3), file_category::color(categories_[i]));
    }
  }

 private:
  std::vector<FileCategory> categories_;
};

// The builders below cast the returned panel's layout() to QVBoxLayout without a check, so the
// layout made here must stay of that type.
ui::Panel* panel(const QColor& fill, const QColor& outline, qreal radius, int padding, int spacing, QWidget* parent) {
  auto* card = new ui::Panel(parent);
  card->setColors(fill, outline, 1);
  card->setCornerRadius(radius);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(spacing);
  return card;
}

ui::SymbolTextLabel* textLine(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                          QWidget* parent) {
  // One colour serves symbol and text; callers that want the symbol in another colour or size call
  // setSymbol afterwards.
  return new ui::SymbolTextLabel(symbol, text, font, color, parent);
}

// A plain button showing only its label (no fill, no outline).
ui::PillButton* plainButton(const QString& text, const QString& symbol, int symbolSize, const QFont& font,
                            const QColor& color, int spacing, QWidget* parent) {
  auto* button = new ui::PillButton(text, parent);
  if (!symbol.isEmpty()) button->setSymbol(symbol, symbolSize);
  button->setTextFont(font);
  button->setColors(color, Qt::transparent, Qt::transparent);
  button->setPadding(0, 0);
  button->setSpacing(spacing);
  return button;
}

}  // namespace

TreemapDetailsView::TreemapDetailsView(ThemeManager* themeManager, FileItemPtr currentFolder,
                                       ItemSelection* selectedItem, ItemAction onDrillDown, ItemAction onTrash,
                                       QWidget* parent)
    : QWidget(parent),
      themeManager_(themeManager),
      currentFolder_(std::move(currentFolder)),
      selection_(selectedItem),
      onDrillDown_(std::move(onDrillDown)),
      onTrash_(std::move(onTrash)) {
  setObjectName("treemapDetails");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(14);

  // This block stays for the life of the view, and the rebuilt blocks are placed relative to it.
  contents_ = new QWidget(this);
  contents_->setObjectName("contentsBlock");
  auto* contentsColumn = new QVBoxLayout(contents_);
  contentsColumn->setContentsMargins(0, 0, 0, 0);
  contentsColumn->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  // Left empty here, since setCurrentFolder writes the count into it.
  contentsTitle_ = ui::label(QString(), ui::font(12, QFont::DemiBold), Qt::white, contents_);
  contentsTitle_->setObjectName("contentsTitle");
  titleRow->addWidget(contentsTitle_);
  titleRow->addStretch(1);
  sortedBy_ = ui::label(localized("Sorted by size"), ui::font(10), ui::secondaryTextColor(), contents_);
  titleRow->addWidget(sortedBy_);
  contentsColumn->addLayout(titleRow);
  list_ = new ItemRowList(
      themeManager_, selectedItem,
      [this](const FileItemPtr& item) {
        if (selection_) selection_->setSelected(item);
      },
      [this](const FileItemPtr& item) {
        // Any folder is passed on, even one without children; whether it can be opened is left to
        // the callback.
        if (item->isDirectory() && onDrillDown_) onDrillDown_(item);
      },
      [this](const FileItemPtr& item) {
        if (onTrash_) onTrash_(item);
      },
      contents_);
  contentsColumn->addWidget(list_, 1);
  column_->addWidget(contents_, 1);

  // Needs the title and the list made above. The parameter is taken by value, so passing the
  // member that it then overwrites is fine.
  setCurrentFolder(currentFolder_);
  if (selection_) connect(selection_, &ItemSelection::changed, this, &TreemapDetailsView::selectionChanged);
  // The blocks fix their colours when they are built, so a new theme means building them again;
  // the list only needs a repaint.
  ui::onThemeChange(themeManager_, this, [this] {
    rebuildBlocks();
    list_->viewport()->update();
  });
}

TreemapDetailsView::~TreemapDetailsView() = default;

// Shows another folder, or clears the view when it is null: an empty list, a count of 0 and no
// header, breakdown or card.
void TreemapDetailsView::setCurrentFolder(FileItemPtr folder, SharedItems children) {
  currentFolder_ = std::move(folder);
  // A caller that already has the shared list hands it in and saves this copy of the children.
  if (!children) children = shareChildren(currentFolder_.get());
  const qlonglong count = currentFolder_ && currentFolder_->children() ? qlonglong(currentFolder_->children()->size()) : 0;
  list_->rowModel()->setSharedItems(std::move(children), currentFolder_ ? currentFolder_->size() : 0);
  // Set before rebuildBlocks, because the breakdown bar is made from this member.
  breakdownCategories_ = currentFolder_ ? breakdownCategories(*currentFolder_) : std::vector<FileCategory>{};
  // The placeholder is replaced after translation, so translated texts must keep "%lld". Twelve
  // children give "Contents (12)".
  contentsTitle_->setText(localized("Contents (%lld)").replace(QLatin1String("%lld"), QString::number(count)));
  rebuildBlocks();
}

void TreemapDetailsView::selectionChanged() { rebuildSelectionCard(); }

void TreemapDetailsView::retire(QWidget*& block) {
  // The old block may hold the button whose click led here: it goes once the event is done.
  if (!block) return;
  // Taken out of the layout at once, although the widget itself may live a little longer, so that
  // the indices worked out for new blocks do not count it.
  column_->removeWidget(block);
  ui::retireWidget(block, this);
  // The pointer is taken by reference so that the member is cleared here and a second call does
  // nothing.
  block = nullptr;
}

// Leaves the column as header, selection card, breakdown, contents. An old selection card is still
// in place while the first two blocks are rebuilt; the positions come out right because each is
// looked up again.
void TreemapDetailsView::rebuildBlocks() {
  retire(header_);
  retire(breakdown_);
  if (currentFolder_) {
    header_ = buildHeader();
    column_->insertWidget(0, header_, 0, Qt::AlignLeft);
    if (currentFolder_->children() && !currentFolder_->children()->empty()) {
      breakdown_ = buildBreakdown();
      // Looked up after the header went in, which moved the contents down. With header at 0 and
      // contents at 1, the breakdown takes 1 and the contents move to 2.
      column_->insertWidget(column_->indexOf(contents_), breakdown_);
    }
  }
  rebuildSelectionCard();
}

void TreemapDetailsView::rebuildSelectionCard() {
  retire(selectionCard_);
  const FileItemPtr selected = selection_ ? selection_->selected() : nullptr;
  // The folder on show already has the header, so selecting it adds no card. Past this check there
  // is a current folder and therefore a header, which the insertion below relies on.
  if (!currentFolder_ || !selected || selected->id() == currentFolder_->id()) return;
  selectionCard_ = buildSelectionCard(selected);
  column_->insertWidget(column_->indexOf(header_) + 1, selectionCard_);
}

QWidget* TreemapDetailsView::buildHeader() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  ui::Panel* card = panel(colors.cardBackground, colors.border, 10, 12, 4, this);
  card->setObjectName("headerCard");
  auto* column = static_cast<QVBoxLayout*>(card->layout());
  // A folder with an empty name would leave the title blank, so it gets a fixed word.
  const QString name = currentFolder_->name().empty() ? localized("Root") : currentFolder_->displayName();
  auto* title = textLine(QStringLiteral("folder.badge.gearshape.fill"), name, ui::font(16, QFont::Bold), Qt::white, card);
  title->setObjectName("folderName");
  // Gives the symbol the accent colour, as textLine made it white like the name.
  title->setSymbol(QStringLiteral("folder.badge.gearshape.fill"), 16, colors.accent);
  title->setSpacing(8);
  column->addWidget(title);
  auto* path = textLine(QString(), platform::displayPath(currentFolder_->url()), ui::monospacedFont(11), secondary, card);
  path->setObjectName("folderPath");
  column->addWidget(path);
  auto* figures = new QHBoxLayout;
  figures->setSpacing(12);
  figures->setContentsMargins(0, 2, 0, 0);
  auto* size = textLine(QStringLiteral("internaldrive"), currentFolder_->formattedSize(), ui::font(12, QFont::DemiBold),
                        colors.secondaryAccent, card);
  size->setObjectName("folderSize");
  figures->addWidget(size);
  auto* count = textLine(QStringLiteral("doc.on.doc"),
                         ui::countedNoun(currentFolder_->fileCount(), localized("item"), localized("items")),
                         ui::font(12), secondary, card);
  count->setObjectName("folderCount");
  figures->addWidget(count);
  figures->addStretch(1);
  column->addLayout(figures);
  return card;
}

QWidget* TreemapDetailsView::buildSelectionCard(const FileItemPtr& item) {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  // The status decides the badge's text and symbol, and its colour is used again for the rationale
  // box's outline and caption symbol.
  const ReclaimableStatus status = item->reclaimableStatus();
  const QColor badge = reclaimable_status::badgeColor(status);
  ui::Panel* card = panel(withAlpha(colors.accent, 0.15), withAlpha(colors.accent, 0.5), 10, 10, 8, this);
  card->setObjectName("selectionCard");
  auto* column = static_cast<QVBoxLayout*>(card->layout());

  // Identity
  auto* identity = new QHBoxLayout;
  identity->setSpacing(8);
  // Folders share one symbol but still take the colour of their category.
  const QString icon = item->isDirectory() ? QStringLiteral("folder.fill") : file_category::iconName(item->category());
  auto* iconLabel = textLine(icon, QString(), ui::font(14), file_category::color(item->category()), card);
  iconLabel->setObjectName("selectionIcon");
  iconLabel->setSymbol(icon, 14, file_category::color(item->category()));
  identity->addWidget(iconLabel);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* name = textLine(QString(), item->displayName(), ui::font(13, QFont::Bold), Qt::white, card);
  name->setObjectName("selectionName");
  names->addWidget(name);
  auto* path = textLine(QString(), platform::displayPath(item->url()), ui::monospacedFont(10), secondary, card);
  path->setObjectName("selectionPath");
  names->addWidget(path);
  // The names get all spare width, which keeps the clear button at the right edge; names too long
  // for it are cut in the middle.
  identity->addLayout(names, 1);
  auto* clear = plainButton(QString(), QStringLiteral("xmark.circle.fill"), 13, ui::font(13), secondary, 0, card);
  clear->setObjectName("clearSelectionButton");
  clear->setToolTip(localized("Clear selection"));
  // Clearing the selection leads back to rebuildSelectionCard, which retires the card holding this
  // very button. That is why retire must not delete the block on the spot.
  connect(clear, &QAbstractButton::clicked, this, [this] {
    if (selection_) selection_->setSelected(nullptr);
  });
  identity->addWidget(clear);
  column->addLayout(identity);

  // Size
  auto* sizes = new QHBoxLayout;
  sizes->setSpacing(10);
  auto* size = textLine(QStringLiteral("internaldrive"), item->formattedSize(), ui::font(11, QFont::DemiBold),
                        colors.accent, card);
  size->setObjectName("selectionSize");
  sizes->addWidget(size);
  if (item->isDirectory()) {
    auto* count = textLine(QStringLiteral("doc.on.doc"),
                           ui::countedNoun(item->fileCount(), localized("item"), localized("items")), ui::font(11),
                           secondary, card);
    count->setObjectName("selectionCount");
    sizes->addWidget(count);
  }
  sizes->addStretch(1);
  if (item->isDirectory()) {
    auto* open = new ui::PillButton(localized("Open Rings"), card);
    open->setObjectName("openRingsButton");
    open->setTextFont(ui::font(11, QFont::Bold));
    open->setTrailingSymbol(QStringLiteral("arrow.right.circle.fill"), 11, Qt::white);
    open->setSpacing(4);
    open->setPadding(10, 4);
    open->setColors(Qt::white, colors.accent, Qt::transparent);
    // Half the height makes the ends fully round: a height of 24 gives a radius of 12. It comes
    // after font, symbol and padding because the size hint depends on them.
    open->setCornerRadius(open->sizeHint().height() / 2.0);
    open->setToolTip(localized("Drill down into this folder and display its color rings"));
    // The item is captured by value, so the button opens the item its card shows whatever is
    // selected later.
    connect(open, &QAbstractButton::clicked, this, [this, item] {
      if (onDrillDown_) onDrillDown_(item);
    });
    sizes->addWidget(open);
  }
  column->addLayout(sizes);

  // Status
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  // A button used purely for its looks: with mouse events let through and the arrow cursor set
  // below, it behaves as a label.
  auto* statusBadge = new ui::PillButton(reclaimable_status::rawValue(status), card);
  statusBadge->setObjectName("statusBadge");
  statusBadge->setSymbol(reclaimable_status::iconName(status), 10);
  statusBadge->setTextFont(ui::font(10, QFont::Bold));
  statusBadge->setColors(badge, withAlpha(badge, 0.15), Qt::transparent);
  statusBadge->setPadding(7, 3);
  statusBadge->setSpacing(4);
  statusBadge->setCornerRadius(6);
  statusBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
  statusBadge->setCursor(Qt::ArrowCursor);
  statusRow->addWidget(statusBadge);
  statusRow->addStretch(1);
  auto* reveal = plainButton(localized("Reveal"), QStringLiteral("arrow.up.forward.square"), 10,
                             ui::font(10, QFont::DemiBold), secondary, 3, card);
  reveal->setObjectName("revealButton");
  reveal->setToolTip(localized("Show in File Manager"));
  // Captures the item alone and asks for its location at the click; the view is only the
  // connection's context, which ends with it.
  connect(reveal, &QAbstractButton::clicked, this, [item] { platform::workspace().revealInFileManager(item->url()); });
  statusRow->addWidget(reveal);
  column->addLayout(statusRow);

  // Rationale
  ui::Panel* box = panel(withAlpha(Qt::black, 0.3), withAlpha(badge, 0.25), 6, 8, 3, card);
  box->setObjectName("rationaleBox");
  auto* boxColumn = static_cast<QVBoxLayout*>(box->layout());
  QFont captionFont = ui::font(8, QFont::Black);
  captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  auto* caption = textLine(QStringLiteral("questionmark.circle.fill"), localized("REMOVAL RATIONALE"), captionFont, secondary, box);
  // The caption's symbol takes the status colour while its text stays in the secondary one.
  caption->setSymbol(QStringLiteral("questionmark.circle.fill"), 9, badge);
  boxColumn->addWidget(caption);
  // The only text in the card that wraps: its height follows from the width the card gets, with 2
  // extra points between lines.
  auto* rationale = new ui::WrappedTextLabel(item->removalRationale(), ui::font(10), withAlpha(Qt::white, 0.9), 2, box);
  rationale->setObjectName("rationaleText");
  boxColumn->addWidget(rationale);
  column->addWidget(box);
  return card;
}

// Called only for a folder with children. If none of the categories passes the 2% limit, the
// caption still shows and the bar keeps its height but paints nothing.
QWidget* TreemapDetailsView::buildBreakdown() {
  auto* block = new QWidget(this);
  block->setObjectName("breakdown");
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(ui::label(localized("Breakdown by Category"), ui::font(11, QFont::Medium), ui::secondaryTextColor(), block));
  // The bar gets its own copy of the categories, so a retired bar that is still alive is not
  // affected when the member changes.
  column->addWidget(new BreakdownBar(breakdownCategories_, block));
  return block;
}
