/*
 * Builds the modal dialog that previews a clean, with one row per junk category, a safety banner,
 * a foldable note on free space and a footer that starts or cancels the clean. The dialog keeps
 * the ticks and the engine keeps the sizes; the rows only mirror both. A click on a check box
 * travels up as a request, the dialog stores the new tick, and a refresh pushes ticks, sizes,
 * banner, total and button state back down. Engine signals and theme changes run the same refresh.
 * Executing turns the ticks into a set of categories, closes the dialog and then hands the set to
 * the engine.
 */
#include "views/care/dry_run_manifest_sheet.h"

#include "engines/app_scanner.h"
#include "engines/junk_scanner.h"
#include "engines/smart_clean_engine.h"
#include "engines/system_monitor.h"
#include "platform/formatters.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"
#include "views/care/care_widgets.h"
#include "widgets/buttons.h"
#include "widgets/check_boxes.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"
#include "widgets/panels.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A widget placed with a small inset above it, at the top of its slot.
QLayout* withTopInset(QWidget* widget, int inset) {
  // The layout has no parent here; the addLayout call that receives it takes ownership. The
  // closing stretch absorbs spare height, so the widget stays beside the title when a wrapped
  // rationale makes the row taller.
  auto* box = new QVBoxLayout;
  box->setContentsMargins(0, inset, 0, 0);
  box->setSpacing(0);
  box->addWidget(widget);
  box->addStretch(1);
  return box;
}

// The free-space question: a symbol, the question, and a chevron that tells whether the answer
// shows. The whole row is the button.
class DisclosureButton : public QAbstractButton {
 public:
  explicit DisclosureButton(QWidget* parent) : QAbstractButton(parent) {
    setText(ui::literalText(ui::localized("Why might reported free space in the file manager differ after cleanup?")));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Gives the chevron property a value before the first paint, which takes its symbol name from
    // there.
    setExpanded(false);
  }
  // The open state is held only as the name of the symbol to draw, in a dynamic property. Setting
  // such a property does not repaint the button, hence the explicit update.
  void setExpanded(bool expanded) {
    setProperty("chevron", expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    update();
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font11());
    // The width adds up what paintEvent lays out: a 13-point symbol, a gap of 6, the text, a gap
    // of 6 and a 10-point chevron, so 35 plus the text. The height is rounded up so that a
    // fractional line height is not cut, and never falls below the 13 points of the symbol.
    return {int(metrics.horizontalAdvance(ui::shownText(text()))) + 13 + 6 + 6 + 10,
            std::max(13, int(std::ceil(metrics.height())))};
  }
  // Keeps 40 points for the text, 75 in all, so that a long translation cannot force the sheet's
  // content wider; paintEvent elides what does not fit.
  QSize minimumSizeHint() const override { return {13 + 6 + 40 + 6 + 10, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = height();
    paintSymbol(painter, QRectF(0, (h - 13) / 2, 13, 13), QStringLiteral("info.circle.fill"), ui::system_color::cyan());
    // The text gets what the two symbols and their gaps leave. At a width of 400 it runs from 19
    // to 384, which is 365 points. These numbers must stay in step with those in sizeHint.
    const qreal textLeft = 13 + 6, textRight = width() - 10 - 6;
    painter.setFont(font11());
    painter.setPen(ui::system_color::cyan());
    const QString shown =
        QFontMetricsF(font11()).elidedText(ui::shownText(text()), Qt::ElideRight, textRight - textLeft);
    painter.drawText(QRectF(textLeft, 0, textRight - textLeft, h),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    paintSymbol(painter, QRectF(width() - 10, (h - 10) / 2, 10, 10), property("chevron").toString(),
                ui::secondaryTextColor());
  }

 private:
  // Shared by measuring, eliding and drawing; a different font in one of them would make the text
  // overrun its space or be shortened too early.
  static QFont font11() { return ui::font(11, QFont::Bold); }
};

// Kept untranslated, since each paragraph goes through ui::localized only when its label is built.
// The text here is therefore the lookup key, and the ** marks are left in for MarkedTextLabel.
const char* const kAPFSParagraphs[] = {
    "1. **File-System Snapshots (Btrfs, ZFS, LVM)**: Some Linux volumes keep snapshots. When you delete files, the "
    "physical disk blocks may remain allocated within those snapshots until they are deleted or a backup tool "
    "rotates them.",
    "2. **Reserved Blocks**: Linux has no 'Purgeable' space. Blocks the file system reserves for the root user "
    "count as used, so 'Available' may read less than the disk's unused space.",
    "3. **Scan Scope & Permissions**: Folders your user account cannot read (other users' homes, root-only system "
    "folders) are skipped during a scan, so their contents are neither counted nor cleaned.",
};

}  // namespace

// ---- ManifestCategoryRow

ManifestCategoryRow::ManifestCategoryRow(const care::ManifestCategory& category, ThemeManager* themeManager,
                                         QWidget* parent)
    : QWidget(parent), themeManager_(themeManager), iconName_(category.icon) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  checkBox_ = new ui::MirrorCheckBox(this, 16);
  checkBox_->setObjectName("manifestCheckBox");
  row->addLayout(withTopInset(checkBox_, 2));
  icon_ = new QLabel(this);
  icon_->setFixedWidth(20);
  icon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  row->addLayout(withTopInset(icon_, 2));

  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = ui::label(category.title, ui::font(12, QFont::Bold), Qt::white, this);
  titleRow->addWidget(title_);
  badge_ = new ui::Badge(category.safetyBadge, ui::font(8, QFont::Bold), this);
  badge_->setColors(category.badgeColor, ui::withAlpha(category.badgeColor, 0.15));
  badge_->setInsets(5, 1.5);
  badge_->setCornerRadius(4);
  titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  sizeLabel_ = ui::label(QString(), ui::font(12, QFont::DemiBold), Qt::white, this);
  sizeLabel_->setObjectName("manifestSize");
  titleRow->addWidget(sizeLabel_);
  column->addLayout(titleRow);
  rationale_ = new ui::WrappedTextLabel(category.rationale, ui::font(10), ui::secondaryTextColor(), 1.5, this);
  // The height of wrapped text depends on its width. A newly made QSizePolicy has the
  // height-for-width flag off, so it must be set here or the layout would not ask the label for
  // its height at the actual width.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  rationale_->setSizePolicy(policy);
  column->addWidget(rationale_);
  row->addLayout(column, 1);

