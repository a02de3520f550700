#pragma once

#include <chrono>

#include "platform/async/awaitable.hpp"
#include "platform/async/queue.hpp"

namespace kestrel::async {

struct Tick {};

// Ticks of a fixed period as queue elements, so a loop can select over them with its other
// sources. The first comes one full period from now (an interval's immediate first tick is
// dropped); the task ends once the receiver is gone.
awaitable<void> period_ticks(std::chrono::milliseconds period, Sender<Tick> ticks);

}  // namespace kestrel::async
