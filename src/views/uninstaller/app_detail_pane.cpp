/*
 * Shows one application with its size, its files and the actions on it. build() fills the pane's
 * column from the application object; it runs at construction and again after each theme change,
 * once the column has been emptied. Widgets are therefore disposable, and the selection lives in
 * the application's associated items, which toggleLeftover() changes before it updates the check
 * box. Boxes and items are matched by index. The pane removes no files itself: the uninstall
 * button only invokes the callback passed to the constructor.
 */
#include "views/uninstaller/app_detail_pane.h"

#include "widgets/slim_scroll_bar.h"

#include "platform/path.h"
#include "platform/workspace.h"
#include "views/uninstaller/app_row.h"
#include "views/uninstaller/uninstaller_rules.h"
#include "widgets/buttons.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

// AppDetailPane

namespace {

constexpr int kRowSymbolSize = 13;

// The rounded frame every file row sits in.
ui::Panel* rowFrame(QWidget* parent, QHBoxLayout** row) {
  // The frame is returned and its layout comes back through row, so the caller can fill the one
  // and place the other.
  auto* frame = new ui::Panel(parent);
  frame->setColors(ui::withAlpha(QColor(Qt::white), 0.03), Qt::transparent, 0);
  frame->setCornerRadius(8);
  *row = new QHBoxLayout(frame);
  (*row)->setContentsMargins(10, 10, 10, 10);
  (*row)->setSpacing(10);
  return frame;
}

QWidget* rowSymbol(const QString& name, const QColor& color, QWidget* parent) {
  QLabel* symbol = ui::symbolLabel(name, kRowSymbolSize, color, parent);
  // A fixed width with centred symbols lets the titles of all rows start at the same distance from
  // their symbol column, however wide each glyph is.
  symbol->setFixedWidth(20);
  symbol->setAlignment(Qt::AlignCenter);
  return symbol;
}

// The returned column has no parent until the caller adds it to a row, whereas its labels belong
// to the given parent from the start.
QVBoxLayout* rowTexts(const QString& title, const QString& path, QWidget* parent) {
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  column->addWidget(ui::label(title, ui::font(12, QFont::Medium), Qt::white, parent));
  // Paths can be long, and the list has no horizontal scroll bar, so the line is shortened to fit.
  auto* line = new ui::ElidedTextLabel(path, ui::monospacedFont(10), ui::secondaryTextColor(), parent);
  line->setObjectName("rowPath");
  column->addWidget(line);
  return column;
}

}  // namespace

AppDetailPane::AppDetailPane(AppInfoPtr app, ThemeManager* themeManager, std::function<void()> onUninstall,
                             QWidget* parent)
    : QWidget(parent), app_(std::move(app)), themeManager_(themeManager), onUninstall_(std::move(onUninstall)) {
  setObjectName("appDetailPane");
  // Created once and kept across rebuilds, which is why its margins and spacing are set here and
  // not in build().
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  build();
  // Colours are fixed into the widgets as they are created, so a theme change rebuilds them all.
  // The column must be emptied first, or the new widgets would be added below the old ones. The
  // file list starts at the top again, because its scroll area is new.
  ui::onThemeChange(themeManager_, this, [this] {
    ui::clearLayout(layout());
    build();
  });
}

// Flips the item first and then shows the item's new state in the box, so the model decides what
// is displayed. A position past the end is ignored: with three leftovers, 3 does nothing.
void AppDetailPane::toggleLeftover(size_t position) {
  auto& items = app_->mutableAssociatedItems();
  if (position >= items.size()) return;
  items[position].setSelected(!items[position].isSelected());
  // checks_ is filled by build() and has its own length, so it gets its own bounds check.
  if (position < checks_.size())
    checks_[position]->setState(items[position].isSelected() ? ui::CheckState::on : ui::CheckState::off);
}

