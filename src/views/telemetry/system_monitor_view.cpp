/*
 * Builds a scrolling dashboard once and afterwards only pushes new values into its widgets. The
 * constructor creates the cards and panels, connects the monitor's two signals and then calls the
 * same handlers itself, so the page starts with the figures the monitor already holds. Overview
 * data reaches the cards through the telemetry figure functions and the panels as raw statistics,
 * while the load history goes to the processor panel alone. Colours travel separately through
 * recolour(), which changes no figures. With a null monitor the page is still built and themed,
 * but its figures stay empty.
 */
#include "views/telemetry/system_monitor_view.h"

#include "engines/system_monitor.h"
#include "views/telemetry/metric_card.h"
#include "views/telemetry/telemetry_panels.h"
#include "views/telemetry/telemetry_texts.h"
#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/page.h"
#include "widgets/paint.h"
#include "widgets/slim_scroll_bar.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kBadgePadH = 10;
constexpr int kBadgePadV = 5;
constexpr int kBadgeDot = 8;
constexpr int kBadgeSpacing = 6;

// Measuring and painting both take the font from here, so the width computed in sizeHint() fits
// the text that is drawn.
QFont badgeFont() { return ui::font(11, QFont::Medium); }

}  // namespace

// LiveBadge

LiveBadge::LiveBadge(QWidget* parent) : QWidget(parent) {
  setObjectName("liveBadge");
  // The badge is painted for exactly its size hint, so a layout may neither stretch nor squeeze
  // it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString LiveBadge::text() { return QStringLiteral("Live Updating"); }

QSize LiveBadge::sizeHint() const {
  const QFontMetricsF metrics(badgeFont());
  // Left to right: padding, dot, gap, text, padding. A text 70.2 wide gives 20 + 8 + 6 + 70.2 =
  // 104.2, which is rounded up to 105 so that the last letter is not cut off.
  const qreal width = kBadgePadH * 2 + kBadgeDot + kBadgeSpacing + metrics.horizontalAdvance(text());
  const qreal height = kBadgePadV * 2 + std::max<qreal>(kBadgeDot, metrics.height());
  return {int(std::ceil(width)), int(std::ceil(height))};
}

void LiveBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  // The radius is half the height up to 12: a badge 22 high gets 11 and is a full capsule, while
  // one above 24 keeps corners of 12.
  painter.fillPath(ui::roundedRect(bounds, std::min<qreal>(12, bounds.height() / 2)),
                   ui::withAlpha(QColor(Qt::white), 0.04));
  // Without this the default pen would outline the dot. The text needs a pen again, so setPen() is
  // called once more before drawText().
  painter.setPen(Qt::NoPen);
  painter.setBrush(ui::system_color::green());
  painter.drawEllipse(QRectF(kBadgePadH, (bounds.height() - kBadgeDot) / 2, kBadgeDot, kBadgeDot));
  painter.setFont(badgeFont());
  painter.setPen(ui::secondaryTextColor());
  const qreal textLeft = kBadgePadH + kBadgeDot + kBadgeSpacing;
  painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft, bounds.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// SystemMonitorView

SystemMonitorView::SystemMonitorView(SystemMonitor* systemMonitor, ThemeManager* themeManager, QWidget* parent)
    : ui::Page(parent), systemMonitor_(systemMonitor), themeManager_(themeManager) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("telemetryScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width. That matters because the horizontal bar is off and
  // anything wider could not be scrolled to.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  ui::setSlimScrollBar(scroll_->verticalScrollBar());
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(20);

  column->addWidget(buildHeader(content));

  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  cards_[0] = new MetricCard(QStringLiteral("Processor Load"), QString(), QString(), QStringLiteral("cpu"),
                             colors.accent, 0, themeManager_, content);
  cards_[1] = new MetricCard(QStringLiteral("Memory Pressure"), QString(), QString(), QStringLiteral("memorychip"),
                             colors.secondaryAccent, 0, themeManager_, content);
  cards_[2] = new MetricCard(QStringLiteral("Disk Storage"), QString(), QString(), QStringLiteral("internaldrive"),
                             ui::system_color::blue(), 0, themeManager_, content);
  // Equal stretch shares the width left after the two gaps: at 632 points each card gets (632 -
  // 32) / 3 = 200, as long as the cards' own minimum widths allow it.
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(cards_[size_t(i)], 0, i);
    grid->setColumnStretch(i, 1);
    grid->setColumnMinimumWidth(i, 10);
  }
  column->addLayout(grid);

  cpuPanel_ = new CpuHistoryPanel(content);
  column->addWidget(cpuPanel_);
  memoryPanel_ = new MemoryPanel(content);
  column->addWidget(memoryPanel_);
  storagePanel_ = new StoragePanel(content);
  column->addWidget(storagePanel_);
  systemStrip_ = new SystemInfoStrip(content);
  column->addWidget(systemStrip_);
  // Takes up spare height in a tall window, so the panels stay together at the top.
  column->addStretch(1);

  // The scroll area takes ownership of the content here. setWidget() also turns background filling
  // on, so switching it off has to come after this call.
  scroll_->setWidget(content);
  scroll_->widget()->setAutoFillBackground(false);

  if (systemMonitor_) {
    connect(systemMonitor_, &SystemMonitor::overviewChanged, this, &SystemMonitorView::showOverview);
    connect(systemMonitor_, &SystemMonitor::cpuHistoryChanged, this, &SystemMonitorView::showHistory);
  }
  ui::onThemeChange(themeManager_, this, [this] { recolour(); });
  // The panels get their card colours only through recolour(), so it must run once now and not
  // just on the first theme change.
  recolour();
  showOverview();
  showHistory();
}

