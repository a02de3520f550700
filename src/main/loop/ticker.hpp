#pragma once

#include <chrono>

#include "main/loop/tick_plan.hpp"
#include "main/shared/loop_queue.hpp"
#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// The ticker's beat: spinners advance and the timed auto-delete and quick switch are checked.
inline constexpr std::chrono::milliseconds tick_period{90};

// Sends ticks on `loop_tx` as the newest of `plans` asks: while it beats, every `tick_period` from
// one period after the beat began (late ones caught up); once at its time; or none, sleeping
// until the next plan. Ends when either queue is gone.
async::awaitable<void> ticker(LoopTx loop_tx, TickPlanRx plans);

}  // namespace kestrel::main
