#include "main/loop/ticker.hpp"

#include <optional>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "platform/async/select.hpp"
#include "platform/async/ticker.hpp"

namespace kestrel::main {
namespace {

// Waits for `timer` or the next plan: true for the timer's tick; false with `newest` holding
// what the plans gave (nullopt once they are gone).
template <class Timer>
async::awaitable<bool> tick_first(Timer& timer, TickPlanRx& plans, std::optional<TickPlan>& newest) {
  auto first = co_await async::select(timer, plans);
  if (first.from(timer)) co_return true;
  newest = std::move(*first.from(plans));
  co_return false;
}

}  // namespace

async::awaitable<void> ticker(LoopTx loop_tx, TickPlanRx plans) {
  const auto executor = co_await boost::asio::this_coro::executor;
  async::Deadline once(executor);
  std::optional<async::Ticker> beats;  // while the plan beats, on a grid from when the beat began
  TickPlan plan;
  for (;;) {
    std::optional<TickPlan> newest;
    if (plan.idle()) {
      newest = co_await plans.recv();
      if (!newest) co_return;
    } else {
      bool ticked = false;
      if (beats) {
        ticked = co_await tick_first(*beats, plans, newest);
      } else {
        once.expires_at(*plan.at);
        ticked = co_await tick_first(once, plans, newest);
      }
      if (ticked) {
        if (!loop_tx.receiver_alive() || !loop_tx.send(async::Tick{})) co_return;
        if (!plan.beat) plan = TickPlan{};
        continue;
      }
      if (!newest) co_return;
    }
    while (std::optional<TickPlan> later = plans.try_recv()) newest = std::move(later);
    if (!newest) {
      if (plans.closed()) co_return;
      continue;
    }
    if (!newest->beat) beats.reset();
    else if (!beats) beats.emplace(executor, tick_period);
    plan = *newest;
  }
}

}  // namespace kestrel::main
