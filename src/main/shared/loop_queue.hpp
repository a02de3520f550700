#pragma once

// The main loop's queue, apart from its element so that what names an event needs no Asio.

#include "main/shared/loop_event.hpp"
#include "platform/async/queue.hpp"

namespace kestrel::main {

using LoopTx = async::Sender<LoopEvent>;
using LoopRx = async::Receiver<LoopEvent>;

}  // namespace kestrel::main
