#include "platform/async/timeout.hpp"

#include <variant>

namespace kestrel::async {

awaitable<bool> with_timeout(awaitable<void> op, std::chrono::steady_clock::duration limit) {
  auto done = [](awaitable<void> inner) -> awaitable<std::monostate> {
    co_await std::move(inner);
    co_return std::monostate{};
  };
  auto result = co_await with_timeout(done(std::move(op)), limit);
  co_return result.has_value();
}

}  // namespace kestrel::async
