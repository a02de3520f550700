#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/system/error_code.hpp>

#include "platform/async/awaitable.hpp"

namespace kestrel::async {

namespace detail {

// A parked completion handler with the executor its coroutine runs on. Completion is always
// posted there: Asio 1.26's type-erased handler cannot be posted by itself.
//
// Move-constructed only, never move-assigned: Asio 1.26's any_completion_handler assigns by
// copying its source as an lvalue, which takes the converting constructor and wraps the
// handler inside itself without end; the heap is corrupt once it is destroyed. So a line of
// parked handlers is node-based (std::list) or holds one pointer per entry, never a deque or
// vector of them that erasing from the middle would shift: the deleted assignment keeps such a
// line from compiling. `move_parked` hands one over between optionals.
class ParkedHandler {
 public:
  template <class Handler>
  explicit ParkedHandler(Handler&& handler)
      : executor_(boost::asio::get_associated_executor(handler)), handler_(std::forward<Handler>(handler)) {}
  ParkedHandler(ParkedHandler&&) noexcept = default;
  ParkedHandler& operator=(ParkedHandler&&) = delete;

  void complete(boost::system::error_code ec) &&;
  const executor& handler_executor() const { return executor_; }
  bool runs_on(const boost::asio::execution_context& context) const;

 private:
  executor executor_;
  boost::asio::any_completion_handler<void(boost::system::error_code)> handler_;
};

// Moves the handler held in `from`, if any, into the empty `to`, leaving `from` empty.
inline void move_parked(std::optional<ParkedHandler>& from, std::optional<ParkedHandler>& to) {
  if (from) to.emplace(std::move(*from));
  from.reset();
}

// What parks completion handlers outside Asio's own queues. Such a handler owns the frames of
// the coroutine waiting on it, and the frames often own what parked it, so nothing would free
// either if the coroutine were never resumed. Each parking is recorded with the execution
// context its handlers run on; the context's shutdown drops what is still parked there, as
// Asio does with its own pending operations, and the waiting coroutines' frames are released.
class Parking {
 public:
  virtual ~Parking() = default;
  // Destroys every parked handler of the context `context` without running it.
  virtual void drop_parked(const boost::asio::execution_context& context) = 0;
};

// Records `parking` as holding a handler that runs on `ex`'s execution context.
void record_parking(const executor& ex, std::weak_ptr<Parking> parking);

}  // namespace detail

// A one-time wake-up for one waiting coroutine, the building block of the queue, the select and
// the one-shot. `notify` may come from any thread, before or after `wait` begins; a wake-up that
// comes first is kept, so none is lost. Always held by shared_ptr.
class Waiter final : public std::enable_shared_from_this<Waiter>, public detail::Parking {
 public:
  static std::shared_ptr<Waiter> make() { return std::shared_ptr<Waiter>(new Waiter()); }

  void notify();
  bool notified() const;

  // Completes once notified. Cancelling it throws operation_aborted and takes nothing from any
  // source, which is why a cancelled receive never loses an element.
  awaitable<void> wait();

 private:
  Waiter() = default;
  void start(detail::ParkedHandler handler, boost::asio::cancellation_slot slot);
  void cancel();
  void drop_parked(const boost::asio::execution_context& context) override;

  mutable std::mutex mutex_;
  bool notified_ = false;
  std::optional<detail::ParkedHandler> handler_;
};

}  // namespace kestrel::async
