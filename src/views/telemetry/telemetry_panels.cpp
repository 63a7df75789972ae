/*
 * Assembles the dashboard's framed panels and the strip beneath them. Each constructor creates its
 * widgets once, with empty texts, and keeps pointers to those that change later; the setters then
 * overwrite the texts by position. The order in which pills and labels are created is therefore
 * tied to the indices used in the setters, and both must change together. Theme colours arrive
 * only through recolour(), which the owner has to call after construction as well as on a theme
 * change.
 */
#include "views/telemetry/telemetry_panels.h"

#include "platform/formatters.h"
#include "views/telemetry/cpu_history_chart.h"
#include "views/telemetry/metric_card.h"
#include "views/telemetry/telemetry_texts.h"
#include "widgets/fonts.h"
#include "widgets/labels.h"
#include "widgets/panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Used when a header is built and again when it is tinted, so a theme change does not alter the
// symbol's size.
constexpr int kHeaderSymbolSize = 14;

// The symbol is set a second time because the constructor call carries no size or tint for it.
// Panels whose tint follows the theme pass an invalid QColor here and supply the real one in
// recolour().
ui::SymbolTextLabel* panelHeader(const QString& symbol, const QString& title, const QColor& tint, QWidget* parent) {
  auto* header = new ui::SymbolTextLabel(symbol, title, ui::font(14, QFont::DemiBold), Qt::white, parent);
  header->setSymbol(symbol, kHeaderSymbolSize, tint);
  header->setSpacing(8);
  return header;
}

// Four pills sharing a row's width, 20 points apart.
QHBoxLayout* pillRow(std::vector<MemoryStatPill*>& pills, QWidget* parent,
                     std::initializer_list<std::pair<const char*, QColor>> titles) {
  // The row has no parent yet, so the caller must add it to a layout. The pills already belong to
  // the panel passed as parent.
  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  for (const auto& [title, color] : titles) {
    auto* pill = new MemoryStatPill(QString::fromUtf8(title), QString(), color, parent);
    // Equal stretch gives equal widths: a row 460 wide leaves 460 - 3 * 20 = 400, or 100 for each
    // pill.
    row->addWidget(pill, 1);
    // Pills are appended in title order, which is the order the panels' setters rely on.
    pills.push_back(pill);
  }
  return row;
}

}  // namespace

// TelemetryPanel

TelemetryPanel::TelemetryPanel(QWidget* parent) : ui::Panel(parent) {
  setCornerRadius(12);
  // Passing the panel installs the column as its layout. Derived constructors run after this one
  // and can therefore add to column() straight away.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(12);
}

// Colours the frame only. Overrides call this first and then tint their own parts; a panel with
// fixed tints, such as the storage panel, needs no override.
void TelemetryPanel::recolour(const ui::ThemeColors& colors) { setColors(colors.cardBackground, colors.border); }

// CpuHistoryPanel

CpuHistoryPanel::CpuHistoryPanel(QWidget* parent) : TelemetryPanel(parent) {
  setObjectName("cpuHistoryPanel");
  auto* header = new QHBoxLayout;
  header_ = panelHeader("chart.xyaxis.line", QStringLiteral("CPU Activity History"), QColor(), this);
  header->addWidget(header_);
  header->addStretch(1);
  // Twenty samples two seconds apart.
  caption_ = ui::label(QStringLiteral("Last 40 Seconds"), ui::font(11), ui::secondaryTextColor(), this);
  caption_->setObjectName("cpuHistoryCaption");
  header->addWidget(caption_);
  column()->addLayout(header);

  chart_ = new CpuHistoryChart(this);
  chart_->setObjectName("cpuHistoryChart");
  column()->addWidget(chart_);
}

// The complete history is handed on each time; the panel neither appends to it nor trims it.
void CpuHistoryPanel::setHistory(const QVector<double>& history) { chart_->setSamples(history); }

void CpuHistoryPanel::recolour(const ui::ThemeColors& colors) {
  TelemetryPanel::recolour(colors);
  // The header's current symbol name is passed back in, so that only the tint changes.
  header_->setSymbol(header_->symbol(), kHeaderSymbolSize, colors.accent);
  chart_->setColors(colors.accent, colors.secondaryAccent);
}

// MemoryPanel

