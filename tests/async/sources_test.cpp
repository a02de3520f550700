/*
 * Tests the async wait sources (queue receive, select, semaphore, stop flag, ticker and deadline)
 * by running coroutines on an io_context and checking what wakes them and what they leave behind.
 * The parking case spawns a coroutine that parks forever and checks that its frame dies with the
 * context. The other cases use run_until_done to select between a source and a queue, then check
 * which one won and the source's state afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "async/run_until_done.hpp"
#include "platform/async/queue.hpp"
#include "platform/async/select.hpp"
#include "platform/async/semaphore.hpp"
#include "platform/async/stop_flag.hpp"
#include "platform/async/ticker.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;
using testing::run_until_done;

// A coroutine parked on one of our waits owns frames that own what parked it: only the
// context's shutdown can free them. Each case waits forever while holding `keep`.
TEST(Parking, CoroutinesLeftWaitingAreReleasedWithTheirContext) {
  // Nothing is ever sent on either queue, so a receive on `rx` or `other_rx` can only park.
  auto [tx, rx] = make_queue<int>();
  auto [other_tx, other_rx] = make_queue<int>();
  // With zero permits, acquire can never complete.
  Semaphore no_permits(0);
  StopFlag never;
  using Wait = std::function<awaitable<void>(std::shared_ptr<int>)>;
  // A coroutine copies its parameters into its frame, so each parked frame owns the `keep` it is
  // given.
  const std::vector<std::pair<std::string, Wait>> cases = {
      {"queue receive", [&rx](std::shared_ptr<int>) -> awaitable<void> { co_await rx.recv(); }},
      {"select", [&](std::shared_ptr<int>) -> awaitable<void> { co_await select(never, other_rx); }},
      {"semaphore", [&](std::shared_ptr<int>) -> awaitable<void> { co_await no_permits.acquire(); }},
  };
  for (const auto& [name, wait] : cases) {
    auto keep = std::make_shared<int>(0);
    // The weak pointer watches without owning: it expires only once the frame holding `keep` is
    // destroyed.
    const std::weak_ptr<int> watch = keep;
    {
      boost::asio::io_context io;
      // After the move, the spawned coroutine's frame is the only owner of `keep`.
      boost::asio::co_spawn(io, wait(std::move(keep)), boost::asio::detached);
      // poll runs only the handlers that are ready, so the coroutine starts and parks at its wait
      // without blocking the test.
      io.poll();
      ASSERT_FALSE(watch.expired()) << name << ": still waiting";
    }
    // Leaving the block destroys `io`, and with it the parked frame.
    EXPECT_TRUE(watch.expired()) << name << ": the waiting frame outlived its context";
  }
  // Once the semaphore case's context is gone, the semaphore must count no waiters left over from
  // the destroyed frame.
  EXPECT_EQ(no_permits.waiting(), 0u);
}

TEST(StopFlag, ARaiseFromAnotherThreadWakesASelectAndTheFirstValueStays) {
  boost::asio::io_context io;
  StopFlag stop;
  auto [tx, rx] = make_queue<int>();
  // The copy raised here is the one the select waits on through `stop`, so the test needs the
  // copies to share their state.
  std::thread raiser([stop] {
    // The delay lets the select park first, so the raise has to wake a parked waiter rather than
    // be found already set.
    std::this_thread::sleep_for(5ms);
    stop.raise(2);
    stop.raise(15);
  });
  auto picked = run_until_done(io, [](StopFlag& s, Receiver<int>& r) -> awaitable<std::optional<int>> {
    auto selected = co_await select(s, r);
    // from(s) is non-null only when the flag won; the result is dereferenced again to get the
    // raised int.
    if (auto* value = selected.from(s)) co_return **value;
    co_return std::nullopt;
  }(stop, rx));
  raiser.join();
  EXPECT_EQ(picked, std::optional<int>(2));
  // The second raise, 15, does not replace the first value, 2.
  EXPECT_EQ(stop.raised(), std::optional<int>(2));
  EXPECT_TRUE(stop.poll()) << "a raised flag stays ready";
}

// A ticker that lost a select keeps no timer armed: nothing is left for the context to run.
TEST(Ticker, BeatsFirstAtOnceWhenAskedAndLeavesNoWaitBehindWhenAnotherSourceWins) {
  boost::asio::io_context io;
  // FirstTick::Now makes the first beat ready at once, and the one-hour period puts every later
  // beat outside the test.
  Ticker ticker(io.get_executor(), 1h, FirstTick::Now);
  auto [tx, rx] = make_queue<int>();
  auto first = run_until_done(io, [](Ticker& t, Receiver<int>& r) -> awaitable<bool> {
    auto selected = co_await select(t, r);
    co_return selected.from(t) != nullptr;
  }(ticker, rx));
  EXPECT_TRUE(first) << "the first beat comes at once";
  // The value is queued before the select, and the ticker's next beat is an hour away, so the
  // queue wins.
  tx.send(7);
  auto second = run_until_done(io, [](Ticker& t, Receiver<int>& r) -> awaitable<int> {
    auto selected = co_await select(t, r);
    co_return selected.from(r) ? **selected.from(r) : -1;
  }(ticker, rx));
  EXPECT_EQ(second, 7) << "the next beat is an hour away";

  // Sending after 20 ms makes the select park on both the ticker's timer and the queue before the
  // queue wakes it.
  std::thread sender([tx = tx] {
    std::this_thread::sleep_for(20ms);
    tx.send(8);
  });
  auto woken = run_until_done(io, [](Ticker& t, Receiver<int>& r) -> awaitable<int> {
    auto selected = co_await select(t, r);
    co_return selected.from(r) ? **selected.from(r) : -1;
  }(ticker, rx));
  sender.join();
  EXPECT_EQ(woken, 8);
  // restart clears the stopped state left by the last run, so run_for can run the context again.
  io.restart();
  // If a timer were still armed, run_for would keep the context busy for the full 200 ms and
  // stopped() would stay false.
  io.run_for(200ms);
  EXPECT_TRUE(io.stopped()) << "the ticker's timer was left armed";
}

TEST(Deadline, IsReadyOnceDueAndNeverWhileUnset) {
  boost::asio::io_context io;
  Deadline deadline(io.get_executor());
  // An unset deadline is never ready.
  EXPECT_FALSE(deadline.poll());
  deadline.expires_at(std::chrono::steady_clock::now() + 10ms);
  // The deadline is 10 ms away, so it is not due yet.
  EXPECT_FALSE(deadline.poll());
  auto [tx, rx] = make_queue<int>();
  // The queue gets no value, so only the deadline can end this select.
  auto fired = run_until_done(io, [](Deadline& d, Receiver<int>& r) -> awaitable<bool> {
    auto selected = co_await select(d, r);
    co_return selected.from(d) != nullptr;
  }(deadline, rx));
  EXPECT_TRUE(fired);
  EXPECT_TRUE(deadline.poll()) << "stays due until set again";
  // clear returns the deadline to unset, and an unset deadline is not ready.
  deadline.clear();
  EXPECT_FALSE(deadline.poll());
}

}  // namespace
}  // namespace kestrel::async
