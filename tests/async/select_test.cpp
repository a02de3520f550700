/*
 * Checks select over queue and oneshot receivers: it returns a variant whose index names the
 * source picked and whose optional is empty when that source closed. The tests cover a fair choice
 * between ready sources, reporting a closed source, losing no element when a timeout cancels the
 * select, and waking on a send from another thread. Each select is driven to completion on one
 * io_context by run_until_done.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "platform/async/oneshot.hpp"
#include "platform/async/queue.hpp"
#include "platform/async/select.hpp"
#include "platform/async/timeout.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;
using testing::run_until_done;

TEST(Select, ChecksReadySourcesInRandomOrder) {
  boost::asio::io_context io;
  auto [a_tx, a_rx] = make_queue<int>();
  auto [b_tx, b_rx] = make_queue<std::string>();
  // Each queue holds 400 values and only 400 picks are made in all, so both sources are ready for
  // every pick.
  constexpr int rounds = 400;
  for (int i = 0; i < rounds; ++i) {
    a_tx.send(i);
    b_tx.send("b");
  }
  int from_a = 0;
  for (int i = 0; i < rounds; ++i) {
    auto picked = run_until_done(io, select(a_rx, b_rx));
    ASSERT_TRUE(std::visit([](const auto& v) { return v.has_value(); }, picked));
    if (picked.index() == 0) ++from_a;
  }
  // Both always ready: a fixed order would pick one source every time.
  EXPECT_GT(from_a, rounds / 4);
  // A fair random pick gives about 200 from a; the bounds 100 and 300 leave wide room.
  EXPECT_LT(from_a, rounds * 3 / 4);
}

TEST(Select, ReportsAClosedSourceByItsIndex) {
  boost::asio::io_context io;
  auto [a_tx, a_rx] = make_queue<int>();
  auto [stop_tx, stop_rx] = make_oneshot<std::monostate>();
  // Closing the unsent oneshot makes select answer at once with index 1 and an empty optional,
  // though the queue at index 0 is still open.
  stop_tx.close();
  auto picked = run_until_done(io, select(a_rx, stop_rx));
  ASSERT_EQ(picked.index(), 1u);
  EXPECT_FALSE(std::get<1>(picked).has_value());
}

// Selects that time out again and again while other threads send: every element must still
// arrive exactly once, in each sender's order.
TEST(Select, NeverLosesAnElementWhenCancelled) {
  boost::asio::io_context io;
  auto [a_tx, a_rx] = make_queue<int>();
  auto [b_tx, b_rx] = make_queue<int>();
  constexpr int per_source = 3000;
  std::thread a_thread([tx = a_tx] {
    for (int i = 0; i < per_source; ++i) {
      tx.send(i);
      // A pause every 64 sends leaves source a empty at times, so selects do time out while it is
      // being filled.
      if (i % 64 == 0) std::this_thread::sleep_for(50us);
    }
  });
  std::thread b_thread([tx = b_tx] {
    for (int i = 0; i < per_source; ++i) tx.send(i);
  });
  { auto gone_a = std::move(a_tx), gone_b = std::move(b_tx); }

  auto counts = run_until_done(io, [](Receiver<int>& a, Receiver<int>& b) -> awaitable<std::vector<int>> {
    std::vector<int> next(2, 0);
    int timeouts = 0;
    bool a_open = true, b_open = true;
    while (a_open || b_open) {
      // The 10 microsecond limit cancels many selects mid-wait; an element taken by a cancelled
      // select would show as a gap below.
      auto picked = co_await with_timeout(select(a, b), 10us);
      if (!picked) {
        ++timeouts;
        continue;
      }
      const auto index = picked->index();
      auto value = index == 0 ? std::get<0>(*picked) : std::get<1>(*picked);
      // An empty optional means that source closed; the loop ends once both have.
      if (!value) {
        (index == 0 ? a_open : b_open) = false;
        continue;
      }
      // next[index] is the value expected next from that source, so a lost or repeated element
      // fails here.
      EXPECT_EQ(*value, next[index]) << "source " << index;
      next[index] = *value + 1;
    }
    next.push_back(timeouts);
    co_return next;
  }(a_rx, b_rx));
  a_thread.join();
  b_thread.join();
  // The next value expected is 3000 only if every value from 0 to 2999 arrived.
  EXPECT_EQ(counts[0], per_source);
  EXPECT_EQ(counts[1], per_source);
}

TEST(Select, WakesWhenAnotherThreadSends) {
  boost::asio::io_context io;
  auto [a_tx, a_rx] = make_queue<int>();
  auto [b_tx, b_rx] = make_queue<int>();
  std::thread sender([tx = b_tx] {
    // The sleep lets select park first, so the wake must come from this thread's send.
    std::this_thread::sleep_for(5ms);
    tx.send(42);
  });
  auto picked = run_until_done(io, select(a_rx, b_rx));
  sender.join();
  ASSERT_EQ(picked.index(), 1u);
  EXPECT_EQ(std::get<1>(picked), std::optional<int>(42));
}

}  // namespace
}  // namespace kestrel::async
