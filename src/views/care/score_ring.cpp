/*
 * Paints the health score as a ring with its percentage in the middle. setScore() is the single
 * entry point: it stores the number and the arc style derived from it and the theme, then asks for
 * a repaint, which reads only these stored values. After a theme change it must therefore be
 * called again, even with the same score.
 */
#include "views/care/score_ring.h"

#include "widgets/colors.h"
#include "widgets/fonts.h"
#include "widgets/texts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ScoreRing::ScoreRing(QWidget* parent) : QWidget(parent) {
  // In a constructor this calls ScoreRing's own sizeHint(), 120 + 2 * 5 = 130 each way, and not
  // that of a derived class.
  setFixedSize(sizeHint());
  setObjectName("scoreRing");
}

void ScoreRing::setScore(int score, const ui::ThemeColors& theme) {
  score_ = score;
  style_ = care::scoreRing(score, theme);
  update();
}

QString ScoreRing::scoreText() const { return QString::number(score_) + QStringLiteral("%"); }

void ScoreRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(kMargin, kMargin, kDiameter, kDiameter);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ui::withAlpha(QColor(Qt::white), 0.08), kLineWidth, Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(frame);

  if (style_.fraction > 0) {
    // Drawn in a frame turned a quarter anticlockwise, so the arc starts at the top; the gradient
    // turns with it.
    painter.save();
    painter.translate(frame.center());
    painter.rotate(-90);
    painter.translate(-frame.center());
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, style_.gradientStart);
    gradient.setColorAt(1, style_.gradientEnd);
    QPainterPath arc;
    // A fraction of 0.75 gives a sweep of -270 degrees.
    const qreal sweep = -360.0 * style_.fraction;  // negative: clockwise on screen
    arc.arcMoveTo(frame, 0);
    arc.arcTo(frame, 0, sweep);
    painter.strokePath(arc, QPen(QBrush(gradient), kLineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.restore();
  }

  const QFont scoreFont = ui::font(30, QFont::Black);
  const QFont captionFont = ui::font(9, QFont::Bold);
  const QFontMetricsF scoreMetrics(scoreFont), captionMetrics(captionFont);
  const qreal blockHeight = scoreMetrics.height() + 2 + captionMetrics.height();
  // Number, gap of 2 and caption are centred as one block.
  const qreal top = frame.center().y() - blockHeight / 2;
  painter.setFont(scoreFont);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, top, width(), scoreMetrics.height()), Qt::AlignCenter | Qt::TextSingleLine, scoreText());
  painter.setFont(captionFont);
  painter.setPen(ui::secondaryTextColor());
  painter.drawText(QRectF(0, top + scoreMetrics.height() + 2, width(), captionMetrics.height()),
                   Qt::AlignCenter | Qt::TextSingleLine, ui::localized("HEALTH"));
}
