/*
 * Draws the window's first column: the logo, a list of sections and a footer with live load and
 * disk figures. A click on a row updates the selected section and emits sectionChosen, while
 * setSelectedSection moves the highlight from outside without a signal. The footer copies the
 * monitor's overview into its labels whenever the monitor reports a change. Colours are looked up
 * from the theme manager at paint or refresh time, so a theme change needs little more than a
 * repaint.
 */
#include "app/sidebar.h"

#include "widgets/alerts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/slim_scroll_bar.h"
#include "engines/system_monitor.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

// A bar 200 wide at 42 percent gives 84; at 0.5 percent the result would be 1, so the minimum of 2
// keeps a sliver visible. There is no upper bound here; DiskBar::fillWidth adds it.
double diskFillWidth(double barWidth, double usagePercent) {
  return std::max(2.0, barWidth * usagePercent / 100.0);
}

// The doubled percent sign prints one literal sign, so 41.6 becomes "CPU: 42%".
QString cpuFooterText(double percent) { return QString::asprintf("CPU: %.0f%%", percent); }
QString ramFooterText(double percent) { return QString::asprintf("RAM: %.0f%%", percent); }

namespace sidebar_detail {

// One section row: symbol in a 20-point frame, title, accent and white when selected.
class SectionDelegate : public QStyledItemDelegate {
 public:
  SectionDelegate(ThemeManager* themeManager, QObject* parent) : QStyledItemDelegate(parent), themeManager_(themeManager) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 30}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The view uses the same painter for its other rows, so the font, pen and hints set here are
    // undone by restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight is inset from the cell: a cell 210 by 30 gives a rounded row of 194 by 28,
    // which leaves a gap of 2 between neighbouring highlights.
    const QRectF row = QRectF(option.rect).adjusted(8, 1, -8, -1);
    if (selected || hovered) {
      QPainterPath path;
      path.addRoundedRect(row, 6, 6);
      // Selection wins over hover, so moving the mouse over the selected row does not dim it.
      painter->fillPath(path, ui::withAlpha(QColor(Qt::white), selected ? 0.10 : 0.04));
    }
    const ui::ThemeColors colors = ui::currentColors(themeManager_);
    const QColor symbolColor = selected ? colors.accent : ui::secondaryTextColor();
    const int x = static_cast<int>(row.left()) + 8;
    const QPixmap symbol =
        ui::symbolPixmap(index.data(kSectionSymbolRole).toString(), 14, symbolColor, painter->device()->devicePixelRatioF());
    // The 14-point symbol is centred in its 20-point frame by an offset of 3, half of the 6 left
    // over, and 7 is half its height. The title starts 10 after that frame, at x + 30; since x is
    // already 8 inside the row, taking 38 off the width ends the text at the row's right edge.
    painter->drawPixmap(QPointF(x + 3, row.center().y() - 7), symbol);
    painter->setFont(ui::font(13, selected ? QFont::DemiBold : QFont::Normal));
    painter->setPen(selected ? QColor(Qt::white) : ui::secondaryTextColor());
    painter->drawText(QRectF(x + 30, row.top(), row.width() - 38, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

 private:
  ThemeManager* themeManager_;
};

// The 4-point capsule track with the accent fill of the disk usage.
class DiskBar : public QWidget {
 public:
  DiskBar(ThemeManager* themeManager, QWidget* parent) : QWidget(parent), themeManager_(themeManager) {
    setObjectName("diskBar");
    setFixedHeight(4);
  }
  void setUsagePercent(double percent) {
    usagePercent_ = percent;
    update();
  }
  // Caps the fill at the track: 120 percent of a bar 162 wide would be 194.4, and 162 is returned.
  double fillWidth() const { return std::min<double>(width(), diskFillWidth(width(), usagePercent_)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(track, ui::withAlpha(QColor(Qt::white), 0.08));
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, fillWidth(), 4), 2, 2);
    painter.fillPath(fill, ui::currentColors(themeManager_).accent);
  }

 private:
  ThemeManager* themeManager_;
  double usagePercent_ = 0;
};

// CPU and memory load, the disk bar and the disk figures of the monitor's latest overview.
class TelemetryFooter : public QWidget {
 public:
  TelemetryFooter(ThemeManager* themeManager, SystemMonitor* monitor, QWidget* parent)
      : QWidget(parent), themeManager_(themeManager), monitor_(monitor) {
    setObjectName("telemetryFooter");
    auto* column = new QVBoxLayout(this);
    // The card in paintEvent is inset by 12, so a margin of 24 leaves 12 of padding between its
    // edge and the content.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    auto* loads = new QHBoxLayout;
    loads->setSpacing(4);
    cpu_ = ui::label({}, ui::font(10, QFont::Medium), ui::secondaryTextColor(), this);
    cpu_->setObjectName("cpuText");
    ram_ = ui::label({}, ui::font(10, QFont::Medium), ui::secondaryTextColor(), this);
    ram_->setObjectName("ramText");
    loads->addWidget(ui::symbolLabel("cpu", 10, ui::secondaryTextColor(), this));
    loads->addWidget(cpu_);
    loads->addStretch(1);
    loads->addWidget(ui::symbolLabel("memorychip", 10, ui::secondaryTextColor(), this));
    loads->addWidget(ram_);
    column->addLayout(loads);
    bar_ = new DiskBar(themeManager_, this);
    column->addWidget(bar_);
    // A widget and not a bare layout, because the tooltip set in refresh needs a widget to cover
    // both disk texts and the space between them.
    auto* diskRow = new QWidget(this);
    diskRow->setObjectName("diskRow");
    auto* disk = new QHBoxLayout(diskRow);
    disk->setContentsMargins(0, 0, 0, 0);
    used_ = ui::label({}, ui::font(9), ui::secondaryTextColor(), diskRow);
    used_->setObjectName("diskUsedText");
    free_ = ui::label({}, ui::font(9), Qt::white, diskRow);
    free_->setObjectName("diskFreeText");
    disk->addWidget(used_);
    disk->addStretch(1);
    disk->addWidget(free_);
    column->addWidget(diskRow);
    diskRow_ = diskRow;
    // With this as the context object, Qt drops the connection when the footer is destroyed.
    if (monitor_) connect(monitor_, &SystemMonitor::overviewChanged, this, [this] { refresh(); });
    ui::onThemeChange(themeManager_, this, [this] { refresh(); });
    // Fills in the first values without waiting for a signal. It must come after every label and
    // the bar exist, since refresh writes through those pointers and they have no default value.
    refresh();
  }

