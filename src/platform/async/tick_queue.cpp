/*
 * Drives an interval and sends one Tick per period into a queue until a send fails.
 */
#include "platform/async/tick_queue.hpp"

#include <boost/asio/this_coro.hpp>

#include "platform/async/interval.hpp"

namespace kestrel::async {

awaitable<void> period_ticks(std::chrono::milliseconds period, Sender<Tick> ticks) {
  Interval interval(co_await boost::asio::this_coro::executor, period);
  // Takes the interval's immediate first tick and drops it.
  co_await interval.tick();
  for (;;) {
    co_await interval.tick();
    if (!ticks.send(Tick{})) co_return;
  }
}

}  // namespace kestrel::async
