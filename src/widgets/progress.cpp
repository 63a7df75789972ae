/*
 * Animates a spinner by timer and paints a progress bar from a stored fraction. The spinner's
 * timer is started on show and killed on hide, and each tick turns the angle and asks for a
 * repaint. The bar keeps the fraction as given and limits it only while painting, through
 * barFillWidth.
 */
#include "widgets/progress.h"

#include "widgets/colors.h"
#include "widgets/paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace ui {

Spinner::Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

void Spinner::showEvent(QShowEvent*) {
  // An id of 0 means no timer runs; the check keeps a repeated show event from starting a second
  // one and losing the first id.
  if (!timer_) timer_ = startTimer(50);
}

void Spinner::hideEvent(QHideEvent*) {
  if (timer_) killTimer(timer_);
  timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent*) {
  // The step equals the angle between two of the 12 spokes, so each tick moves the pattern on by
  // one spoke, a full turn in 12 ticks or about 0.6 seconds.
  angle_ = (angle_ + 30) % 360;
  update();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < 12; ++i) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle_ + i * 30);
    painter.setPen(QPen(withAlpha(QColor(Qt::white), 0.15 + 0.85 * i / 11.0), 1.5, Qt::SolidLine, Qt::RoundCap));
    // The round cap adds 0.75 to the outer end at 6, which stays within the 7 from centre to edge.
    painter.drawLine(QPointF(0, -3.5), QPointF(0, -6));
    painter.restore();
  }
}

qreal barFillWidth(double fraction, qreal width) {
  // NaN has to be caught here, since std::clamp would pass it through.
  if (std::isnan(fraction) || width <= 0) return 0;
  return std::clamp(fraction, 0.0, 1.0) * width;
}

ProgressBar::ProgressBar(QWidget* parent, int height) : QWidget(parent), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(height);
}

void ProgressBar::setFraction(double fraction) {
  fraction_ = fraction;
  update();
}

void ProgressBar::setColors(const QColor& track, const QColor& fill) {
  track_ = track;
  fill_ = fill;
  // An invalid end colour makes paintEvent use the plain fill, which undoes an earlier
  // setGradient().
  fillEnd_ = QColor();
  update();
}

void ProgressBar::setGradient(const QColor& fill, const QColor& fillEnd) {
  fill_ = fill;
  fillEnd_ = fillEnd;
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  const qreal radius = r.height() / 2;
  painter.fillPath(roundedRect(r, radius), track_);
  const qreal w = barFillWidth(fraction_, r.width());
  if (w <= 0) return;
  const QRectF fillRect(r.left(), r.top(), w, r.height());
  if (fillEnd_.isValid()) {
    // Spans the whole bar, not just the filled part, so at a fraction of 0.5 the fill ends halfway
    // between the two colours.
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, fill_);
    gradient.setColorAt(1, fillEnd_);
    painter.fillPath(roundedRect(fillRect, radius), gradient);
  } else {
    painter.fillPath(roundedRect(fillRect, radius), fill_);
  }
}

}  // namespace ui
