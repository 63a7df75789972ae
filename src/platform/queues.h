#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Worker threads running submitted work in submission order (one thread: strictly one item after
// another). The label names the threads, which start as work needs them, up to threadCount. The
// destructor lets queued work finish and joins them.
class WorkQueue {
 public:
  WorkQueue(QString label, int threadCount);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void async(std::function<void()> work);
  // Blocks until all work submitted before this call has run. Never call it from the queue itself.
  void waitUntilIdle();
  // Items submitted and not yet started.
  int queuedCount() const { return queued_.load(std::memory_order_relaxed); }
  int threadCount() const { return threadCount_; }
  // At most `limit` items run at once (1 to threadCount(); threadCount() at first). Raising it
  // starts queued items at once.
  void setConcurrency(int limit);
  int concurrency() const { return limit_.load(std::memory_order_relaxed); }
  const QString& label() const { return label_; }

 private:
  void loop();
  // Starts threads until there are as many as items that may run now (running and queued, within
  // the concurrency). mutex_ held.
  void startThreadsLocked();

  QString label_;
  int threadCount_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> work_;
  std::atomic<int> queued_{0};
  std::atomic<int> limit_;
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// One worker thread: the serial queue of an engine.
class SerialQueue : public WorkQueue {
 public:
  explicit SerialQueue(QString label) : WorkQueue(std::move(label), 1) {}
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