  // The effect applies to the row together with its children, so one opacity dims the check box,
  // icon and texts alike. The row takes ownership of it.
  dim_ = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(dim_);
  // Only asks for the opposite state and leaves checked_ alone. For a ticked row this emits
  // toggled(false); the row changes when its owner answers with setChecked(false). Without that
  // answer it stays as it was.
  connect(checkBox_, &ui::MirrorCheckBox::toggleRequested, this, [this] { emit toggled(!checked_); });
  // Must come last, because restyle uses the check box, the icon, both labels and the opacity
  // effect.
  restyle();
}

// Restyles everything, not just the size text, because the size also decides whether the row can
// be chosen and how it is dimmed.
void ManifestCategoryRow::setSize(int64_t size) {
  size_ = size;
  restyle();
}

void ManifestCategoryRow::setChecked(bool checked) {
  checked_ = checked;
  restyle();
}

// Derives the whole appearance from checked_, size_ and the current theme, so the setters can be
// called in either order. The look is stored because paintEvent later takes the fill and outline
// from it.
void ManifestCategoryRow::restyle() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  look_ = care::manifestRowLook(checked_, size_, theme);
  checkBox_->setState(checked_ ? ui::CheckState::on : ui::CheckState::off);
  checkBox_->setAccent(theme.accent);
  // Disabling the box does not clear checked_. A tick on an empty category survives, and counts
  // again once a new summary gives that category bytes.
  checkBox_->setEnabled(look_.checkboxEnabled);
  care::setLabelSymbol(icon_, iconName_, 14, look_.icon);
  ui::setLabelColor(title_, look_.title);
  sizeLabel_->setText(platform::formatFileBytes(size_));
  ui::setLabelColor(sizeLabel_, look_.size);
  dim_->setOpacity(look_.opacity);
  // A disabled effect is bypassed, so a row at full opacity is painted directly instead of through
  // the effect.
  dim_->setEnabled(look_.opacity < 1.0);
  update();
}

void ManifestCategoryRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-point inset keeps the 1-point outline inside the widget: a line centred at 0.5 covers
  // 0 to 1, whereas one centred at 0 would lose its outer half to clipping.
  const QPainterPath shape = ui::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
  painter.fillPath(shape, look_.fill);
  if (look_.outline.alpha() > 0) painter.strokePath(shape, QPen(look_.outline, 1));
}

// ---- DryRunManifestSheetView

DryRunManifestSheetView::DryRunManifestSheetView(SmartCleanEngine* smartEngine, ThemeManager* themeManager,
                                                 QWidget* parent)
    : QDialog(parent), smartEngine_(smartEngine), themeManager_(themeManager) {
  setObjectName("dryRunManifestSheet");
  setWindowTitle(ui::localized("Smart Clean Pre-Flight Manifest"));
  setWindowModality(Qt::WindowModal);
  setFixedSize(kWidth, kHeight);
  const QColor white(Qt::white);
  const QColor secondary = ui::secondaryTextColor();

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // Header
  header_ = new ui::Panel(this);
  header_->setCornerRadius(0);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(24, 20, 24, 16);
  headerRow->setSpacing(8);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  // Left empty here, like the separator colours, the total and the execute label; the refresh that
  // ends the constructor fills them in.
  headerSymbol_ = new QLabel(header_);
  titleRow->addWidget(headerSymbol_);
  titleRow->addWidget(
      ui::label(ui::localized("Smart Clean Pre-Flight Manifest"), ui::font(17, QFont::Bold), white, header_));
  auto* dryRun = new ui::Badge(ui::localized("DRY RUN"), ui::font(9, QFont::Black), header_);
  dryRun->setObjectName("dryRunBadge");
  dryRun->setColors(Qt::black, ui::system_color::cyan());
  dryRun->setInsets(6, 2);
  dryRun->setCornerRadius(-1);
  titleRow->addWidget(dryRun, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  titles->addWidget(ui::label(
      ui::localized("Verify exactly what will be reclaimed. Nothing is deleted without your explicit consent."),
      ui::font(11), secondary, header_));
  headerRow->addLayout(titles, 1);
  auto* close = new ui::PillButton(QString(), header_);
  close->setObjectName("manifestCloseButton");
  close->setSymbol(QStringLiteral("xmark.circle.fill"), 18);
  close->setColors(secondary, Qt::transparent, Qt::transparent);
  close->setPadding(0, 0);
  close->setToolTip(ui::localized("Close"));
  close_ = close;
  headerRow->addWidget(close_, 0, Qt::AlignVCenter);
  stack->addWidget(header_);
  separators_[0] = new care::Divider(this);
  stack->addWidget(separators_[0]);

  // Scroll area
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so long texts wrap and the sheet scrolls only
  // vertically.
  scroll_->setWidgetResizable(true);
  ui::setSlimScrollBar(scroll_->verticalScrollBar());
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);

  auto* banner = new ui::Panel(content);
  banner->setObjectName("safetyBanner");
  banner->setCornerRadius(12);
  banner->setColors(ui::withAlpha(ui::system_color::green(), 0.08), ui::withAlpha(ui::system_color::green(), 0.25));
  auto* bannerRow = new QHBoxLayout(banner);
  bannerRow->setContentsMargins(14, 14, 14, 14);
  bannerRow->setSpacing(12);
  bannerRow->addWidget(
      ui::symbolLabel(QStringLiteral("arrow.uturn.backward.circle.fill"), 20, ui::system_color::green(), banner), 0,
      Qt::AlignTop);
  auto* bannerText = new QVBoxLayout;
  bannerText->setSpacing(3);
  // Starting texts only; refresh replaces them according to the ticks before the sheet can be
  // shown.
  const care::SafetyBanner texts = care::safetyBanner(false);
  bannerHeading_ = ui::label(texts.heading, ui::font(12, QFont::Bold), white, banner);
  bannerHeading_->setObjectName("safetyHeading");
  bannerText->addWidget(bannerHeading_);
  bannerNote_ = new ui::WrappedTextLabel(texts.note, ui::font(11), secondary, 2, banner);
  bannerNote_->setObjectName("safetyNote");
  bannerText->addWidget(bannerNote_);
  bannerRow->addLayout(bannerText, 1);
  column->addWidget(banner);

  auto* rows = new QVBoxLayout;
  rows->setSpacing(10);
  const auto& categories = care::manifestCategories();
  // The position in manifestCategories() links a row to its tick: rows_[i], ticks_[i] and
  // categories[i] must describe the same category, here and in refresh.
  for (size_t i = 0; i < categories.size(); ++i) {
    rows_[i] = new ManifestCategoryRow(categories[i], themeManager_, content);
    rows_[i]->setObjectName(QStringLiteral("manifestRow") + QString::number(i));
    const int index = static_cast<int>(i);
    // The index is captured by value, so each row keeps reporting its own position after the loop
    // has moved on. Toggling the third row calls setTick(2, checked).
    connect(rows_[i], &ManifestCategoryRow::toggled, this, [this, index](bool checked) { setTick(index, checked); });
    rows->addWidget(rows_[i]);
  }
  column->addLayout(rows);

  auto* apfs = new ui::Panel(content);
  apfs->setObjectName("freeSpacePanel");
  apfs->setCornerRadius(10);
  apfsPanel_ = apfs;
  auto* apfsColumn = new QVBoxLayout(apfs);
  apfsColumn->setContentsMargins(12, 12, 12, 12);
  // No spacing, because the gap above the answer belongs to the reveal container. Spacing set here
  // would remain below the question even while the answer is folded away.
  apfsColumn->setSpacing(0);
  disclosure_ = new DisclosureButton(apfs);
  disclosure_->setObjectName("freeSpaceDisclosure");
  apfsColumn->addWidget(disclosure_);
  auto* paragraphs = new QWidget;
  auto* paragraphColumn = new QVBoxLayout(paragraphs);
  paragraphColumn->setContentsMargins(0, 0, 0, 0);
  paragraphColumn->setSpacing(6);
  for (const char* paragraph : kAPFSParagraphs) {
    auto* text = new ui::MarkedTextLabel(ui::localized(paragraph), ui::font(10), secondary, 2, paragraphs);
    // As with the rationale of a row, the policy has to announce that the height depends on the
    // width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    paragraphColumn->addWidget(text);
  }
  // 8 points below the question, 4 more above the paragraphs.
  apfsReveal_ = new care::RevealContainer(paragraphs, care::RevealContainer::Motion::grow, true, 12, 200, apfs);
  apfsReveal_->setObjectName("freeSpaceAnswer");
  apfsColumn->addWidget(apfsReveal_);
  column->addWidget(apfs);
  column->addStretch(1);
  // The content was created without a parent and passes to the scroll area here. QScrollArea
  // expects the widget to have its layout by this point.
  scroll_->setWidget(content);
  // The stretch factor gives the scroll area all the height that header and footer leave, so both
  // stay in view while the rows scroll.
  stack->addWidget(scroll_, 1);

  separators_[1] = new care::Divider(this);
  stack->addWidget(separators_[1]);

  // Footer
  footer_ = new ui::Panel(this);
  footer_->setCornerRadius(0);
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(24, 16, 24, 16);
  footerRow->setSpacing(8);
  auto* totals = new QVBoxLayout;
  totals->setSpacing(2);
  totals->addWidget(
      ui::label(ui::localized("Selected for Cleanup:"), ui::font(10, QFont::DemiBold), secondary, footer_));
  total_ = ui::label(QString(), ui::font(18, QFont::Black), secondary, footer_);
  total_->setObjectName("selectedTotal");
  totals->addWidget(total_);
  footerRow->addLayout(totals);
  footerRow->addStretch(1);
  cancel_ = new ui::PillButton(ui::localized("Cancel"), footer_);
  cancel_->setObjectName("manifestCancelButton");
  cancel_->setTextFont(ui::font(12, QFont::Medium));
  cancel_->setColors(secondary, Qt::transparent, Qt::transparent);
  cancel_->setPadding(16, 10);
  footerRow->addWidget(cancel_, 0, Qt::AlignVCenter);
  execute_ = new ui::PillButton(QString(), footer_);
  execute_->setObjectName("executeCleanupButton");
  execute_->setSymbol(QStringLiteral("bolt.fill"), 12);
  execute_->setTextFont(ui::font(12, QFont::Bold));
  execute_->setPadding(18, 10);
  execute_->setSpacing(6);
  execute_->setCornerRadius(8);
  footerRow->addWidget(execute_, 0, Qt::AlignVCenter);
  stack->addWidget(footer_);

  // Closing and cancelling both end in reject, which never reaches the engine.
  connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(execute_, &QAbstractButton::clicked, this, &DryRunManifestSheetView::execute);
  // showAPFSInfo_ is the one record of the open state, and the chevron and the answer are both set
  // from it so that they cannot disagree. The cast holds because disclosure_ is created above as a
  // DisclosureButton.
  connect(disclosure_, &QAbstractButton::clicked, this, [this] {
    showAPFSInfo_ = !showAPFSInfo_;
    static_cast<DisclosureButton*>(disclosure_)->setExpanded(showAPFSInfo_);
    apfsReveal_->setRevealed(showAPFSInfo_);
  });
  // The sizes and the block on cleaning can change while the sheet is open, and either affects the
  // footer. Both signals need the same member pointer type to share this list.
  for (auto signal : {&SmartCleanEngine::summaryChanged, &SmartCleanEngine::cleanBlockChanged})
    connect(smartEngine_, signal, this, &DryRunManifestSheetView::refresh);
  ui::onThemeChange(themeManager_, this, [this] { refresh(); });
  refresh();
}

