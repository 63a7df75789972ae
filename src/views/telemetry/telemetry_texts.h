#pragma once

#include "model/telemetry.h"

#include <QString>

// The figures of the telemetry page as text. Percent and decimal texts use a decimal point and
// plain digits whatever the user's locale.
namespace telemetry {

// A percentage rounded to a whole number ("63%").
QString wholePercentText(double percent);
// A percentage with one decimal ("37.4%").
QString decimalPercentText(double percent);
// Hours with one decimal ("36.4 hours").
QString hoursText(double hours);

// What one metric card shows: its figure, its detail line and how full its bar is (a fraction).
struct MetricFigures {
  QString value;
  QString subtitle;
  double progress = 0;
};
// "37.4%", "User: 12% | System: 5%" (the measured parts, unclamped).
MetricFigures processorLoadFigures(const CPUStats& cpu);
// The used memory, "of 16 GB (63%)".
MetricFigures memoryPressureFigures(const MemoryStats& memory);
// The used space of the volume, "of 500 GB (45%)".
MetricFigures storageUseFigures(const DiskStats& disk);

}  // namespace telemetry
