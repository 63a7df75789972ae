#include "platform/queues.h"

#include <pthread.h>

namespace platform {

void setCurrentThreadName(const QString& label) {
  // Linux limits thread names to 15 bytes; keep the most specific end of the label.
  QByteArray name = label.toUtf8();
  if (name.size() > 15) name = name.right(15);
  pthread_setname_np(pthread_self(), name.constData());
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label)) {
  thread_ = std::thread([this] {
    setCurrentThreadName(label_);
    loop();
  });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void SerialQueue::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return work_.empty() && !running_; });
}

void SerialQueue::loop() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;  // stopping and drained
      next = std::move(work_.front());
      work_.pop_front();
      running_ = true;
    }
    next();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
      if (work_.empty()) idle_.notify_all();
    }
  }
}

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
