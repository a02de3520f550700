#pragma once

#include "platform/async/awaitable.hpp"

namespace kestrel::main {

// Where the program's work runs besides the main thread.
struct Runtime {
  async::executor workers;   // every network task
  async::executor blocking;  // key derivation, host-name lookups
};

}  // namespace kestrel::main