  // Runs for new figures and for theme changes alike. Without a monitor it returns at once: the
  // texts stay empty and the bar keeps its minimum fill.
  void refresh() {
    if (!monitor_) return;
    const SystemOverview& overview = monitor_->overview();
    cpu_->setText(cpuFooterText(overview.cpu.totalUsagePercent()));
    ram_->setText(ramFooterText(overview.memory.usagePercent()));
    used_->setText(QStringLiteral("Disk: ") + overview.disk.formattedUsed() + QStringLiteral(" used"));
    free_->setText(overview.disk.formattedFree() + QStringLiteral(" free"));
    ui::setLabelColor(free_, ui::currentColors(themeManager_).secondaryAccent);
    diskRow_->setToolTip(QStringLiteral("Total Available: ") + overview.disk.formattedFree() + QStringLiteral(" (") +
                         overview.disk.formattedRawFree() + QStringLiteral(" unallocated + ") +
                         overview.disk.formattedPurgeable() + QStringLiteral(" purgeable snapshots)"));
    bar_->setUsagePercent(overview.disk.usagePercent());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(12, 12, -12, -12);
    QPainterPath background;
    background.addRoundedRect(card, 10, 10);
    painter.fillPath(background, ui::withAlpha(QColor(Qt::white), 0.03));
  }

 private:
  ThemeManager* themeManager_;
  SystemMonitor* monitor_;
  QLabel* cpu_;
  QLabel* ram_;
  QLabel* used_;
  QLabel* free_;
  QWidget* diskRow_;
  DiskBar* bar_;
};

// The 32-point logo: the "app-icon" image, else the application icon, else the white sun.
QPixmap logoPixmap(qreal dpr) {
  const int side = 32;
  QPixmap source(QStringLiteral(":/app-icon.png"));
  if (source.isNull()) {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) source = icon.pixmap(QSize(side, side), dpr);
  }
  // The size is in device pixels: at a ratio of 2 the pixmap is 64 by 64, while the drawing below
  // still uses coordinates from 0 to 32.
  QPixmap out(QSize(side, side) * dpr);
  out.setDevicePixelRatio(dpr);
  // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (source.isNull()) {
    const QPixmap sun = ui::symbolPixmap("sun.max.fill", 18, Qt::white, dpr);
    painter.drawPixmap(QPointF((side - 18) / 2.0, (side - 18) / 2.0), sun);
    return out;
  }
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
  painter.setClipPath(clip);
  // Keeps the proportions and centres the result: a 512 by 256 image becomes 32 by 16, drawn 8
  // below the top.
  const QSizeF fitted = QSizeF(source.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
  painter.drawPixmap(QRectF((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted.width(), fitted.height()),
                     source, QRectF(source.rect()));
  return out;
}

}  // namespace sidebar_detail

