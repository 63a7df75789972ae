/*
 * Exercises the work queues and the hand-over of functions to the main thread. Work items report
 * through atomics or containers under a mutex, and the test thread reads the results after
 * waitUntilIdle or after polling. SerialQueue is checked for order, thread name and draining,
 * WorkQueue for its limit. postToMain is called from a queue thread, and its functions run once
 * the test thread processes events.
 */
#include "platform/queues.h"
#include "gate.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace platform;

TEST(SerialQueue, RunsWorkInSubmissionOrderOnOneNamedThread) {
  std::vector<int> order;
  std::vector<QString> names;
  std::mutex m;
  {
    SerialQueue queue("com.quivane.test");
    for (int i = 0; i < 100; ++i) {
      queue.async([&, i] {
        // Linux thread names hold 15 bytes and a terminating null. The label has 16 characters, so
        // one has to go, and the check below expects it to be the first.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(m);
        order.push_back(i);
        names.push_back(QString::fromUtf8(name));
      });
    }
    queue.waitUntilIdle();
    EXPECT_EQ(order.size(), 100u);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(names.front(), QStringLiteral("om.quivane.test"));  // the 15-byte tail of the label
}

TEST(SerialQueue, DestructorDrainsQueuedWork) {
  std::atomic<int> ran{0};
  {
    SerialQueue queue("drain");
    // The sleeps make it likely that items are still waiting when the scope ends and the
    // destructor runs. The counter is declared outside the scope, so it outlives the queue.
    for (int i = 0; i < 10; ++i) queue.async([&] { QThread::msleep(1); ++ran; });
  }
  EXPECT_EQ(ran.load(), 10);
}

// The concurrency limit holds however many threads wait, no more threads start than it lets run,
// and raising it starts queued work at once.
TEST(WorkQueue, RunsNoMoreItemsAtOnceThanItsConcurrency) {
  WorkQueue queue("limited", 4);
  queue.setConcurrency(2);
  EXPECT_EQ(queue.concurrency(), 2);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::mutex m;
  std::set<std::thread::id> threads;
  for (int i = 0; i < 12; ++i) {
    queue.async([&] {
      {
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
      }
      const int now = ++running;
      // Raises the recorded peak without a lock. A failed exchange reloads seen, and the loop ends
      // when now is stored or another thread has recorded at least as much.
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      // Keeps items running long enough to overlap; without overlap the peak might stay at 1 and
      // the check for 2 would fail.
      QThread::msleep(2);
      --running;
    });
  }
  queue.waitUntilIdle();
  EXPECT_EQ(most.load(), 2);
  EXPECT_EQ(threads.size(), 2u);

  queue.setConcurrency(1);
  testing_support::Gate gate{testing_support::Gate::Closed};
  std::atomic<bool> second{false};
  queue.async([&] { gate.pass(); });
  queue.async([&] { second = true; });
  ASSERT_TRUE(testing_support::waitUntil([&] { return gate.reached(); }));
  // Gives the second item time to start wrongly before its flag is checked.
  testing_support::spin(std::chrono::milliseconds(20));
  EXPECT_FALSE(second.load());  // held back while the first item runs
  queue.setConcurrency(8);      // clamped to the threads
  EXPECT_EQ(queue.concurrency(), 4);
  // The gate is still closed, so the second item can run only beside the first, on another thread.
  EXPECT_TRUE(testing_support::waitUntil([&] { return second.load(); }));
  // The gate has to open before the wait, since the first item is held there and the queue would
  // not become idle.
  gate.open();
  queue.waitUntilIdle();
}

TEST(PostToMain, RunsOnTheMainThreadOnlyWhileTheReceiverLives) {
  auto* alive = new QObject;
  auto* doomed = new QObject;
  std::atomic<bool> ranAlive{false}, ranDoomed{false};
  QThread* mainThread = QThread::currentThread();
  QThread* ranOn = nullptr;
  SerialQueue queue("poster");
  queue.async([&] {
    // ranOn is written before the atomic flag, so a reader that sees the flag set also sees the
    // pointer.
    postToMain(alive, [&] { ranOn = QThread::currentThread(); ranAlive = true; });
    postToMain(doomed, [&] { ranDoomed = true; });
  });
  queue.waitUntilIdle();
  // By now both functions have been posted. The receiver is deleted before the test thread starts
  // polling, so its function must be dropped.
  delete doomed;
  EXPECT_TRUE(testing_support::waitUntil([&] { return ranAlive.load(); }));
  // Runs on a little longer, so a function wrongly kept for the deleted receiver would show up.
  testing_support::spin(std::chrono::milliseconds(20));
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_FALSE(ranDoomed.load());
  delete alive;
}
