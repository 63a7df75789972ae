/*
 * Runs submitted work on a pool of threads that grows on demand, and counts outstanding work for
 * groups. async appends an item under mutex_ and starts a thread if the limit allows; loop, on
 * each thread, takes items from the front and runs them outside the lock. wake_ tells threads of
 * work, a new limit or shutdown, and idle_ tells waitUntilIdle that nothing is queued or running.
 * On destruction, threads leave their loop only once the queue is empty.
 */
#include "platform/queues.h"

#include <pthread.h>

#include <algorithm>

namespace platform {

void setCurrentThreadName(const QString& label) {
  // Linux limits thread names to 15 bytes; keep the most specific end of the label.
  QByteArray name = label.toUtf8();
  if (name.size() > 15) name = name.right(15);
  pthread_setname_np(pthread_self(), name.constData());
}

// threadCount_ is declared before limit_, so it is already raised to at least 1 when limit_ copies
// it.
WorkQueue::WorkQueue(QString label, int threadCount)
    : label_(std::move(label)), threadCount_(threadCount < 1 ? 1 : threadCount), limit_(threadCount_) {
  threads_.reserve(threadCount_);  // never reallocated: a thread may start while others are joined
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Work still running may start threads to drain the queue.
  for (size_t i = 0;; ++i) {
    std::thread* thread;
    {
      std::lock_guard lock(mutex_);
      if (i >= threads_.size()) break;
      thread = &threads_[i];
    }
    // Joined without the lock, because the thread needs mutex_ to finish its loop.
    thread->join();
  }
}

void WorkQueue::startThreadsLocked() {
  // With a limit of 4, one item running and two queued, three threads are wanted. Threads idle
  // from earlier work count towards that number.
  const size_t wanted = std::min(static_cast<size_t>(limit_.load(std::memory_order_relaxed)),
                                 static_cast<size_t>(running_) + work_.size());
  while (threads_.size() < wanted) {
    threads_.emplace_back([this] {
      setCurrentThreadName(label_);
      loop();
    });
  }
}

void WorkQueue::async(std::function<void()> work) {
  bool startable;
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    queued_.fetch_add(1, std::memory_order_relaxed);
    // At the limit no wake-up is needed: a thread that finishes an item checks the queue again
    // before it sleeps.
    startable = running_ < limit_.load(std::memory_order_relaxed);
    if (startable) startThreadsLocked();
  }
  if (startable) wake_.notify_one();
}

void WorkQueue::setConcurrency(int limit) {
  {
    std::lock_guard lock(mutex_);
    limit_.store(std::clamp(limit, 1, threadCount_), std::memory_order_relaxed);
    startThreadsLocked();
  }
  wake_.notify_all();
}

void WorkQueue::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, since the last item may have been taken and still be running.
  idle_.wait(lock, [this] { return work_.empty() && running_ == 0; });
}

void WorkQueue::loop() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock,
                 [this] { return stopping_ || (!work_.empty() && running_ < limit_.load(std::memory_order_relaxed)); });
      if (work_.empty()) return;  // stopping and drained
      next = std::move(work_.front());
      work_.pop_front();
      queued_.fetch_sub(1, std::memory_order_relaxed);
      ++running_;
    }
    // Runs unlocked, so the work may itself call async and other threads can take items meanwhile.
    next();
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (work_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

// Call this before handing the work over; a wait that comes first finds a count of zero and
// returns at once.
void WorkGroup::enter() {
  std::lock_guard lock(mutex_);
  ++pending_;
}

void WorkGroup::leave() {
  std::lock_guard lock(mutex_);
  if (--pending_ == 0) done_.notify_all();
}

void WorkGroup::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

}  // namespace platform
