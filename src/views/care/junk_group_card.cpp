/*
 * Shows one junk group as a foldable card whose rows are all painted and hit-tested in a single
 * widget. Card and list keep only the group's id and look the group up in the scanner whenever
 * they need it, so they must cope with a group that is gone. A click runs from press and release
 * through the row geometry to a signal of the list, and the card passes it to the scanner or the
 * file manager. Nothing here listens for changes in the scanner: the rows read it on each paint,
 * but the header texts change only in refresh().
 */
#include "views/care/junk_group_card.h"

#include "engines/junk_scanner.h"
#include "platform/workspace.h"
#include "theme/symbols.h"
#include "theme/theme_manager.h"
#include "views/care/care_rules.h"
#include "views/care/care_widgets.h"
#include "widgets/buttons.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/paint.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Row geometry, left to right.
constexpr int kInsetH = 14;
constexpr int kInsetV = 8;
constexpr int kSpacing = 10;
constexpr int kCheckSize = 14;
constexpr int kKindSize = 12;
constexpr int kRevealSize = 12;
// Left edge of title and path: 14 + 14 + 10 + 12 + 10 = 60. partRect() and paintRow() both start
// from it, which keeps the clickable text under the painted text.
constexpr int kTextLeft = kInsetH + kCheckSize + kSpacing + kKindSize + kSpacing;

// Measuring and painting must go through the same font functions, or elision, hit areas and row
// heights drift away from what is drawn.
QFont titleFont() { return ui::font(12, QFont::Medium); }
QFont pathFont() { return ui::monospacedFont(10); }
QFont sizeFont() { return ui::font(12, QFont::Medium); }
QFont adminFont() { return ui::font(9, QFont::Bold); }

int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }
int adminTagHeight() { return lineHeight(adminFont()) + 2; }
// Rounded up, then 8 more: with the word centred in the tag, that leaves about 4 on each side. A
// word 27.3 wide gives a tag of 28 + 8 = 36.
int adminTagWidth() { return int(std::ceil(QFontMetricsF(adminFont()).horizontalAdvance(ui::localized("Admin")))) + 8; }
// The taller of title and tag, for rows without a tag too, so that rows share one height and a
// row's index can be found by division.
int titleLineHeight() { return std::max(lineHeight(titleFont()), adminTagHeight()); }

}  // namespace

// ---- JunkItemList