QWidget* SystemMonitorView::buildHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName("telemetryHeader");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new ui::PageTitles(QStringLiteral("Real-Time Hardware & System Monitor"),
                                    QStringLiteral("Live telemetry of processor load, disk storage, and RAM pressure"),
                                    20, header));
  row->addStretch(1);
  row->addWidget(new LiveBadge(header), 0, Qt::AlignVCenter);
  return header;
}

// Paired with disappeared(), so that the monitor samples only between the two calls.
void SystemMonitorView::appeared() {
  if (systemMonitor_) systemMonitor_->startMonitoring();
}

void SystemMonitorView::disappeared() {
  if (systemMonitor_) systemMonitor_->stopMonitoring();
}

void SystemMonitorView::showOverview() {
  if (!systemMonitor_) return;
  const SystemOverview& overview = systemMonitor_->overview();
  // The order must match cards_: processor, memory, disk. The loop below pairs them by index, so a
  // further card needs a further entry here.
  const telemetry::MetricFigures figures[] = {telemetry::processorLoadFigures(overview.cpu),
                                              telemetry::memoryPressureFigures(overview.memory),
                                              telemetry::storageUseFigures(overview.disk)};
  for (size_t i = 0; i < cards_.size(); ++i) {
    cards_[i]->setValue(figures[i].value);
    cards_[i]->setSubtitle(figures[i].subtitle);
    cards_[i]->setProgress(figures[i].progress);
  }
  memoryPanel_->setMemory(overview.memory);
  storagePanel_->setDisk(overview.disk);
  systemStrip_->setOverview(overview);
}

void SystemMonitorView::showHistory() {
  if (systemMonitor_) cpuPanel_->setHistory(systemMonitor_->cpuHistory());
}

// The disk card is left out because its blue is a fixed system colour. The other two follow the
// theme's accents.
void SystemMonitorView::recolour() {
  const ui::ThemeColors colors = ui::currentColors(themeManager_);
  cards_[0]->setAccentColor(colors.accent);
  cards_[1]->setAccentColor(colors.secondaryAccent);
  cpuPanel_->recolour(colors);
  memoryPanel_->recolour(colors);
  storagePanel_->recolour(colors);
  systemStrip_->recolour(colors);
}
