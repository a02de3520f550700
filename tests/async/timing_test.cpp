#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include "async/run_until_done.hpp"
#include "platform/async/interval.hpp"
#include "platform/async/ticker.hpp"
#include "platform/async/timeout.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::run_until_done;

awaitable<int> value_after(Clock::duration delay, int value) {
  co_await sleep_for(delay);
  co_return value;
}

awaitable<int> failure_after(Clock::duration delay) {
  co_await sleep_for(delay);
  throw std::runtime_error("early failure");
}

TEST(WithTimeout, GivesTheValueOrNothingAndKeepsAnEarlyFailure) {
  boost::asio::io_context io;
  EXPECT_EQ(run_until_done(io, with_timeout(value_after(1ms, 5), 10s)), std::optional<int>(5));
  EXPECT_EQ(run_until_done(io, with_timeout(value_after(10s, 5), 5ms)), std::nullopt);
  // The failure must come back as itself, not as the time-out it would become with `||`.
  EXPECT_THROW(run_until_done(io, with_timeout(failure_after(1ms), 10s)), std::runtime_error);
  EXPECT_FALSE(run_until_done(io, with_timeout(sleep_for(10s), 1ms)));
  EXPECT_TRUE(run_until_done(io, with_timeout(sleep_for(1ms), 10s)));
}

// The grid every periodic tick follows, with the clock in the caller's hands.
TEST(NextTick, StaysOnTheGridAndSkipsOnlyThePointsAlreadyPast) {
  const Clock::time_point due{10s};
  struct Case {
    const char* name;
    MissedTicks missed;
    Clock::duration now;  // after `due`
    Clock::duration next;
  };
  const Case cases[] = {
      {"on time", MissedTicks::Burst, 3ms, 10ms},
      {"late: the missed ones follow at once", MissedTicks::Burst, 35ms, 10ms},
      {"on time, skipping", MissedTicks::Skip, 3ms, 10ms},
      {"just due, skipping", MissedTicks::Skip, 10ms, 10ms},
      {"late, skipping: the next point after now", MissedTicks::Skip, 35ms, 40ms},
      {"late onto a point, skipping: that point is past", MissedTicks::Skip, 30ms, 40ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_tick(due, 10ms, c.missed, due + c.now) - due, c.next);
  }
}

// A poll that comes late takes the beats missed at once, one each, and the next falls on the
// original grid, as the main loop's spinners expect.
TEST(Ticker, ALatePollTakesTheMissedBeatsAtOnceAndKeepsTheGrid) {
  boost::asio::io_context io;
  // Long enough that a loaded machine cannot blur "due" with "a period away".
  constexpr auto period = 200ms;
  const Clock::time_point origin = Clock::now();
  Ticker ticker(io.get_executor(), period);
  EXPECT_FALSE(ticker.poll()) << "the first beat is a period away";
  std::this_thread::sleep_for(period * 3 + period / 2);  // beats 1, 2 and 3 are due
  for (int beat = 1; beat <= 3; ++beat) EXPECT_TRUE(ticker.poll()) << "missed beat " << beat;
  if (ticker.poll()) {
    EXPECT_GE(Clock::now() - origin, period * 4) << "the fourth keeps the grid";
  }
}

// A late tick keeps the grid: the ticks missed while the thread was busy come at once, and the
// next one falls on the original schedule.
TEST(Interval, CatchesUpAfterALateTick) {
  boost::asio::io_context io;
  // Long enough that a loaded machine cannot blur a burst (about 0) with spaced ticks (2 periods).
  constexpr auto period = 200ms;
  // The grid starts when the interval is made, so the origin is stamped just before: a stamp taken
  // after the first tick would be late by however long the loop took to resume, and tick 4 (on the
  // grid) would then seem early.
  Clock::time_point origin;
  auto times = run_until_done(io, [](Clock::duration period, Clock::time_point& origin)
                                      -> awaitable<std::vector<Clock::time_point>> {
    const auto ex = co_await boost::asio::this_coro::executor;
    origin = Clock::now();
    Interval interval(ex, period);
    std::vector<Clock::time_point> at;
    co_await interval.tick();
    at.push_back(Clock::now());
    std::this_thread::sleep_for(period * 3 + period / 2);  // ticks 1, 2 and 3 are missed
    for (int i = 0; i < 4; ++i) {
      co_await interval.tick();
      at.push_back(Clock::now());
    }
    co_return at;
  }(period, origin));
  EXPECT_LT(times[3] - times[1], period) << "missed ticks come in a burst";
  EXPECT_GE(times[4] - origin, period * 4) << "the next tick keeps the original grid";
}

TEST(Interval, SkipsTheTicksALateTickMissed) {
  boost::asio::io_context io;
  constexpr auto period = 200ms;
  auto times = run_until_done(io, [](Clock::duration period) -> awaitable<std::vector<Clock::time_point>> {
    Interval interval(co_await boost::asio::this_coro::executor, period, MissedTicks::Skip);
    std::vector<Clock::time_point> at;
    co_await interval.tick();
    at.push_back(Clock::now());
    std::this_thread::sleep_for(period * 3 + period / 2);  // ticks 1, 2 and 3 are due
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(co_await interval.tick_unless_cancelled());
      at.push_back(Clock::now());
    }
    co_return at;
  }(period));
  // The grid starts a little before the first tick was taken.
  const auto start = times[0] - 20ms;
  // One late tick at once, then the grid again: no burst of the other two (which would come at
  // about 3.5 periods).
  EXPECT_GE(times[1] - start, period * 3);
  EXPECT_GE(times[2] - start, period * 4);
  EXPECT_GE(times[3] - start, period * 5);
}

}  // namespace
}  // namespace kestrel::async