JunkItemList::JunkItemList(JunkScanner* junkScanner, QUuid groupId, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), junkScanner_(junkScanner), groupId_(groupId), themeManager_(themeManager) {
  setObjectName("junkItemList");
  // Without tracking, Qt sends move events only while a button is held, and the cursor would not
  // change on plain hovering.
  setMouseTracking(true);
  // A Fixed vertical policy makes layouts take the height from sizeHint(), which follows the
  // number of rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The rows paint no background of their own, so Qt must still draw what lies behind them.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Searched again by id on each call, so no pointer into the scanner's groups outlives the handler
// that asked for it. Null when no group has this id; callers treat that as an empty list.
const JunkGroup* JunkItemList::group() const {
  for (const JunkGroup& group : junkScanner_->junkGroups())
    if (group.id == groupId_) return &group;
  return nullptr;
}

int JunkItemList::rowCount() const {
  const JunkGroup* g = group();
  return g ? static_cast<int>(g->items.size()) : 0;
}

// Top inset, title line, a gap of 1, path line, bottom inset. With a title line of 16 and a path
// line of 13 this is 8 + 16 + 1 + 13 + 8 = 46.
int JunkItemList::rowHeight() { return kInsetV + titleLineHeight() + 1 + lineHeight(pathFont()) + kInsetV; }

// The gaps lie between rows only, hence count - 1 of them. Three rows of 46 give 2 * 4 + 3 * 46 +
// 2 * 2 = 150; without rows just the two insets remain, 8.
int JunkItemList::listHeight(int count) {
  if (count <= 0) return 2 * kVerticalInset;
  return 2 * kVerticalInset + count * rowHeight() + (count - 1) * kRowSpacing;
}

QSize JunkItemList::sizeHint() const { return {400, listHeight(rowCount())}; }

QSize JunkItemList::minimumSizeHint() const { return {kTextLeft + 120, listHeight(rowCount())}; }

// Pure arithmetic without a range check: a row past the end still yields a rectangle, so callers
// check the index first.
QRect JunkItemList::rowRect(int row) const {
  return QRect(0, kVerticalInset + row * (rowHeight() + kRowSpacing), width(), rowHeight());
}

// hitTest() decides by these rectangles, so a change to the positions in paintRow() has to be made
// here as well.
QRect JunkItemList::partRect(int row, Part part) const {
  const QRect r = rowRect(row);
  const int centre = r.center().y();
  switch (part) {
    case Part::checkBox:
      // The clickable square reaches 3 beyond the symbol on each side: 14 + 6 = 20 wide, starting
      // at 14 - 3 = 11.
      return QRect(kInsetH - 3, centre - kCheckSize / 2 - 3, kCheckSize + 6, kCheckSize + 6);
    case Part::reveal:
      return QRect(r.right() - kInsetH - kRevealSize - 3, centre - kRevealSize / 2 - 3, kRevealSize + 6,
                   kRevealSize + 6);
    case Part::text: {
      const JunkGroup* g = group();
      // Only the text part reads the item itself, so only it needs a valid row; otherwise it is an
      // empty rectangle, which contains no point.
      if (!g || row < 0 || row >= static_cast<int>(g->items.size())) return {};
      const JunkItem& item = g->items[static_cast<size_t>(row)];
      const int sizeWidth = int(std::ceil(QFontMetricsF(sizeFont()).horizontalAdvance(item.formattedSize())));
      // What is left between kTextLeft and the size text. In a row 400 wide, right() is 399, and
      // with a size text of 50 this is 399 - 14 - 12 - 10 - 50 - 10 - 60 = 243.
      const int available = r.right() - kInsetH - kRevealSize - kSpacing - sizeWidth - kSpacing - kTextLeft;
      int natural = int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(item.title)));
      if (item.isPermissionLocked) natural += 6 + adminTagWidth();
      natural = std::max(natural,
                         int(std::ceil(QFontMetricsF(pathFont()).horizontalAdvance(platform::displayPath(item.path)))));
      // The block is as wide as the longer of the title line and the path, so the blank space
      // after short texts does not toggle the item. The inner max keeps the upper bound at 0 or
      // more in a narrow widget, since std::clamp needs its bounds in order.
      const int blockWidth = std::clamp(natural, 0, std::max(0, available));
      return QRect(kTextLeft, r.top() + kInsetV, blockWidth, r.height() - 2 * kInsetV);
    }
    case Part::none:
      break;
  }
  return r;
}

// Finds the row by dividing by the pitch (row height plus gap) instead of testing each row, then
// tests the parts of that row only. The result has row -1 outside the rows, and Part::none with a
// valid row on a row's blank space.
JunkItemList::Hit JunkItemList::hitTest(const QPoint& point) const {
  const int pitch = rowHeight() + kRowSpacing;
  const int offset = point.y() - kVerticalInset;
  // Negative offsets have to leave here: integer division rounds towards zero, so a point just
  // above the first row would otherwise count as row 0.
  if (offset < 0 || point.x() < 0 || point.x() >= width()) return {};
  const int row = offset / pitch;
  // The remainder tells row from gap. With rows of 46 and a pitch of 48, offset 47 divides to row
  // 0 but lies in the gap below it, so nothing is hit.
  if (row >= rowCount() || offset - row * pitch >= rowHeight()) return {};
  for (Part part : {Part::checkBox, Part::reveal, Part::text})
    if (partRect(row, part).contains(point)) return {row, part};
  return {row, Part::none};
}

