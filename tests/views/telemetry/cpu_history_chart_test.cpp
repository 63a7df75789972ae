/*
 * Checks the processor history chart in two steps: first the function that turns samples into
 * points, then the pixels the widget paints from them. The widget is rendered into an image
 * without being shown, and single pixels tell whether the line, its gradient or just the box is
 * there.
 */
#include "views/telemetry/cpu_history_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// A plain vector lets the result be compared with the expected lists in the table.
std::vector<QPointF> points(const QPolygonF& polygon) { return {polygon.begin(), polygon.end()}; }

// The chart rendered at a pixel ratio of 1.
QImage rendered(CpuHistoryChart& chart) {
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  // Drawing without the window background flag leaves the black fill wherever the chart paints
  // nothing.
  chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace

// Sample i of n lies at x = i * width / (n - 1) and y = height - value / 100 * height. For 150
// that is 80 - 120 = -40, above the box, and for -25 it is 80 + 20 = 100, below it. A single
// sample has no span to divide, so it gives no points.
TEST(CpuHistoryPolyline, PointsForTheSamples) {
  const QSizeF size(300, 80);
  struct Case {
    const char* name;
    QVector<double> samples;
    std::vector<QPointF> expected;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"one sample draws nothing", {50}, {}},
      {"two samples span the width", {0, 100}, {{0, 80}, {300, 0}}},
      {"100 % on the top edge, 0 % on the bottom", {100, 0, 100}, {{0, 0}, {150, 80}, {300, 0}}},
      {"values outside 0...100 are not clamped", {150, -25}, {{0, -40}, {300, 100}}},
      {"a quarter", {25, 25}, {{0, 60}, {300, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(points(cpuHistoryPolyline(c.samples, size)), c.expected);
  }
}

// Twenty samples have 19 gaps, so the step is 10 points at width 190 and 20 at 380.
TEST(CpuHistoryPolyline, TwentySamplesSpreadOverTheWidthGiven) {
  const QVector<double> zeros(20, 0.0);
  for (qreal width : {190.0, 380.0}) {
    const QPolygonF line = cpuHistoryPolyline(zeros, QSizeF(width, 80));
    ASSERT_EQ(line.size(), 20);
    for (int i = 0; i < 20; ++i) {
      EXPECT_DOUBLE_EQ(line[i].x(), i * width / 19) << i;
      EXPECT_DOUBLE_EQ(line[i].y(), 80) << i;
    }
  }
}

TEST(CpuHistoryChart, PaintsOnlyTheBoxForFewerThanTwoSamples) {
  CpuHistoryChart chart;
  chart.resize(200, CpuHistoryChart::chartHeight);
  chart.setColors(Qt::red, Qt::blue);
  chart.setSamples({100});
  const QImage image = rendered(chart);
  // One interior pixel serves as the reference, since the box's exact colour doesn't matter, just
  // that it is uniform.
  const QRgb inside = image.pixel(100, 40);
  for (int x = 10; x < 190; x += 10)
    for (int y = 10; y < 70; y += 5) ASSERT_EQ(image.pixel(x, y), inside) << x << "," << y;
}

TEST(CpuHistoryChart, StrokesAFullLoadAlongTheTopFromStartToEndColour) {
  CpuHistoryChart chart;
  chart.resize(200, CpuHistoryChart::chartHeight);
  chart.setColors(QColor(255, 0, 0), QColor(0, 0, 255));
  chart.setSamples({100, 100});
  const QImage image = rendered(chart);
  // The line runs along y = 0, so part of its stroke falls outside the image. The limits therefore
  // ask for a clear tint and not for the full colour. At x = 20 the gradient is a tenth of the way
  // along, so red must outweigh blue.
  const QColor left = image.pixelColor(20, 0);
  const QColor right = image.pixelColor(180, 0);
  EXPECT_GT(left.red(), 100);
  EXPECT_GT(left.red(), left.blue());
  EXPECT_GT(right.blue(), 100);
  EXPECT_GT(right.blue(), right.red());
  // Nothing below the line: the middle shows the box.
  EXPECT_LT(image.pixelColor(100, 40).red(), 20);
  EXPECT_LT(image.pixelColor(100, 40).blue(), 20);

  // A new history replaces the drawing.
  chart.setSamples({0, 0});
  const QImage bottom = rendered(chart);
  EXPECT_LT(bottom.pixelColor(20, 0).red(), 20);
  // Zero load lies at y = 80, just past the last row, so row 79 catches the upper part of the
  // stroke.
  EXPECT_GT(bottom.pixelColor(20, 79).red(), 100);
}
