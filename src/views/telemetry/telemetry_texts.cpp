/*
 * Turns processor, memory and disk statistics into the strings and bar fractions of the metric
 * cards, reading each usage percentage once so that the text and the bar agree.
 */
#include "views/telemetry/telemetry_texts.h"

namespace telemetry {

// QString::asprintf formats numbers in the C locale, not the default QLocale.
QString wholePercentText(double percent) { return QString::asprintf("%.0f%%", percent); }

QString decimalPercentText(double percent) { return QString::asprintf("%.1f%%", percent); }

QString hoursText(double hours) { return QString::asprintf("%.1f hours", hours); }

// A total of 17.8 with parts 12.4 and 5.4 gives "17.8%", "User: 12% | System: 5%" and a bar of
// 0.178. The parts are rounded separately, so they need not add up to the total.
MetricFigures processorLoadFigures(const CPUStats& cpu) {
  const double total = cpu.totalUsagePercent();
  return {decimalPercentText(total),
          QStringLiteral("User: ") + wholePercentText(cpu.userPercent) + QStringLiteral(" | System: ") +
              wholePercentText(cpu.systemPercent),
          total / 100};
}

MetricFigures memoryPressureFigures(const MemoryStats& memory) {
  const double percent = memory.usagePercent();
  return {memory.formattedUsed(),
          QStringLiteral("of ") + memory.formattedTotal() + QStringLiteral(" (") + wholePercentText(percent) +
              QStringLiteral(")"),
          percent / 100};
}

MetricFigures storageUseFigures(const DiskStats& disk) {
  const double percent = disk.usagePercent();
  return {disk.formattedUsed(),
          QStringLiteral("of ") + disk.formattedTotal() + QStringLiteral(" (") + wholePercentText(percent) +
              QStringLiteral(")"),
          percent / 100};
}

}  // namespace telemetry
