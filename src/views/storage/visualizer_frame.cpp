/*
 * Shows a treemap or another kind of chart in a card under a row of size-threshold chips, and
 * takes a folder dropped on it as a request to scan. New items, a new folder or a new threshold
 * all end in refilter, which derives the filtered list from the full one, drops cached pictures
 * and calls the content hooks. The card is a thin child widget that passes its paint, pointer and
 * drag events back to the frame. Content whose full paint goes over the time budget is painted
 * into an image, and that image is stretched during a resize until the size has been still for a
 * while. When there is nothing to draw, the card shows a symbol, a text and sometimes a button.
 */
#include "views/storage/visualizer_frame.h"

#include "widgets/alerts.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"
#include "widgets/paint.h"
#include "widgets/texts.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

using ui::withAlpha;
using ui::localized;

// Entry i belongs to chip i, so the table and the frame's chip array must keep the same length and
// order. The first entry, 0, means no filtering.
const std::array<SizeThreshold, 5>& sizeThresholds() {
  // Units are binary: the 10 MB entry is 10 * 1024 * 1024 = 10485760 bytes.
  static const std::array<SizeThreshold, 5> table = {{
      {"All", 0},
      {"> 10 MB", 10LL * 1024 * 1024},
      {"> 100 MB", 100LL * 1024 * 1024},
      {"> 500 MB", 500LL * 1024 * 1024},
      {"> 1 GB", 1024LL * 1024 * 1024},
  }};
  return table;
}

// Keeps the given order. The bound is inclusive, so an item of exactly 10485760 bytes passes the
// 10 MB threshold.
FileItemList filterBySize(const FileItemList& items, int64_t minSizeThreshold) {
  // Without a threshold the items are not looked at, so those of size 0 stay in as well.
  if (minSizeThreshold == 0) return items;
  FileItemList kept;
  for (const FileItemPtr& item : items)
    if (item->size() >= minSizeThreshold) kept.push_back(item);
  return kept;
}

