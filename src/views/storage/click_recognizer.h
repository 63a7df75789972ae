#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <functional>

// Tells single clicks from double clicks on a painted canvas: a single click is reported once the
// double-click interval has passed without a second click, so the two clicks of a double click
// report the double click only.
class ClickRecognizer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QPointF&)>;
  ClickRecognizer(Handler onSingleClick, Handler onDoubleClick, QObject* parent = nullptr);

  void press(const QPointF& position);
  void release();
  void doubleClick(const QPointF& position);
  // Forgets a pending single click.
  void cancel();
  bool hasPendingClick() const { return timer_.isActive(); }

 private:
  Handler onSingleClick_;
  Handler onDoubleClick_;
  QTimer timer_;
  QPointF pressed_;
  QPointF pending_;
  bool isPressed_ = false;
};
