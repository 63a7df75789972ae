/*
 * Draws a load history into an off-screen image and copies that image to the widget on each paint.
 * New samples, changed colours and a resize null the image, and the next paint event renders it
 * again through draw(). Other repaints reuse the image, so whatever alters the drawing must drop
 * the cache first.
 */
#include "views/telemetry/cpu_history_chart.h"

#include "widgets/colors.h"
#include "widgets/paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

QPolygonF cpuHistoryPolyline(const QVector<double>& samples, const QSizeF& size) {
  QPolygonF points;
  const qsizetype n = samples.size();
  // Two samples are the minimum because the step below divides by n - 1.
  if (n < 2) return points;
  const qreal w = size.width();
  const qreal h = size.height();
  const qreal dx = w / qreal(n - 1);
  points.reserve(n);
  // With five samples in a 300 by 80 chart the step is 75, so a load of 25 at index 2 lands at
  // (150, 60).
  for (qsizetype i = 0; i < n; ++i) points.append(QPointF(qreal(i) * dx, h - samples[i] / 100.0 * h));
  return points;
}

CpuHistoryChart::CpuHistoryChart(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(chartHeight);
}

void CpuHistoryChart::setSamples(const QVector<double>& samples) {
  samples_ = samples;
  cache_ = QImage();
  update();
}

void CpuHistoryChart::setColors(const QColor& start, const QColor& end) {
  if (start == start_ && end == end_) return;
  start_ = start;
  end_ = end;
  cache_ = QImage();
  update();
}

void CpuHistoryChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cache_ = QImage();
}

void CpuHistoryChart::draw(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  // The clip also cuts off the parts of the line, values outside 0 to 100 included, that would
  // leave the box.
  painter.setClipPath(ui::roundedRect(area, 8));
  painter.fillRect(area, ui::withAlpha(QColor(Qt::white), 0.02));

  const QPolygonF line = polyline();
  if (line.isEmpty()) return;
  QLinearGradient gradient(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
  gradient.setColorAt(0, start_);
  gradient.setColorAt(1, end_);
  QPen pen(QBrush(gradient), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
}

void CpuHistoryChart::paintEvent(QPaintEvent*) {
  const qreal dpr = devicePixelRatioF();
  // A changed pixel ratio, as on a move to another screen, also makes the image stale.
  if (cache_.isNull() || cache_.devicePixelRatio() != dpr) {
    cache_ = ui::transparentImage(size(), dpr);
    QPainter offscreen(&cache_);
    draw(offscreen);
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), cache_);
}
