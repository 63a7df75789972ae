#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

// One worker thread running submitted work in submission order. The label names the thread.
// The destructor lets queued work finish and joins the thread.
class SerialQueue {
 public:
  explicit SerialQueue(QString label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> work);
  // Blocks until all work submitted before this call has run. Never call it from the queue itself.
  void waitUntilIdle();
  const QString& label() const { return label_; }

 private:
  void loop();

  QString label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> work_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Counts outstanding work items; wait() blocks until the count drops to zero.
class WorkGroup {
 public:
  void enter();
  void leave();
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int pending_ = 0;
};

// Runs fn on the main (GUI) thread, later, only while receiver is alive.
template <typename Fn>
void postToMain(QObject* receiver, Fn&& fn) {
  QPointer<QObject> guard(receiver);
  QMetaObject::invokeMethod(
      receiver,
      [guard, f = std::forward<Fn>(fn)]() mutable {
        if (guard) f();
      },
      Qt::QueuedConnection);
}

// Names the calling thread (shown by debuggers and ps).
void setCurrentThreadName(const QString& label);

}  // namespace platform
