#include "platform/async/background_threads.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/async/signal_stack.hpp"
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

// A thread the group let go of still ends some time later; its end must count for nothing the
// group holds after it.
TEST(ThreadGroup, AfterADetachItWaitsForTheThreadsItHoldsAndOnlyForThem) {
  const std::size_t before = test_threads::of_this_process();
  // Detaches one thread stuck in its work, then lets that work end, the thread with it.
  const auto let_one_go = [&](ThreadGroup& threads) {
    std::promise<void> unstick;
    threads.start([stuck = unstick.get_future().share()] { stuck.wait(); });
    ASSERT_FALSE(threads.join_within(0ms));
    unstick.set_value();
    ASSERT_TRUE(test_threads::fall_back_to(before));
  };

  {
    SCOPED_TRACE("a second join_within waits for a thread still working");
    ThreadGroup threads;
    let_one_go(threads);
    // Shared: a thread wrongly let go would still write to it after this block.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    threads.start([finished] {
      std::this_thread::sleep_for(50ms);
      *finished = true;
    });
    EXPECT_TRUE(threads.join_within(30s));
    EXPECT_TRUE(*finished) << "joined or detached before its work was done";
  }

  {
    SCOPED_TRACE("destroying the group does not hang");
    auto* threads = new ThreadGroup;
    let_one_go(*threads);
    threads->start([] {});
    ASSERT_TRUE(test_threads::fall_back_to(before));  // both ends marked before the group goes
    std::promise<void> destroyed;
    auto done = destroyed.get_future();
    std::thread([threads, destroyed = std::move(destroyed)]() mutable {
      delete threads;
      destroyed.set_value();
    }).detach();
    // A hung destruction is left behind: the group and its waiting thread go with the process.
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready) << "the group's end waits for ever";
  }
}

// A thread it starts has a stack of its own for signal handlers, so a fault handler runs even
// when the thread's own stack has overflowed.
TEST(StartThread, GivesTheThreadASignalStackOfItsOwn) {
  stack_t inside{};
  inside.ss_flags = SS_DISABLE;
  start_thread([&] { ::sigaltstack(nullptr, &inside); }).join();
  EXPECT_FALSE(inside.ss_flags & SS_DISABLE);
  EXPECT_GE(inside.ss_size, static_cast<std::size_t>(MINSIGSTKSZ));
}

}  // namespace
}  // namespace kestrel::async