void JunkItemList::paintEvent(QPaintEvent* event) {
  const JunkGroup* g = group();
  // Beyond saving work, this keeps count - 1 from being negative, which would put the bounds of
  // the clamps below in the wrong order.
  if (!g || g->items.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int pitch = rowHeight() + kRowSpacing;
  const QRect exposed = event->rect();
  const int count = static_cast<int>(g->items.size());
  // With a pitch of 48, an exposed strip from y = 100 to 200 gives 96 / 48 = 2 and 196 / 48 = 4,
  // so rows 2 to 4 are painted. The clamps handle strips that reach into the insets.
  const int first = std::clamp((exposed.top() - kVerticalInset) / pitch, 0, count - 1);
  const int last = std::clamp((exposed.bottom() - kVerticalInset) / pitch, 0, count - 1);
  for (int row = first; row <= last; ++row) paintRow(painter, g->items[static_cast<size_t>(row)], rowRect(row));
}

void JunkItemList::paintRow(QPainter& painter, const JunkItem& item, const QRect& r) const {
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  const QColor content = item.isSelected ? QColor(Qt::white) : secondary;
  const qreal centre = r.top() + r.height() / 2.0;

  paintSymbol(painter, QRectF(kInsetH, centre - kCheckSize / 2.0, kCheckSize, kCheckSize),
              item.isSelected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
              item.isSelected ? theme.accent : secondary);
  paintSymbol(painter, QRectF(kInsetH + kCheckSize + kSpacing, centre - kKindSize / 2.0, kKindSize, kKindSize),
              item.isPermissionLocked ? QStringLiteral("lock.shield.fill") : QStringLiteral("folder"),
              item.isPermissionLocked ? ui::system_color::orange() : secondary);

  // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1: in a
  // row 400 wide the symbol starts at 374 and ends at 386, exactly 14 from the edge.
  const int revealLeft = r.right() - kInsetH - kRevealSize + 1;
  paintSymbol(painter, QRectF(revealLeft, centre - kRevealSize / 2.0, kRevealSize, kRevealSize),
              QStringLiteral("arrow.up.right.square"), secondary);
  const QString size = item.formattedSize();
  const QFontMetricsF sizeMetrics(sizeFont());
  const qreal sizeWidth = std::ceil(sizeMetrics.horizontalAdvance(size));
  // The right side is laid out from the edge inwards, so the size keeps its full width and the
  // title and path take what remains.
  const qreal sizeLeft = revealLeft - kSpacing - sizeWidth;
  painter.setFont(sizeFont());
  painter.setPen(content);
  painter.drawText(QRectF(sizeLeft, r.top(), sizeWidth + 1, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, size);

  const qreal textRight = sizeLeft - kSpacing;
  const qreal available = std::max<qreal>(0, textRight - kTextLeft);
  const qreal titleTop = r.top() + kInsetV;
  const int titleHeight = titleLineHeight();
  qreal titleRoom = available;
  // The tag's width and its gap of 6 are taken off before the title is shortened, so a long title
  // is cut and the tag stays clear of the size text.
  if (item.isPermissionLocked) titleRoom = std::max<qreal>(0, available - 6 - adminTagWidth());
  const QString title = ui::elidedLine(item.title, titleFont(), titleRoom);
  painter.setFont(titleFont());
  painter.setPen(content);
  painter.drawText(QRectF(kTextLeft, titleTop, titleRoom, titleHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
  if (item.isPermissionLocked) {
    // Measured on the shortened title, not on item.title, so the tag follows directly after the
    // text that is drawn.
    const qreal tagLeft = kTextLeft + std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title)) + 6;
    const QRectF tag(tagLeft, titleTop + (titleHeight - adminTagHeight()) / 2.0, adminTagWidth(), adminTagHeight());
    painter.fillPath(ui::roundedRect(tag, 3), ui::withAlpha(ui::system_color::orange(), 0.2));
    painter.setFont(adminFont());
    painter.setPen(ui::system_color::orange());
    painter.drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, ui::localized("Admin"));
  }
  painter.setFont(pathFont());
  painter.setPen(secondary);
  painter.drawText(QRectF(kTextLeft, titleTop + titleHeight + 1, available, lineHeight(pathFont())),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ui::elidedLine(platform::displayPath(item.path), pathFont(), available));
}

void JunkItemList::mousePressEvent(QMouseEvent* event) {
  // A left press is kept here: QWidget's own handler ignores presses, which would hand them on to
  // the parent.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = hitTest(event->position().toPoint());
}

void JunkItemList::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const Hit hit = hitTest(event->position().toPoint());
  const Hit pressed = pressed_;
  // Cleared before any return below, so one press can answer at most one release.
  pressed_ = {};
  // Press and release must meet the same part of the same row, so dragging off a part cancels the
  // click. The test for a negative row is needed because two misses would compare as equal.
  if (hit.row < 0 || hit.row != pressed.row || hit.part != pressed.part) return;
  const JunkGroup* g = group();
  // Looked up again and checked, because the index is only meaningful for the items the group has
  // at this moment.
  if (!g || hit.row >= static_cast<int>(g->items.size())) return;
  const JunkItem& item = g->items[static_cast<size_t>(hit.row)];
  switch (hit.part) {
    case Part::checkBox:
    case Part::text:
      emit toggleRequested(item.id);
      break;
    case Part::reveal:
      emit revealRequested(item.path);
      break;
    case Part::none:
      break;
  }
}

