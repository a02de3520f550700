#include "platform/async/waiter.hpp"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

namespace kestrel::async {

namespace detail {

void ParkedHandler::complete(boost::system::error_code ec) && {
  // Posting keeps the notifier's stack out of the woken coroutine.
  boost::asio::post(executor_, [handler = std::move(handler_), ec]() mutable { std::move(handler)(ec); });
}

}  // namespace detail

void Waiter::notify() {
  std::optional<detail::ParkedHandler> handler;
  {
    std::lock_guard lock(mutex_);
    if (notified_) return;
    notified_ = true;
    handler.swap(handler_);
  }
  if (handler) std::move(*handler).complete({});
}

bool Waiter::notified() const {
  std::lock_guard lock(mutex_);
  return notified_;
}

awaitable<void> Waiter::wait() {
  // The frame keeps the waiter alive; the initiation captures a plain pointer because g++ 12
  // destroys a lambda with non-trivial captures twice when it sits in a co_await expression.
  const auto keep_alive = shared_from_this();
  Waiter* self = keep_alive.get();
  co_await boost::asio::async_initiate<decltype(use_awaitable), void(boost::system::error_code)>(
      [self](auto handler) {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        self->start(detail::ParkedHandler(std::move(handler)), slot);
      },
      use_awaitable);
}

void Waiter::start(detail::ParkedHandler handler, boost::asio::cancellation_slot slot) {
  std::unique_lock lock(mutex_);
  if (notified_) {
    lock.unlock();
    std::move(handler).complete({});
    return;
  }
  if (slot.is_connected()) {
    std::weak_ptr<Waiter> weak = shared_from_this();
    slot.assign([weak](boost::asio::cancellation_type) {
      if (auto self = weak.lock()) self->cancel();
    });
  }
  handler_.emplace(std::move(handler));
}

void Waiter::cancel() {
  std::optional<detail::ParkedHandler> handler;
  {
    std::lock_guard lock(mutex_);
    handler.swap(handler_);
  }
  if (handler) std::move(*handler).complete(boost::asio::error::operation_aborted);
}

}  // namespace kestrel::async
