#pragma once

#include <condition_variable>
#include <mutex>

namespace testing_support {

// Holds threads at pass() while closed, so a test can keep work in flight and let it go at a
// moment of its choosing. Records that a thread got as far as the gate.
class Gate {
 public:
  enum State { Open, Closed };

  explicit Gate(State state) : open_(state == Open) {}
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Marks the gate reached, then waits until it is open.
  void pass() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    opened_.wait(lock, [this] { return open_; });
  }
  // Lets every waiting and later thread through.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Holds the threads that pass from now on.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  bool reached() const {
    std::lock_guard lock(mutex_);
    return reached_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool open_;
  bool reached_ = false;
};

}  // namespace testing_support
