#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "platform/async/oneshot.hpp"
#include "platform/async/queue.hpp"

namespace kestrel::async {
namespace {

using testing::run_until_done;

TEST(Queue, DeliversInOrderThenClosesWhenTheLastSenderGoes) {
  boost::asio::io_context io;
  auto [tx, rx] = make_queue<std::string>();
  {
    Sender<std::string> second = tx;
    EXPECT_TRUE(tx.send("a"));
    EXPECT_TRUE(second.send("b"));
  }
  EXPECT_TRUE(tx.send("c"));
  { auto gone = std::move(tx); }
  auto got = run_until_done(io, [](Receiver<std::string>& rx) -> awaitable<std::vector<std::string>> {
    std::vector<std::string> out;
    while (auto v = co_await rx.recv()) out.push_back(*v);
    co_return out;
  }(rx));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(rx.closed());
}

TEST(Queue, SendToAGoneReceiverIsDropped) {
  auto [tx, rx] = make_queue<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.receiver_alive());
  EXPECT_FALSE(tx.send(2));
}

TEST(Queue, ManyThreadsSendWhileTheReceiverWaits) {
  boost::asio::io_context io;
  auto [tx, rx] = make_queue<int>();
  constexpr int per_thread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([tx = tx, t] {
      for (int i = 0; i < per_thread; ++i) tx.send(t * per_thread + i);
    });
  }
  { auto gone = std::move(tx); }
  auto got = run_until_done(io, [](Receiver<int>& rx) -> awaitable<std::vector<int>> {
    std::vector<int> out;
    while (auto v = co_await rx.recv()) out.push_back(*v);
    co_return out;
  }(rx));
  for (auto& t : threads) t.join();
  ASSERT_EQ(got.size(), 4u * per_thread);
  // Each sender's values arrive in its own order.
  std::vector<int> last(4, -1);
  for (int v : got) {
    EXPECT_GT(v, last[v / per_thread]);
    last[v / per_thread] = v;
  }
}

// A receiver on a pool of threads, answered at once by a sender on a thread of its own, as a
// network task is during a flood of events: each value wakes the receiver while the pool thread
// that parked it may still be leaving the park, and the receiver resumed on another pool thread
// drops its waiter at once. The parking thread must not touch the waiter by then (it once took a
// weak reference from the freed waiter, which corrupted the heap within seconds of a flood).
TEST(Queue, AReceiverOnAPoolWokenFromAnotherThreadLosesNothing) {
  constexpr int rounds = 200'000;
  boost::asio::io_context pool;
  auto work = boost::asio::make_work_guard(pool);
  auto [tx, rx] = make_queue<int>();
  std::atomic<int> received{0};
  boost::asio::co_spawn(
      pool,
      [](Receiver<int> rx, std::atomic<int>& received) -> awaitable<void> {
        while (co_await rx.recv()) received.fetch_add(1, std::memory_order_release);
      }(std::move(rx), received),
      [&](std::exception_ptr) { work.reset(); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { pool.run(); });
  // One value at a time, the next as soon as the last was taken, so nearly every value finds
  // the receiver parking or parked.
  for (int i = 0; i < rounds; ++i) {
    tx.send(i);
    while (received.load(std::memory_order_acquire) <= i) std::this_thread::yield();
  }
  { auto gone = std::move(tx); }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(received.load(), rounds);
}

TEST(Oneshot, GivesTheValueOnceOrClosesWhenDroppedUnsent) {
  boost::asio::io_context io;
  auto [tx, rx] = make_oneshot<int>();
  EXPECT_TRUE(tx.send(7));
  EXPECT_FALSE(tx.send(8));
  EXPECT_EQ(run_until_done(io, rx.recv()), std::optional<int>(7));
  EXPECT_EQ(run_until_done(io, rx.recv()), std::nullopt);

  auto [stop_tx, stop_rx] = make_oneshot<std::monostate>();
  stop_tx.close();
  EXPECT_EQ(run_until_done(io, stop_rx.recv()), std::nullopt);
}

}  // namespace
}  // namespace kestrel::async