void JunkItemList::mouseMoveEvent(QMouseEvent* event) {
  const Hit hit = hitTest(event->position().toPoint());
  setCursor(hit.part == Part::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
  hoveredReveal_ = hit.part == Part::reveal ? hit.row : -1;
  QWidget::mouseMoveEvent(event);
}

void JunkItemList::leaveEvent(QEvent* event) {
  hoveredReveal_ = -1;
  unsetCursor();
  QWidget::leaveEvent(event);
}

bool JunkItemList::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const Hit hit = hitTest(help->pos());
    if (hit.part == Part::reveal) {
      // The text is placed in global coordinates, while the rectangle is in this widget's; the tip
      // goes away once the pointer leaves that rectangle.
      QToolTip::showText(help->globalPos(), ui::localized("Show in File Manager"), this,
                         partRect(hit.row, Part::reveal));
    } else {
      QToolTip::hideText();
      // Ignoring the event lets Qt offer the tool tip request to the parent widget.
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

// ---- JunkGroupCard

JunkGroupCard::JunkGroupCard(QUuid groupId, JunkScanner* junkScanner, ThemeManager* themeManager, QWidget* parent)
    : QWidget(parent), groupId_(groupId), junkScanner_(junkScanner), themeManager_(themeManager) {
  // The labels and buttons start out empty; refresh() at the end fills them, so it has to come
  // after everything it touches has been created.
  setObjectName("junkGroupCard");
  const QColor secondary = ui::secondaryTextColor();
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 14, 14, 14);
  header->setSpacing(12);
  groupCheck_ = new ui::PillButton(QString(), this);
  groupCheck_->setObjectName("groupCheckBox");
  groupCheck_->setPadding(0, 0);
  header->addWidget(groupCheck_, 0, Qt::AlignVCenter);
  icon_ = new QLabel(this);
  icon_->setFixedWidth(24);
  icon_->setAlignment(Qt::AlignCenter);
  header->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = ui::label(QString(), ui::font(14, QFont::Bold), Qt::white, this);
  title_->setObjectName("groupTitle");
  titleRow->addWidget(title_);
  count_ = ui::label(QString(), ui::font(11), secondary, this);
  count_->setObjectName("groupCount");
  titleRow->addWidget(count_);
  titleRow->addStretch(1);
  titles->addLayout(titleRow);
  description_ = ui::label(QString(), ui::font(11), secondary, this);
  description_->setWordWrap(true);
  titles->addWidget(description_);
  header->addLayout(titles, 1);
  size_ = ui::label(QString(), ui::font(14, QFont::Bold), secondary, this);
  size_->setObjectName("groupSelectedSize");
  header->addWidget(size_, 0, Qt::AlignVCenter);
  fold_ = new ui::PillButton(QString(), this);
  fold_->setObjectName("foldButton");
  fold_->setPadding(2, 2);
  fold_->setColors(secondary, Qt::transparent, Qt::transparent);
  header->addWidget(fold_, 0, Qt::AlignVCenter);
  stack->addLayout(header);

  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  divider_ = new care::Divider(body);
  bodyColumn->addWidget(divider_);
  list_ = new JunkItemList(junkScanner_, groupId_, themeManager_, body);
  bodyColumn->addWidget(list_);
  reveal_ = new care::RevealContainer(body, care::RevealContainer::Motion::grow, false, 0, 250, this);
  reveal_->setObjectName("groupRows");
  // Has to agree with the initial value of isExpanded_, from which refresh() picks the chevron.
  reveal_->setRevealed(true, false);
  stack->addWidget(reveal_);

  // Only asks the scanner to change; the check symbol is redrawn by a later refresh().
  connect(groupCheck_, &QAbstractButton::clicked, this, [this] { junkScanner_->toggleGroupSelection(groupId_); });
  connect(fold_, &QAbstractButton::clicked, this, [this] {
    isExpanded_ = !isExpanded_;
    reveal_->setRevealed(isExpanded_);
    // The chevron depends on isExpanded_ and is set only in refresh().
    refresh();
  });
  connect(list_, &JunkItemList::toggleRequested, this,
          [this](const QUuid& itemId) { junkScanner_->toggleItemSelection(groupId_, itemId); });
  connect(list_, &JunkItemList::revealRequested, this,
          [](const platform::Path& path) { platform::workspace().revealInFileManager(path); });
  refresh();
}

const JunkGroup* JunkGroupCard::group() const {
  for (const JunkGroup& group : junkScanner_->junkGroups())
    if (group.id == groupId_) return &group;
  return nullptr;
}

void JunkGroupCard::refresh() {
  const JunkGroup* g = group();
  // When the group is gone, the card keeps its last texts and colours.
  if (!g) return;
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  const QColor secondary = ui::secondaryTextColor();
  const care::GroupCheck check = care::groupCheck(*g);
  groupCheck_->setSymbol(check.icon, 16);
  // The symbol's name is also kept as a property, so it can be read back from the button by name.
  groupCheck_->setProperty("symbolName", check.icon);
  groupCheck_->setColors(check.accent ? theme.accent : secondary, Qt::transparent, Qt::transparent);
  groupCheck_->setToolTip(check.toolTip);
  care::setLabelSymbol(icon_, junk_type::icon(g->type), 18, theme.accent);
  title_->setText(g->title);
  count_->setText(care::selectionCountText(*g));
  description_->setText(g->description);
  size_->setText(g->formattedSelectedSize());
  ui::setLabelColor(size_, g->hasSomeSelected() ? theme.secondaryAccent : secondary);
  const QString chevron = isExpanded_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
  fold_->setSymbol(chevron, 12);
  fold_->setProperty("symbolName", chevron);
  divider_->setColor(theme.border);
  // The rows hold no copy of the data, so a repaint is enough to show changed selections and
  // colours.
  list_->update();
  update();
}

void JunkGroupCard::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ui::ThemeColors theme = ui::currentColors(themeManager_);
  // A card of thousands of rows is far taller than the view: only the band around what is exposed
  // is shaped, so an edge cut off there lies outside the exposed area.
  QRectF band = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QRect exposed = event->rect();
  // With rows 5000 to 5600 exposed, the band runs from 4976 to 5624. The margin of 24 is twice the
  // corner radius, so the rounded ends made by the cut stay out of sight.
  band.setTop(std::max<qreal>(band.top(), exposed.top() - 24));
  band.setBottom(std::min<qreal>(band.bottom(), exposed.bottom() + 24));
  const QPainterPath shape = ui::roundedRect(band, 12);
  painter.fillPath(shape, theme.cardBackground);
  painter.strokePath(shape, QPen(theme.border, 1));
}