// Gives a path only if the first URL names an existing directory on this machine; further URLs are
// ignored. Unlike the checks made while dragging, this one asks the file manager.
std::optional<platform::Path> droppedFolder(const QMimeData* mime, const platform::FileManager& files) {
  if (!mime || !mime->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = mime->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return std::nullopt;
  const QUrl& url = urls.first();
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
  // From the encoded bytes, so names that are not UTF-8 survive.
  const platform::Path path(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  if (path.empty()) return std::nullopt;
  bool isDirectory = false;
  if (!files.fileExists(path, &isDirectory) || !isDirectory) return std::nullopt;
  return path;
}

// No children list at all is different from an empty one: a directory that was listed and found
// empty does not count.
bool isUnlistedFolder(const FileItem& item) { return item.isDirectory() && !item.children(); }

// Puts both parts in one row if they fit, else the hint goes below, aligned right. With leading
// 250x20, hint 120x14 and spacing 8, one row needs 378: at width 400 the hint sits at (280, 3) and
// the height is 20; at width 300 it sits at (180, 28) and the height is 20 + 8 + 14 = 42.
FilterHeaderPlacement placeFilterHeader(int width, const QSize& leading, const QSize& hint, int spacing) {
  if (leading.width() + spacing + hint.width() <= width) {
    const int height = std::max(leading.height(), hint.height());
    return {QRect(0, (height - leading.height()) / 2, leading.width(), leading.height()),
            QRect(width - hint.width(), (height - hint.height()) / 2, hint.width(), hint.height()), height};
  }
  // Widths are cut to what is there, and a negative width counts as 0, so no rectangle gets a
  // negative width.
  const int hintWidth = std::min(hint.width(), std::max(width, 0));
  return {QRect(0, 0, std::min(leading.width(), std::max(width, 0)), leading.height()),
          QRect(width - hintWidth, leading.height() + spacing, hintWidth, hint.height()),
          leading.height() + spacing + hint.height()};
}

namespace {

// The header row: the title with the chips, and the drop hint, placed by placeFilterHeader inside
// 4 points of padding at the left and right, so both texts keep their natural width.
class FilterHeader : public QWidget {
 public:
  static constexpr int kPadding = 4;
  // Used between the title and the chips, between the chips and the hint, and as the vertical gap
  // once the hint has moved below.
  static constexpr int kSpacing = 8;

  // The height follows from the width, as the hint may need a second row; the layout above has to
  // ask heightForWidth instead of relying on one fixed height.
  explicit FilterHeader(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Must be called before the header is measured or placed, since those methods use both parts
  // without a null check.
  void setParts(QWidget* leading, QWidget* hint) {
    leading_ = leading;
    hint_ = hint;
    updateGeometry();
  }

  // The natural size is the single row. At exactly this width the inner width equals leading +
  // spacing + hint, which placeFilterHeader still accepts as fitting.
  QSize sizeHint() const override {
    const QSize leading = leading_->sizeHint(), hint = hint_->sizeHint();
    return {2 * kPadding + leading.width() + kSpacing + hint.width(), std::max(leading.height(), hint.height())};
  }
  // Only the title and chips set the minimum width. The hint has no room beside them there, so the
  // height is that of two rows.
  QSize minimumSizeHint() const override {
    const int width = 2 * kPadding + leading_->sizeHint().width();
    return {width, heightForWidth(width)};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return placement(width).height; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* event) override {
    // The header has no QLayout of its own. Its own size may stay the same after such a change, so
    // no resize event can be relied on to move the parts.
    if (event->type() == QEvent::LayoutRequest) {  // a part's natural size changed
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }

 private:
  // Takes the padding off both sides before placing; place() shifts the result right by one
  // padding to make up for it.
  FilterHeaderPlacement placement(int width) const {
    return placeFilterHeader(width - 2 * kPadding, leading_->sizeHint(), hint_->sizeHint(), kSpacing);
  }
  void place() {
    const FilterHeaderPlacement at = placement(width());
    leading_->setGeometry(at.leading.translated(kPadding, 0));
    hint_->setGeometry(at.hint.translated(kPadding, 0));
  }

  QWidget* leading_ = nullptr;
  QWidget* hint_ = nullptr;
};

}  // namespace

// The card area: paints through the frame and hands it pointer and drop events.
class VisualizerCardArea : public QWidget {
 public:
  explicit VisualizerCardArea(VisualizerFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName("visualizerCard");
    // Without tracking, moves would arrive only while a button is held down.
    setMouseTracking(true);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    frame_->paintCardArea(painter);
  }
  void resizeEvent(QResizeEvent*) override { frame_->cardAreaResized(); }
  void mousePressEvent(QMouseEvent* event) override { frame_->cardMousePress(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { frame_->cardMouseRelease(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { frame_->cardMouseDoubleClick(event); }
  void mouseMoveEvent(QMouseEvent* event) override { frame_->cardMouseMove(event); }
  void leaveEvent(QEvent*) override { frame_->cardLeave(); }
  void contextMenuEvent(QContextMenuEvent* event) override { frame_->cardContextMenu(event); }
  void dragEnterEvent(QDragEnterEvent* event) override { frame_->dragEnter(event); }
  void dragMoveEvent(QDragMoveEvent* event) override { frame_->dragMove(event); }
  void dragLeaveEvent(QDragLeaveEvent*) override { frame_->setTargetedForDrop(false); }
  void dropEvent(QDropEvent* event) override { frame_->drop(event); }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      // A false answer means there is nothing to show at this position, so a tip left from an
      // earlier position is taken down.
      if (!frame_->cardToolTip(static_cast<QHelpEvent*>(event))) QToolTip::hideText();
      return true;
    }
    return QWidget::event(event);
  }

 private:
  VisualizerFrame* frame_;
};

VisualizerFrame::VisualizerFrame(Kind kind, ThemeManager* themeManager, FileItemPtr folder, FileItemList items,
                                 ScanRequest onScanRequest, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      themeManager_(themeManager),
      folder_(std::move(folder)),
      items_(shareItems(std::move(items))),
      onScanRequest_(std::move(onScanRequest)),
      fileManager_(std::make_shared<platform::PosixFileManager>()) {
  // Both pointers share one list; nothing is copied until a threshold is set.
  filteredItems_ = items_;  // no threshold yet

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new FilterHeader(this);
  header_ = header;
  header_->setObjectName("visualizerHeader");
  auto* leading = new QWidget(header_);
  auto* row = new QHBoxLayout(leading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(FilterHeader::kSpacing);
  auto* title = new ui::SymbolTextLabel(QStringLiteral("line.3.horizontal.decrease.circle"), localized("Threshold Filter:"),
                                    ui::font(11, QFont::Medium), ui::secondaryTextColor(), leading);
  title->setObjectName("thresholdTitle");
  row->addWidget(title);
  for (size_t i = 0; i < chips_.size(); ++i) {
    const SizeThreshold& threshold = sizeThresholds()[i];
    auto* chip = new ui::PillButton(QString::fromLatin1(threshold.label), leading);
    chip->setObjectName(QStringLiteral("thresholdChip%1").arg(i));
    chip->setPadding(7, 3);
    chip->setCornerRadius(5);
    connect(chip, &QAbstractButton::clicked, this, [this, bytes = threshold.bytes] { setMinSizeThreshold(bytes); });
    chips_[i] = chip;
    row->addWidget(chip);
  }
  auto* hint = new ui::SymbolTextLabel(QStringLiteral("hand.draw"), localized("Drop any folder here to scan"), ui::font(10),
                                   withAlpha(ui::secondaryTextColor(), 0.8), header_);
  hint->setObjectName("dropHint");
  hint->setSymbol(QStringLiteral("hand.draw"), 11, ui::secondaryTextColor());
  header->setParts(leading, hint);
  column->addWidget(header_);

  card_ = new VisualizerCardArea(this);
  column->addWidget(card_, 1);

  // Both buttons are children of the card and in no layout, so placeEmptyStateButtons positions
  // them by hand in card coordinates.
  resetFilter_ = new ui::TextButton(localized("Reset Filter"), false, card_);
  resetFilter_->setObjectName("resetFilterButton");
  resetFilter_->setPointSize(11);
  connect(resetFilter_, &QAbstractButton::clicked, this, [this] { setMinSizeThreshold(0); });
  scanFolder_ = new ui::TextButton(localized("Scan This Folder"), false, card_);
  scanFolder_->setObjectName("scanFolderButton");
  scanFolder_->setPointSize(11);
  connect(scanFolder_, &QAbstractButton::clicked, this, [this] {
    // The folder is read at the click, so a folder set after construction is the one requested.
    if (folder_ && onScanRequest_) onScanRequest_(folder_->url());
  });

  // Single shot and restarted by every resize while a picture is held, so it fires only once the
  // size has stopped changing for the whole interval.
  holdTimer_ = new QTimer(this);
  holdTimer_->setSingleShot(true);
  holdTimer_->setInterval(kPictureHoldMs);
  connect(holdTimer_, &QTimer::timeout, this, &VisualizerFrame::releaseHeldPicture);

  styleChips();
  // Child widgets appear together with their parent unless hidden explicitly, so this call is also
  // what keeps unneeded buttons out of sight at first.
  placeEmptyStateButtons();
  // Cached pictures contain the old colours, so they are dropped before the card is updated.
  ui::onThemeChange(themeManager_, this, [this] {
    styleChips();
    contentRepainting();
    appearanceChanged();
    card_->update();
  });
}

VisualizerFrame::~VisualizerFrame() = default;

QWidget* VisualizerFrame::cardArea() const { return card_; }

void VisualizerFrame::setItems(FileItemList items) { setSharedItems(shareItems(std::move(items))); }

// A null list becomes an empty one. Other methods dereference items_ unchecked, so it must never
// be null.
void VisualizerFrame::setSharedItems(SharedItems items) {
  items_ = items ? std::move(items) : shareItems({});
  refilter();
}

// The folder goes first because setSharedItems refilters at once, and the hooks called from there
// should meet the new folder with its new items.
void VisualizerFrame::setFolder(FileItemPtr folder, SharedItems items) {
  folder_ = std::move(folder);
  setSharedItems(std::move(items));
}

// Both the chips and the reset button come through here. Setting the current value again neither
// refilters nor emits; otherwise the signal comes last, when chips and filtered list already agree
// with the new threshold.
void VisualizerFrame::setMinSizeThreshold(int64_t bytes) {
  if (bytes == minSizeThreshold_) return;
  minSizeThreshold_ = bytes;
  styleChips();
  refilter();
  emit minSizeThresholdChanged();
}

// A null manager is ignored and the present one kept, as drop() dereferences it.
void VisualizerFrame::setFileManager(std::shared_ptr<const platform::FileManager> fileManager) {
  if (fileManager) fileManager_ = std::move(fileManager);
}

// Always starts from the full list, so lowering the threshold brings items back. Pictures are
// dropped before the hook runs, or a held one would go on showing the previous items.
void VisualizerFrame::refilter() {
  filteredItems_ = minSizeThreshold_ == 0 ? items_ : shareItems(filterBySize(*items_, minSizeThreshold_));
  contentRepainting();
  placeEmptyStateButtons();
  contentChanged();
  card_->update();
}

void VisualizerFrame::styleChips() {
  const QColor accent = ui::currentColors(themeManager_).accent;
  for (size_t i = 0; i < chips_.size(); ++i) {
    // Compares exact byte counts: a threshold that is not in the table leaves no chip selected.
    const bool selected = sizeThresholds()[i].bytes == minSizeThreshold_;
    ui::PillButton* chip = chips_[i];
    chip->setTextFont(ui::font(10, selected ? QFont::Bold : QFont::Normal));
    if (selected)
      chip->setColors(accent, withAlpha(accent, 0.3), accent, 1);
    else
      chip->setColors(ui::secondaryTextColor(), withAlpha(Qt::white, 0.04), Qt::transparent, 1);
    chip->setProperty("selected", selected);
  }
}

QSize VisualizerFrame::cardSize() const { return card_->size(); }

QPainterPath VisualizerFrame::cardShape() const {
  return ui::roundedRect(QRectF(QPointF(0, 0), QSizeF(card_->size())), cardCornerRadius());
}

void VisualizerFrame::paintCardBackground(QPainter& painter) const {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  const qreal lineWidth = isTargetedForDrop_ ? 2 : 1;
  const QColor outline = isTargetedForDrop_ ? colors.accent : colors.border;
  const QRectF bounds(QPointF(0, 0), QSizeF(card_->size()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(cardShape(), colors.cardBackground);
  if (kind_ == Kind::treemap) {
    // Centred on the edge; the card's clip trims the outer half.
    painter.strokePath(cardShape(), QPen(outline, lineWidth));
  } else {
    // Moves the line inwards by half its width so that its outer edge lies on the card's edge.
    // Width 1 gives inset 0.5 and radius 13.5, width 2 gives inset 1 and radius 13; the outer
    // radius is 14 both times.
    const qreal inset = lineWidth / 2;
    painter.strokePath(ui::roundedRect(bounds.adjusted(inset, inset, -inset, -inset), 14 - inset),
                       QPen(outline, lineWidth));
  }
  painter.restore();
}

// A drag over the card takes precedence over an unlisted folder, and that over the plain empty
// state. emptyStateText tests in the same order, so symbol and text match.
QString VisualizerFrame::emptyStateSymbol() const {
  if (!isShowingEmptyState()) return {};
  if (isTargetedForDrop_) return QStringLiteral("arrow.down.doc.fill");
  if (isShowingUnlistedFolder()) return QStringLiteral("folder");
  return kind_ == Kind::treemap ? QStringLiteral("square.grid.2x2") : QStringLiteral("circle.dashed");
}

QString VisualizerFrame::emptyStateText() const {
  if (!isShowingEmptyState()) return {};
  if (isTargetedForDrop_) return localized("Drop folder to inspect");
  if (isShowingUnlistedFolder()) return localized("Measured but not listed at this scan depth");
  return localized("No items matching size threshold");
}

namespace {

constexpr int kEmptySymbolSize = 44;
constexpr int kEmptySpacing = 12;

QFont emptyTextFont() { return ui::font(14, QFont::Medium); }

}  // namespace

// Resetting is offered only if there are items for the threshold to hide; for an empty list it
// would change nothing.
ui::TextButton* VisualizerFrame::emptyStateButton() const {
  if (!isShowingEmptyState()) return nullptr;
  if (isShowingUnlistedFolder()) return scanFolder_;
  if (!items_->empty() && minSizeThreshold_ > 0) return resetFilter_;
  return nullptr;
}

void VisualizerFrame::placeEmptyStateButtons() {
  if (!resetFilter_ || !scanFolder_) return;
  ui::TextButton* shown = emptyStateButton();
  for (ui::TextButton* button : {resetFilter_, scanFolder_})
    if (button != shown) button->hide();
  if (!shown) return;
  const QSize button = shown->sizeHint();
  const qreal textHeight = QFontMetricsF(emptyTextFont()).height();
  const qreal stack = kEmptySymbolSize + kEmptySpacing + textHeight + kEmptySpacing + button.height();
  // The same stack as in paintEmptyState: symbol, gap, text, gap, button; change both together.
  // For a card 300 high, text 17 and button 24, the stack is 109 and starts at 95.5, so the
  // button's top is 95.5 + 44 + 12 + 17 + 12 = 180.5, rounded to 181.
  const qreal top = (card_->height() - stack) / 2 + kEmptySymbolSize + kEmptySpacing + textHeight + kEmptySpacing;
  shown->setGeometry(int((card_->width() - button.width()) / 2.0), int(std::round(top)), button.width(),
                     button.height());
  shown->show();
}

void VisualizerFrame::paintEmptyState(QPainter& painter) const {
  const QColor accent = ui::currentColors(themeManager_).accent;
  const QFont font = emptyTextFont();
  const qreal textHeight = QFontMetricsF(font).height();
  const ui::TextButton* button = emptyStateButton();
  // Without a button its gap goes too, and symbol and text are centred alone.
  const qreal buttonHeight = button ? kEmptySpacing + button->sizeHint().height() : 0;
  const qreal stack = kEmptySymbolSize + kEmptySpacing + textHeight + buttonHeight;
  const qreal top = (card_->height() - stack) / 2;
  const qreal width = card_->width();
  paintSymbol(painter, QRectF((width - kEmptySymbolSize) / 2, top, kEmptySymbolSize, kEmptySymbolSize),
              emptyStateSymbol(), isTargetedForDrop_ ? accent : withAlpha(ui::secondaryTextColor(), 0.4));
  painter.setFont(font);
  painter.setPen(ui::secondaryTextColor());
  painter.drawText(QRectF(0, top + kEmptySymbolSize + kEmptySpacing, width, textHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, emptyStateText());
}

// Tries the empty state first, then a held picture, and paints the real content only if neither
// applies. The timing below therefore covers content alone.
void VisualizerFrame::paintCardArea(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (kind_ == Kind::treemap) painter.setClipPath(cardShape());
  if (isShowingEmptyState()) {
    paintCardBackground(painter);
    paintEmptyState(painter);
    return;
  }
  if (!heldPicture_.isNull()) {
    // Stretched to the present size, which may differ from the size it was painted at.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(card_->size())), heldPicture_);
    return;
  }
  QElapsedTimer timer;
  timer.start();
  // The verdict comes from an earlier paint. The paint that first finds the content slow goes
  // directly to the card and leaves no picture; the next one makes it.
  if (slowContent_) {
    // Painted aside first, so that a resize can hold it.
    QImage picture = ui::transparentImage(card_->size(), card_->devicePixelRatioF());
    {
      // The inner block ends this painter before the picture is drawn and moved from.
      QPainter aside(&picture);
      aside.setRenderHint(QPainter::Antialiasing);
      if (kind_ == Kind::treemap) aside.setClipPath(cardShape());
      paintContent(aside);
    }
    painter.setClipping(false);  // the picture is clipped already
    painter.drawImage(QPointF(0, 0), picture);
    lastPicture_ = std::move(picture);
  } else {
    paintContent(painter);
  }
  // Only the first content paint after a change or resize is judged, so repaints in between do not
  // alter the verdict.
  if (fullPaintPending_) {
    fullPaintPending_ = false;
    slowContent_ = double(timer.nsecsElapsed()) / 1e6 > frameBudgetMs_;
    if (!slowContent_) lastPicture_ = QImage();
  }
}

void VisualizerFrame::cardAreaResized() {
  placeEmptyStateButtons();
  // An already held picture is kept for the whole resize, so each step stretches the same
  // original.
  if (heldPicture_.isNull() && slowContent_ && !lastPicture_.isNull() && !isShowingEmptyState())
    heldPicture_ = lastPicture_;
  if (!heldPicture_.isNull()) holdTimer_->start();  // again at every size passed through
  fullPaintPending_ = true;
  cardResized();
}

// To be called whenever the content or its look changes. The next paint is then a real one and is
// timed again.
void VisualizerFrame::contentRepainting() {
  fullPaintPending_ = true;
  heldPicture_ = QImage();
  lastPicture_ = QImage();
  if (holdTimer_) holdTimer_->stop();
}

// Runs when the size has settled. The last picture stays, unlike in contentRepainting, and the
// coming paint replaces it or drops it.
void VisualizerFrame::releaseHeldPicture() {
  if (heldPicture_.isNull()) return;
  heldPicture_ = QImage();
  holdTimer_->stop();
  fullPaintPending_ = true;
  card_->update();
}

void VisualizerFrame::setTargetedForDrop(bool targeted) {
  if (targeted == isTargetedForDrop_) return;
  isTargetedForDrop_ = targeted;
  // A held picture would keep showing the look from before the change.
  contentRepainting();
  appearanceChanged();
  card_->update();
  emit isTargetedForDropChanged();
}

namespace {

// File URLs only; the first URL decides.
bool carriesFileUrl(const QMimeData* mime) {
  // Looks only at the URL, not at the disk, so a plain file passes as well; droppedFolder tells
  // the two apart at the drop.
  return mime && mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile();
}

// A copy or a link, never a move: nothing dropped here is taken away from where it was.
bool takeWithoutMoving(QDropEvent* event) {
  // Sets the action itself and calls accept(), because acceptProposedAction() would take over the
  // source's proposal, which can be a move.
  if (event->possibleActions() & Qt::CopyAction)
    event->setDropAction(Qt::CopyAction);
  else if (event->possibleActions() & Qt::LinkAction)
    event->setDropAction(Qt::LinkAction);
  else
    return false;
  event->accept();
  return true;
}

}  // namespace

void VisualizerFrame::dragEnter(QDragEnterEvent* event) {
  if (!carriesFileUrl(event->mimeData()) || !takeWithoutMoving(event)) {
    event->ignore();
    return;
  }
  setTargetedForDrop(true);
}

void VisualizerFrame::dragMove(QDragMoveEvent* event) {
  // Every move event carries its own answer, so the action has to be chosen anew each time.
  if (!carriesFileUrl(event->mimeData()) || !takeWithoutMoving(event)) event->ignore();
}

void VisualizerFrame::drop(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the highlight has to be cleared here, whatever the
  // drop turns out to hold.
  setTargetedForDrop(false);
  if (!carriesFileUrl(event->mimeData()) || !takeWithoutMoving(event)) {
    event->ignore();
    return;
  }
  const std::optional<platform::Path> folder = droppedFolder(event->mimeData(), *fileManager_);
  if (!folder || !onScanRequest_) return;
  // Queued so that the drop handler returns to the drag source before the scan request runs.
  // Callback and path are copied into the call, and with the frame as context the call is
  // discarded if the frame is destroyed first.
  QMetaObject::invokeMethod(
      this, [callback = onScanRequest_, path = *folder] { callback(path); }, Qt::QueuedConnection);
}
