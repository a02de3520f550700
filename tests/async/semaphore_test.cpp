#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "platform/async/oneshot.hpp"
#include "platform/async/semaphore.hpp"
#include "platform/async/timeout.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;

// Runs whatever is ready; an io_context that ran out of work stays stopped until restarted.
void run_ready(boost::asio::io_context& io) {
  io.restart();
  io.poll();
}

awaitable<void> take_and_record(Semaphore sem, std::string name, std::vector<std::string>& log,
                                std::vector<Permit>& held) {
  auto permit = co_await sem.acquire();
  log.push_back(name);
  held.push_back(std::move(permit));
}

TEST(Semaphore, ServesWaitersInTheOrderTheyBeganToWait) {
  boost::asio::io_context io;
  Semaphore sem(1);
  std::vector<std::string> log;
  std::vector<Permit> held;
  for (const char* name : {"first", "second", "third", "fourth"}) {
    boost::asio::co_spawn(io, take_and_record(sem, name, log, held), boost::asio::detached);
    run_ready(io);  // let it start waiting before the next one
  }
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_EQ(sem.waiting(), 3u);

  // A permit released while others wait goes to the first of them, even against try_acquire.
  held.front().release();
  EXPECT_FALSE(sem.try_acquire().has_value());
  run_ready(io);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  for (int i = 0; i < 2; ++i) {
    held.clear();
    run_ready(io);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  held.clear();
  EXPECT_EQ(sem.available(), 1u);
}

TEST(Semaphore, ACancelledWaiterLeavesTheLineWithoutAPermit) {
  boost::asio::io_context io;
  Semaphore sem(1);
  auto first = sem.try_acquire();
  ASSERT_TRUE(first);
  bool timed_out = !testing::run_until_done(io, [](Semaphore s) -> awaitable<bool> {
    auto p = co_await with_timeout(s.acquire(), 1ms);
    co_return p.has_value();
  }(sem));
  EXPECT_TRUE(timed_out);
  EXPECT_EQ(sem.waiting(), 0u);
  first->release();
  EXPECT_EQ(sem.available(), 1u);
}

// Leaving from the middle of the line must not disturb the handlers parked on either side of
// it: the one ahead still comes first, the one behind next, each woken exactly once. The middle
// one leaves when the test says, not on a timer: the line is whole before anyone leaves it.
TEST(Semaphore, AWaiterCancelledFromTheMiddleOfTheLineLeavesTheOthersInOrder) {
  boost::asio::io_context io;
  Semaphore sem(1);
  auto held = sem.try_acquire();
  ASSERT_TRUE(held);
  std::vector<std::string> log;
  std::vector<Permit> permits;
  boost::asio::co_spawn(io, take_and_record(sem, "first", log, permits), boost::asio::detached);
  run_ready(io);
  auto [leave, told_to_leave] = make_oneshot<std::monostate>();
  bool middle_left = false;
  boost::asio::co_spawn(
      io,
      [](Semaphore s, OneshotReceiver<std::monostate> told, bool& left) -> awaitable<void> {
        auto permit = co_await unless_first(s.acquire(), told.recv());
        left = !permit.has_value();
      }(sem, std::move(told_to_leave), middle_left),
      boost::asio::detached);
  run_ready(io);
  boost::asio::co_spawn(io, take_and_record(sem, "third", log, permits), boost::asio::detached);
  run_ready(io);
  ASSERT_EQ(sem.waiting(), 3u);

  leave.close();
  run_ready(io);
  ASSERT_TRUE(middle_left);
  EXPECT_EQ(sem.waiting(), 2u);
  held->release();
  run_ready(io);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  permits.clear();
  run_ready(io);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
  permits.clear();
  EXPECT_EQ(sem.waiting(), 0u);
  EXPECT_EQ(sem.available(), 1u);
}

}  // namespace
}  // namespace kestrel::async
