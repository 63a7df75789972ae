#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QSizeF>
#include <QVector>
#include <QWidget>

// The points of the load line in a chart of `size`: sample i of n at x = i × w / (n - 1) and
// y = h - v / 100 × h (0 % on the bottom edge, 100 % on the top), oldest at the left; values are not
// clamped. Empty for fewer than two samples.
QPolygonF cpuHistoryPolyline(const QVector<double>& samples, const QSizeF& size);

// The processor load history as a line stroked with a gradient from `start` (left) to `end`
// (right) on a faint rounded box, 80 points high.
class CpuHistoryChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int chartHeight = 80;

  explicit CpuHistoryChart(QWidget* parent = nullptr);
  void setSamples(const QVector<double>& samples);
  void setColors(const QColor& start, const QColor& end);
  const QVector<double>& samples() const { return samples_; }
  QColor startColor() const { return start_; }
  QColor endColor() const { return end_; }
  QPolygonF polyline() const { return cpuHistoryPolyline(samples_, size()); }
  QSize sizeHint() const override { return {300, chartHeight}; }
  QSize minimumSizeHint() const override { return {0, chartHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void draw(QPainter& painter) const;

  QVector<double> samples_;
  QColor start_;
  QColor end_;
  QImage cache_;  // the drawing at the device pixel ratio; null when stale
};
