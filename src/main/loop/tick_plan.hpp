#pragma once

#include <chrono>
#include <optional>

#include "platform/async/queue.hpp"

namespace kestrel::main {

// What the loop needs of the ticker after a pass: a tick every `tick_period` while something
// animates, else one tick at `at` (the earliest due time), else none, so an idle loop sleeps.
struct TickPlan {
  bool beat = false;
  std::optional<std::chrono::steady_clock::time_point> at;
  bool idle() const { return !beat && !at; }
  friend bool operator==(const TickPlan&, const TickPlan&) = default;
};

using TickPlanTx = async::Sender<TickPlan>;
using TickPlanRx = async::Receiver<TickPlan>;

}  // namespace kestrel::main