void AppDetailPane::build() {
  // The cast holds because the constructor installs a QVBoxLayout before it calls build().
  auto* column = static_cast<QVBoxLayout*>(layout());
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  const QString bundlePath = platform::displayPath(app_->bundleURL());
  // These pointers belong to the previous build. Left in place, they would shift the new boxes
  // away from the indices of their items.
  checks_.clear();

  // Header card.
  auto* card = new ui::Panel(this);
  card->setObjectName("headerCard");
  card->setColors(colors.cardBackground, colors.border, 1);
  card->setCornerRadius(12);
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(16, 16, 16, 16);
  cardRow->setSpacing(14);
  // icon() is dereferenced only after this check. Without a drawable icon the card simply starts
  // with the texts.
  if (hasDrawableIcon(*app_)) {
    auto* icon = new QLabel(card);
    icon->setObjectName("appIcon");
    icon->setFixedSize(56, 56);
    QPixmap pixmap = app_->icon()->pixmap(QSize(56, 56), devicePixelRatioF());
    // An icon may supply a pixmap smaller than requested, so it is scaled to the full device size:
    // 112 pixels at a ratio of 2, 84 at 1.5. The label then fits that into its 56 points.
    icon->setPixmap(pixmap.scaled(QSize(56, 56) * devicePixelRatioF(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    icon->setScaledContents(true);
    cardRow->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(6);
  auto* name = new ui::ElidedTextLabel(app_->displayName(), ui::font(20, QFont::Bold), Qt::white, card);
  name->setObjectName("appName");
  // The name and the version differ in font size, so they are aligned on their baseline and not on
  // their centres.
  titleLine->addWidget(name, 0, Qt::AlignBaseline);
  auto* version = ui::label(uninstaller::versionText(*app_), ui::font(12), secondary, card);
  version->setObjectName("appVersion");
  titleLine->addWidget(version, 0, Qt::AlignBaseline);
  titleLine->addStretch(1);
  texts->addLayout(titleLine);
  auto* identifier =
      new ui::ElidedTextLabel(QString::fromUtf8(app_->bundleIdentifier()), ui::monospacedFont(11), secondary, card);
  identifier->setObjectName("bundleIdentifier");
  texts->addWidget(identifier);
  auto* path = new ui::ElidedTextLabel(bundlePath, ui::monospacedFont(11), ui::withAlpha(secondary, 0.7), card);
  path->setObjectName("bundlePath");
  texts->addWidget(path);
  // The texts take the spare width, which leaves the totals at the right edge.
  cardRow->addLayout(texts, 1);
  auto* totals = new QVBoxLayout;
  totals->setSpacing(4);
  auto* total = ui::label(app_->formattedTotalSize(), ui::font(22, QFont::ExtraBold), colors.secondaryAccent, card);
  total->setObjectName("totalSize");
  total->setAlignment(Qt::AlignRight);
  totals->addWidget(total, 0, Qt::AlignRight);
  totals->addWidget(ui::label(QStringLiteral("Total Storage Footprint"), ui::font(10), secondary, card), 0,
                    Qt::AlignRight);
  cardRow->addLayout(totals);
  column->addWidget(card);

  // Files section.
  auto* filesTitle = ui::label(QStringLiteral("Installed Files & Residues"), ui::font(13, QFont::DemiBold), Qt::white, this);
  auto* files = new QVBoxLayout;
  files->setSpacing(8);
  files->addWidget(filesTitle);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("filesScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  ui::setSlimScrollBar(scroll->verticalScrollBar());
  auto* rows = new QWidget(scroll);
  auto* rowStack = new QVBoxLayout(rows);
  rowStack->setContentsMargins(0, 0, 10, 0);
  rowStack->setSpacing(6);

  // Each rowFrame() call points this at the new frame's layout, so what is added next always lands
  // in the latest row.
  QHBoxLayout* row = nullptr;
  ui::Panel* bundleRow = rowFrame(rows, &row);
  bundleRow->setObjectName("bundleRow");
  row->addWidget(rowSymbol(QStringLiteral("app.fill"), colors.accent, bundleRow));
  row->addLayout(rowTexts(QStringLiteral("Application Binary (.app)"), bundlePath, bundleRow), 1);
  row->addWidget(ui::label(app_->formattedBundleSize(), ui::font(12, QFont::DemiBold), Qt::white, bundleRow));
  rowStack->addWidget(bundleRow);

  // The bundle's row above has no check box, so the boxes start with the first leftover and
  // checks_[i] belongs to leftovers[i].
  const std::vector<AssociatedItem>& leftovers = app_->associatedItems();
  for (size_t i = 0; i < leftovers.size(); ++i) {
    const AssociatedItem& item = leftovers[i];
    ui::Panel* frame = rowFrame(rows, &row);
    frame->setObjectName("leftoverRow");
    auto* check = new ui::MirrorCheckBox(frame);
    check->setAccent(colors.accent);
    // Read from the item and not from an earlier box, so the user's choices survive a rebuild.
    check->setState(item.isSelected() ? ui::CheckState::on : ui::CheckState::off);
    // The box only asks for a toggle. Capturing the index instead of the item lets
    // toggleLeftover() look the item up afresh and check the range on every click.
    connect(check, &ui::MirrorCheckBox::toggleRequested, this, [this, i] { toggleLeftover(i); });
    checks_.push_back(check);
    row->addWidget(check);
    row->addWidget(rowSymbol(associated_file_type::iconName(item.type()), colors.secondaryAccent, frame));
    row->addLayout(rowTexts(associated_file_type::rawValue(item.type()), platform::displayPath(item.url()), frame), 1);
    row->addWidget(ui::label(item.formattedSize(), ui::font(12, QFont::DemiBold), Qt::white, frame));
    rowStack->addWidget(frame);
  }
  // Keeps a short list at the top instead of spreading its rows over the height.
  rowStack->addStretch(1);
  scroll->setWidget(rows);
  rows->setAutoFillBackground(false);  // setWidget turns it on; the page's backdrop shows through
  // The list takes the height that the header card and the action bar leave over.
  files->addWidget(scroll, 1);
  column->addLayout(files, 1);

  // Action bar.
  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(0, 8, 0, 0);
  auto* reveal = new ui::PillButton(QStringLiteral("Show in File Manager"), this);
  reveal->setObjectName("revealButton");
  reveal->setTextFont(ui::font(12));
  reveal->setColors(secondary, Qt::transparent, Qt::transparent, 0);
  reveal->setPadding(0, 4);
  // The location is read from the application at the time of the click.
  connect(reveal, &QAbstractButton::clicked, this, [this] { platform::workspace().revealInFileManager(app_->bundleURL()); });
  actions->addWidget(reveal);
  actions->addStretch(1);
  auto* uninstall = new ui::PillButton(QStringLiteral("Uninstall App & Clean Leftovers"), this);
  uninstall->setObjectName("uninstallButton");
  uninstall->setSymbol(QStringLiteral("trash.fill"), 13);
  uninstall->setTextFont(ui::font(13, QFont::Bold));
  uninstall->setColors(Qt::white, ui::withAlpha(ui::system_color::red(), 0.85), Qt::transparent, 0);
  uninstall->setPadding(16, 9);
  uninstall->setSpacing(6);
  uninstall->setCornerRadius(8);
  connect(uninstall, &QAbstractButton::clicked, this, [this] {
    // The callback may be empty, and calling an empty std::function throws, so in that case the
    // click does nothing.
    if (onUninstall_) onUninstall_();
  });
  actions->addWidget(uninstall);
  column->addLayout(actions);
}
