#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

namespace detail {
struct SemaphoreState;
}

// One permit of a Semaphore, given back when the Permit is destroyed or released.
class Permit {
 public:
  Permit() = default;
  Permit(Permit&& other) noexcept : state_(std::move(other.state_)) {}
  Permit& operator=(Permit&& other) noexcept;
  ~Permit() { release(); }

  void release();
  bool held() const { return state_ != nullptr; }

 private:
  friend class Semaphore;
  explicit Permit(std::shared_ptr<detail::SemaphoreState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::SemaphoreState> state_;
};

// A counting semaphore whose waiters are served strictly in the order they began to wait: a
// released permit goes to the longest waiter, never to a late comer. Never closed. Copies of a
// Semaphore are handles on the same permits. Safe to use from any thread.
class Semaphore {
 public:
  explicit Semaphore(std::size_t permits);

  // Waits for a permit. Cancelling a waiter removes it from the line and throws
  // operation_aborted; a permit already handed to it is kept.
  awaitable<Permit> acquire();
  std::optional<Permit> try_acquire();

  std::size_t available() const;
  std::size_t waiting() const;

 private:
  std::shared_ptr<detail::SemaphoreState> state_;
};

}  // namespace kestrel::async