SidebarView::SidebarView(ThemeManager* themeManager, SystemMonitor* systemMonitor, QWidget* parent)
    : QWidget(parent), themeManager_(themeManager) {
  setObjectName("sidebar");
  setMinimumWidth(210);
  setMaximumWidth(270);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 16, 16, 8);
  header->setSpacing(10);
  auto* logo = logo_ = new QLabel(this);
  logo->setObjectName("logo");
  logo->setFixedSize(32, 32);
  logo->setPixmap(sidebar_detail::logoPixmap(devicePixelRatioF()));
  auto* shadow = new QGraphicsDropShadowEffect(logo);
  shadow->setColor(QColor::fromRgbF(1.0f, 0.35f, 0.15f, 0.35f));
  shadow->setBlurRadius(6);
  shadow->setOffset(0, 1);
  logo->setGraphicsEffect(shadow);
  header->addWidget(logo);
  auto* wordmark = new QVBoxLayout;
  wordmark->setSpacing(1);
  QFont titleFont = ui::font(14, QFont::Black);
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 3.8);
  wordmark->addWidget(ui::label(QStringLiteral("LUCIGRAM"), titleFont, Qt::white, this));
  QFont subtitleFont = ui::font(9, QFont::Bold);
  subtitleFont.setLetterSpacing(QFont::AbsoluteSpacing, 6.2);
  wordmark->addWidget(ui::label(QStringLiteral("LINUX"), subtitleFont, QColor::fromRgbF(0.65f, 0.72f, 0.82f), this));
  header->addLayout(wordmark);
  header->addStretch(1);
  column->addLayout(header);

  auto* divider = new QWidget(this);
  divider->setObjectName("sidebarDivider");
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  column->addWidget(divider);

  list_ = new QListWidget(this);
  list_->setObjectName("sectionList");
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // The view does not take ownership of a delegate, so the list is also passed as its parent to
  // delete it.
  list_->setItemDelegate(new sidebar_detail::SectionDelegate(themeManager_, list_));
  list_->setStyleSheet("QListWidget { background: transparent; outline: 0; }");
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui::setSlimScrollBar(list_->verticalScrollBar());
  list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Row n holds allCases()[n]. The row handler below and setSelectedSection both rely on this, so
  // the list must not be sorted, filtered or given extra rows.
  for (NavigationSection section : navigation_section::allCases()) {
    auto* row = new QListWidgetItem(navigation_section::rawValue(section), list_);
    row->setData(kSectionSymbolRole, navigation_section::iconName(section));
  }
  // Done before the handler is connected, so building the sidebar emits no sectionChosen. Row 0
  // matches the initial value of selected_.
  list_->setCurrentRow(0);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Qt reports row -1 when the list has no current item, and that would be no valid index.
    if (row < 0) return;
    const NavigationSection section = navigation_section::allCases().at(static_cast<size_t>(row));
    if (section == selected_) return;
    // Stored before the signal, so a slot that asks for selectedSection already gets the new one.
    selected_ = section;
    emit sectionChosen(section);
  });
  column->addWidget(list_, 1);

  footer_ = new sidebar_detail::TelemetryFooter(themeManager_, systemMonitor, this);
  column->addWidget(footer_);

  // The divider fills itself from its palette, so its colour has to be pushed in again. The rows
  // and the background read the theme while painting and only need an update.
  auto recolour = [this, divider] {
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, ui::currentColors(themeManager_).border);
    divider->setPalette(p);
    list_->viewport()->update();
    update();
  };
  ui::onThemeChange(themeManager_, this, recolour);
  recolour();
}

QWidget* SidebarView::footer() const { return footer_; }

// The window's way in: it moves the highlight without emitting sectionChosen, so a section set
// from outside is not reported back as a user's choice. The row is the section's position in
// allCases; duplicates, for example, is row 2.
void SidebarView::setSelectedSection(NavigationSection section) {
  selected_ = section;
  const auto& cases = navigation_section::allCases();
  const int row = static_cast<int>(std::find(cases.begin(), cases.end(), section) - cases.begin());
  if (list_->currentRow() != row) {
    // Silences currentRowChanged only for this change; the blocker ends with the block.
    const QSignalBlocker blocker(list_);
    list_->setCurrentRow(row);
  }
  list_->viewport()->update();
}

// The logo can come from the application icon, so it is rebuilt when that icon changes while the
// sidebar exists.
void SidebarView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowIconChange) logo_->setPixmap(sidebar_detail::logoPixmap(devicePixelRatioF()));
}

void SidebarView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The application icon is set when launching finishes, after the window is built.
  logo_->setPixmap(sidebar_detail::logoPixmap(devicePixelRatioF()));
}

void SidebarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::currentColors(themeManager_).background);
}