// Computed afresh on each call, so there is no cached total to invalidate. It can be lower than
// the sum of the sizes shown on the ticked rows, because a path listed by two categories counts
// once; do not replace it with such a sum.
int64_t DryRunManifestSheetView::calculatedSelectedBytes() const {
  return care::selectedBytes(smartEngine_->summary(), ticks_);
}

void DryRunManifestSheetView::setTick(int index, bool checked) {
  // at() throws for an index outside the five rows; a negative one becomes a huge size_t in the
  // cast and is caught in the same way.
  ticks_.at(static_cast<size_t>(index)) = checked;
  refresh();
}

// Data flows one way here, from the engine, ticks_ and theme to the widgets. It changes no tick,
// and the row setters do not emit toggled, so it can run at any time after construction and as
// often as needed.
void DryRunManifestSheetView::refresh() {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  header_->setColors(theme.cardBackground, Qt::transparent);
  footer_->setColors(theme.cardBackground, Qt::transparent);
  apfsPanel_->setColors(ui::withAlpha(QColor(Qt::white), 0.04), theme.border);
  for (care::Divider* separator : separators_) separator->setColor(theme.border);
  care::setLabelSymbol(headerSymbol_, QStringLiteral("doc.text.magnifyingglass"), 18, theme.accent);

  const SmartCleanSummary& summary = smartEngine_->summary();
  const auto& categories = care::manifestCategories();
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->setSize(summary.bytes(categories[i].category));
    rows_[i]->setChecked(ticks_[i]);
  }
  // Depends on the summary as well as the ticks, so the wording can change after a new scan even
  // if no box was touched.
  const care::SafetyBanner banner = care::safetyBanner(care::removesForGood(summary, ticks_));
  bannerHeading_->setText(banner.heading);
  bannerNote_->setText(banner.note);
  const int64_t selected = calculatedSelectedBytes();
  const care::ManifestFooter footer = care::manifestFooter(selected, smartEngine_->cleanBlock());
  total_->setText(platform::formatFileBytes(selected));
  ui::setLabelColor(total_, footer.totalColor);
  execute_->setText(ui::literalText(footer.executeLabel));
  execute_->setColors(footer.labelColor, footer.buttonFill, Qt::transparent);
  // This enabled state is also what execute checks before it starts anything.
  execute_->setEnabled(footer.executeEnabled);
  // Repaints the sheet itself, whose background paintEvent takes from the current theme.
  update();
}

void DryRunManifestSheetView::execute() {
  // Covers calls that do not come from a click, since a disabled button emits none by mouse.
  if (!execute_->isEnabled()) return;
  // The engine pointer and the categories are copied to locals before accept(), which closes the
  // sheet and emits signals whose handlers may change or destroy it. Nothing after accept() uses a
  // member; keep that order when adding steps.
  SmartCleanEngine* engine = smartEngine_;
  const std::set<SmartCleanCategory> categories = care::tickedCategories(smartEngine_->summary(), ticks_);
  accept();
  engine->cleanAll(categories);
}

void DryRunManifestSheetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::currentColors(themeManager_).background);
}
