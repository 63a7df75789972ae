/*
 * Waits out the system's double-click interval after a press and release, then reports the press
 * position unless doubleClick() or cancel() stops the timer first.
 */
#include "views/storage/click_recognizer.h"

#include <QApplication>

ClickRecognizer::ClickRecognizer(Handler onSingleClick, Handler onDoubleClick, QObject* parent)
    : QObject(parent), onSingleClick_(std::move(onSingleClick)), onDoubleClick_(std::move(onDoubleClick)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (onSingleClick_) onSingleClick_(pending_);
  });
}

void ClickRecognizer::press(const QPointF& position) {
  pressed_ = position;
  isPressed_ = true;
}

void ClickRecognizer::release() {
  // The release that ends a double click (no press since) starts nothing.
  if (!isPressed_) return;
  isPressed_ = false;
  // Copied so that another press before the timeout cannot move the click still to be reported.
  pending_ = pressed_;
  timer_.start(QApplication::doubleClickInterval());
}

void ClickRecognizer::doubleClick(const QPointF& position) {
  timer_.stop();
  isPressed_ = false;
  if (onDoubleClick_) onDoubleClick_(position);
}

void ClickRecognizer::cancel() {
  timer_.stop();
  isPressed_ = false;
}
