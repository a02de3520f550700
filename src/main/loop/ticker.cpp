#include "main/loop/ticker.hpp"

#include <optional>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"

namespace kestrel::main {

async::awaitable<void> ticker(LoopTx loop_tx, TickPlanRx plans) {
  async::Deadline timer(co_await boost::asio::this_coro::executor);
  TickPlan plan;
  std::chrono::steady_clock::time_point next_beat;
  for (;;) {
    std::optional<TickPlan> newest;
    if (plan.idle()) {
      newest = co_await plans.recv();
      if (!newest) co_return;
    } else {
      timer.expires_at(plan.beat ? next_beat : *plan.at);
      auto first = co_await async::select(timer, plans);
      if (first.from(timer)) {
        if (!loop_tx.receiver_alive() || !loop_tx.send(async::Tick{})) co_return;
        if (plan.beat) next_beat += tick_period;
        else plan = TickPlan{};
        continue;
      }
      newest = std::move(*first.from(plans));
      if (!newest) co_return;
    }
    while (std::optional<TickPlan> later = plans.try_recv()) newest = std::move(later);
    if (!newest) {
      if (plans.closed()) co_return;
      continue;
    }
    if (newest->beat && !plan.beat) next_beat = std::chrono::steady_clock::now() + tick_period;
    plan = *newest;
  }
}

}  // namespace kestrel::main
