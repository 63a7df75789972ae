/*
 * Sets symbols on labels, paints a thin line, and hosts one child whose visible share of height
 * can be animated. The reveal runs on a single number, progress_: the reported height, the child's
 * position, its visibility and its opacity all derive from it. setRevealed() sets the target, the
 * animation feeds values to setProgress(), and that tells the surrounding layout before placing
 * the child.
 */
#include "views/care/care_widgets.h"

#include "widgets/labels.h"
#include "widgets/paint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace care {

void setLabelSymbol(QLabel* label, const QString& name, int pointSize, const QColor& color) {
  label->setPixmap(ui::symbolPixmap(name, pointSize, color, label->devicePixelRatioF()));
  label->setProperty("symbolName", name);
  label->setProperty("symbolColor", color);
}

// ---- Divider

Divider::Divider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::setColor(const QColor& color) {
  color_ = color;
  update();
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

// ---- RevealContainer

RevealContainer::RevealContainer(QWidget* content, Motion motion, bool fades, int topGap, int durationMs,
                                 QWidget* parent)
    : QWidget(parent), content_(content), motion_(motion), topGap_(topGap), animation_(new QVariantAnimation(this)) {
  content_->setParent(this);
  content_->installEventFilter(this);
  if (fades) {
    fade_ = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(fade_);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  animation_->setDuration(durationMs);
  animation_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setProgress(value.toReal()); });
  setProgress(0);
}

void RevealContainer::setRevealed(bool revealed, bool animated) {
  // The same request during a running animation passes this test, so setRevealed(true, false)
  // halfway through opening jumps straight to 1.
  if (revealed == revealed_ && !isAnimating()) {
    if (progress_ != (revealed ? 1.0 : 0.0)) setProgress(revealed ? 1.0 : 0.0);
    return;
  }
  revealed_ = revealed;
  animation_->stop();
  const qreal target = revealed ? 1.0 : 0.0;
  if (!animated || animation_->duration() <= 0) {
    setProgress(target);
    return;
  }
  // Starting from the current share lets a reversal at 0.4 close from 0.4 without a jump.
  animation_->setStartValue(progress_);
  animation_->setEndValue(target);
  animation_->start();
}

bool RevealContainer::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

int RevealContainer::durationMs() const { return animation_->duration(); }

int RevealContainer::contentHeight(int width) const {
  if (content_->hasHeightForWidth()) return content_->heightForWidth(width);
  return content_->sizeHint().height();
}

int RevealContainer::heightForWidth(int width) const {
  if (progress_ <= 0) return 0;
  // With a gap of 12, a child 60 high and a share of 0.5, this gives 36.
  return int(std::lround(progress_ * (topGap_ + contentHeight(width))));
}

QSize RevealContainer::sizeHint() const {
  const int width = content_->sizeHint().width();
  return {width, heightForWidth(width)};
}

QSize RevealContainer::minimumSizeHint() const {
  return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void RevealContainer::setProgress(qreal progress) {
  progress_ = std::clamp(progress, 0.0, 1.0);
  content_->setVisible(progress_ > 0);
  if (fade_) {
    fade_->setOpacity(progress_);
    // At full opacity the effect is switched off, so the child paints directly.
    fade_->setEnabled(progress_ < 1.0);
  }
  updateGeometry();
  placeContent();
}

void RevealContainer::placeContent() {
  const int h = contentHeight(width());
  const int full = topGap_ + h;
  const int shown = int(std::lround(progress_ * full));
  // Sliding, with gap 12, child 60 and share 0.5: shown is 36 and y is -24, so the child's bottom
  // meets the container's edge. At share 1, y equals the gap.
  const int y = motion_ == Motion::slideFromTop ? shown - h : topGap_;
  content_->setGeometry(0, y, width(), h);
}

void RevealContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeContent();
}

bool RevealContainer::eventFilter(QObject* watched, QEvent* event) {
  // No layout manages the child, so its changed size needs is picked up here.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeContent();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace care
