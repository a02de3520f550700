#include "platform/async/background_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/async/thread_group.hpp"
#include "support/process_threads.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;

// The end waits for the work that ends within the grace and joins it; work stuck past the grace
// does not hold the end up, and its thread goes once the work does.
TEST(BackgroundThreads, EndingJoinsTheRunsThatEndWithinTheGraceAndLeavesTheStuckOne) {
  const std::size_t before = test_threads::of_this_process();
  std::atomic<int> ended{0};
  std::promise<void> unstick;
  std::promise<void> unstuck;
  {
    BackgroundThreads threads(30s);
    EXPECT_TRUE(threads.start([&] { ++ended; }));
    EXPECT_TRUE(threads.start([&] {
      std::this_thread::sleep_for(50ms);
      ++ended;
    }));
  }
  EXPECT_EQ(ended, 2) << "the end waited for the run inside the grace";
  EXPECT_TRUE(test_threads::fall_back_to(before));

  const auto ending_started = std::chrono::steady_clock::now();
  {
    BackgroundThreads threads(20ms);
    EXPECT_TRUE(threads.start([&, stuck = unstick.get_future().share()] {
      stuck.wait();
      unstuck.set_value();
    }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - ending_started, 10s) << "the end did not wait for the stuck run";
  EXPECT_EQ(test_threads::of_this_process(), before + 1);
  unstick.set_value();
  unstuck.get_future().wait();
  EXPECT_TRUE(test_threads::fall_back_to(before));
}

// The joining rule itself, whose answer the worker threads' owner acts on: it ends the process
// at once when a thread was left inside its work.
TEST(ThreadGroup, SaysWhetherEveryThreadEndedWithinTheGrace) {
  const std::size_t before = test_threads::of_this_process();
  std::promise<void> unstick;
  std::promise<void> unstuck;
  {
    ThreadGroup threads;
    threads.start([] {});
    threads.start([stuck = unstick.get_future().share(), &unstuck] {
      stuck.wait();
      unstuck.set_value();
    });
    EXPECT_FALSE(threads.join_within(20ms));
  }
  EXPECT_TRUE(test_threads::fall_back_to(before + 1));
  EXPECT_EQ(test_threads::of_this_process(), before + 1) << "the stuck thread was left to its work";
  unstick.set_value();
  unstuck.get_future().wait();
  EXPECT_TRUE(test_threads::fall_back_to(before));

  ThreadGroup threads;
  threads.start([] { std::this_thread::sleep_for(20ms); });
  threads.start([] {});
  EXPECT_TRUE(threads.join_within(30s));
  EXPECT_TRUE(threads.join_within(0ms)) << "nothing left to wait for";
}

}  // namespace
}  // namespace kestrel::async