MemoryPanel::MemoryPanel(QWidget* parent) : TelemetryPanel(parent) {
  setObjectName("memoryPanel");
  auto* header = new QHBoxLayout;
  header_ = panelHeader("memorychip.fill", QStringLiteral("Memory Allocation"), QColor(), this);
  header->addWidget(header_);
  header->addStretch(1);
  column()->addLayout(header);
  // setMemory() addresses these pills as 0 to 3 in this order.
  column()->addLayout(pillRow(pills_, this,
                              {{"Active", ui::system_color::green()},
                               {"Wired", ui::system_color::orange()},
                               {"Compressed", ui::system_color::purple()},
                               {"Free", ui::system_color::blue()}}));
}

// Only the active figure is formatted here from its byte count; the other three come from the
// statistics as finished text.
void MemoryPanel::setMemory(const MemoryStats& memory) {
  pills_[0]->setValue(platform::formatMemoryBytes(memory.activeBytes));
  pills_[1]->setValue(memory.formattedWired());
  pills_[2]->setValue(memory.formattedCompressed());
  pills_[3]->setValue(memory.formattedFree());
}

void MemoryPanel::recolour(const ui::ThemeColors& colors) {
  TelemetryPanel::recolour(colors);
  header_->setSymbol(header_->symbol(), kHeaderSymbolSize, colors.secondaryAccent);
}

// StoragePanel

StoragePanel::StoragePanel(QWidget* parent) : TelemetryPanel(parent) {
  setObjectName("storagePanel");
  auto* header = new QHBoxLayout;
  // No pointer to this header is kept, since its blue does not depend on the theme and nothing
  // updates it later.
  header->addWidget(
      panelHeader("internaldrive.fill", QStringLiteral("Disk Storage Allocation"), ui::system_color::blue(), this));
  header->addStretch(1);
  total_ = ui::label(QString(), ui::font(11), ui::secondaryTextColor(), this);
  total_->setObjectName("storageTotal");
  header->addWidget(total_);
  column()->addLayout(header);
  column()->addLayout(pillRow(pills_, this,
                              {{"Used Space", ui::system_color::blue()},
                               {"Available", ui::system_color::green()},
                               {"Purgeable", ui::system_color::purple()},
                               {"Physical Free", ui::system_color::cyan()}}));
}

// The total goes into the header's label and the four parts into the pills, in the order the
// constructor created them.
void StoragePanel::setDisk(const DiskStats& disk) {
  total_->setText(QStringLiteral("Total: ") + disk.formattedTotal());
  pills_[0]->setValue(disk.formattedUsed());
  pills_[1]->setValue(disk.formattedFree());
  pills_[2]->setValue(disk.formattedPurgeable());
  pills_[3]->setValue(disk.formattedRawFree());
}

// SystemInfoStrip

SystemInfoStrip::SystemInfoStrip(QWidget* parent) : ui::Panel(parent) {
  setObjectName("systemInfoStrip");
  setCornerRadius(10);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(24);
  const char* const labels[] = {"Computer Name", "System Version", "System Uptime"};
  for (const char* text : labels) {
    // values_ is still empty on the first pass only, so a separator goes before the second and
    // third columns: three values, two separators.
    if (!values_.empty()) {
      auto* separator = new ui::Panel(this);
      // A square-cornered panel one point wide serves as a vertical line. It gets its colour in
      // recolour().
      separator->setCornerRadius(0);
      separator->setFixedSize(1, 24);
      row->addWidget(separator);
      separators_.push_back(separator);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(ui::label(QString::fromUtf8(text), ui::font(10, QFont::Medium), ui::secondaryTextColor(), this));
    QLabel* value = ui::label(QString(), ui::font(12, QFont::DemiBold), Qt::white, this);
    column->addWidget(value);
    row->addLayout(column);
    values_.push_back(value);
  }
  // Keeps the columns at the leading edge and leaves the spare width behind them.
  row->addStretch(1);
}

// The indices follow the captions in the constructor: name, version, uptime.
void SystemInfoStrip::setOverview(const SystemOverview& overview) {
  values_[0]->setText(overview.hostName);
  values_[1]->setText(overview.osVersion);
  values_[2]->setText(telemetry::hoursText(overview.uptimeHours));
}

void SystemInfoStrip::recolour(const ui::ThemeColors& colors) {
  setColors(colors.cardBackground, colors.border);
  // The border colour is used as the fill here, because the fill is what shows as the line.
  for (ui::Panel* separator : separators_) separator->setColors(colors.border, Qt::transparent);
}
