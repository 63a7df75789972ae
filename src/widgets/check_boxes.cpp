/*
 * Paints a check box from proportions of its rectangle, and wraps that painting in a button that
 * holds a state without ever changing it on its own. A click leaves as toggleRequested(), and the
 * picture changes when the owner calls setState().
 */
#include "widgets/check_boxes.h"

#include "widgets/colors.h"
#include "widgets/paint.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ui {

void paintCheckBox(QPainter& painter, const QRectF& box, CheckState state, const QColor& accent) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inward, the 1 wide outline stays inside the box instead of being cut at the
  // widget's edge.
  const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = box.width() * 0.25;
  const QPainterPath path = roundedRect(r, radius);
  if (state == CheckState::off) {
    painter.fillPath(path, withAlpha(QColor(Qt::white), 0.06));
    painter.strokePath(path, QPen(withAlpha(QColor(Qt::white), 0.45), 1.0));
  } else {
    painter.fillPath(path, accent);
    // The stroke is an eighth of the box, 2 for a width of 16; below a width of 12 the floor of
    // 1.5 takes over.
    QPen pen(Qt::white, std::max<qreal>(1.5, box.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const qreal w = box.width(), h = box.height();
    if (state == CheckState::on) {
      QPainterPath mark;
      // Fractions of the box keep the mark's shape at other sizes; in a 16 box it runs from about
      // (4, 8.3) through (6.9, 11.2) to (12.2, 5.1).
      mark.moveTo(box.left() + w * 0.25, box.top() + h * 0.52);
      mark.lineTo(box.left() + w * 0.43, box.top() + h * 0.70);
      mark.lineTo(box.left() + w * 0.76, box.top() + h * 0.32);
      painter.drawPath(mark);
    } else {
      painter.drawLine(QPointF(box.left() + w * 0.28, box.center().y()),
                       QPointF(box.right() - w * 0.28, box.center().y()));
    }
  }
  painter.restore();
}

MirrorCheckBox::MirrorCheckBox(QWidget* parent, int side) : QAbstractButton(parent), side_(side) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Signal to signal: state_ is not touched here.
  connect(this, &QAbstractButton::clicked, this, &MirrorCheckBox::toggleRequested);
  trackKeyboardFocus(this);
}

void MirrorCheckBox::setState(CheckState state) {
  if (state == state_) return;
  state_ = state;
  update();
}

void MirrorCheckBox::setAccent(const QColor& accent) {
  accent_ = accent;
  update();
}

void MirrorCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The largest centred square: a 20 by 16 widget gets a 16 box starting at x = 2.
  const qreal side = std::min(width(), height());
  const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
  paintCheckBox(painter, box, state_, accent_);
  paintFocusRing(painter, this, box, side * 0.25);
}

}  // namespace ui
