#include "platform/async/waiter.hpp"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kestrel::async {

namespace detail {
namespace {

boost::asio::execution_context& context_of(const executor& ex) {
  return boost::asio::query(ex, boost::asio::execution::context);
}

// The parkings of one execution context, dropped at its shutdown.
class Parkings final : public boost::asio::execution_context::service {
 public:
  static inline boost::asio::execution_context::id id;

  explicit Parkings(boost::asio::execution_context& context) : service(context) {}

  void record(std::weak_ptr<Parking> parking) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    const Parking* key = parking.lock().get();
    if (key == nullptr) return;
    parkings_[key] = std::move(parking);
    // Ended parkings are swept as the table doubles, so it stays in proportion to the live ones.
    if (parkings_.size() < sweep_at_) return;
    std::erase_if(parkings_, [](const auto& entry) { return entry.second.expired(); });
    sweep_at_ = std::max<std::size_t>(64, 2 * parkings_.size());
  }

 private:
  void shutdown() override {
    std::vector<std::shared_ptr<Parking>> live;
    {
      std::lock_guard lock(mutex_);
      shut_down_ = true;
      for (auto& [key, weak] : parkings_)
        if (auto parking = weak.lock()) live.push_back(std::move(parking));
      parkings_.clear();
    }
    for (const auto& parking : live) parking->drop_parked(context());
  }

  std::mutex mutex_;
  bool shut_down_ = false;
  std::size_t sweep_at_ = 64;
  std::unordered_map<const Parking*, std::weak_ptr<Parking>> parkings_;
};

}  // namespace

void record_parking(const executor& ex, std::weak_ptr<Parking> parking) {
  boost::asio::use_service<Parkings>(context_of(ex)).record(std::move(parking));
}

bool ParkedHandler::runs_on(const boost::asio::execution_context& context) const {
  return &context_of(executor_) == &context;
}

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
    detail::move_parked(handler_, handler);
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
  // Taken while this waiter is sure to live: once the handler is parked, a notifier on another
  // thread may resume the coroutine there, and its frame may drop the last owner of this waiter
  // before the lines below run.
  std::weak_ptr<detail::Parking> parking = weak_from_this();
  const executor ex = handler.handler_executor();
  handler_.emplace(std::move(handler));
  lock.unlock();
  detail::record_parking(ex, std::move(parking));
}

void Waiter::drop_parked(const boost::asio::execution_context& context) {
  std::optional<detail::ParkedHandler> handler;
  {
    std::lock_guard lock(mutex_);
    if (handler_ && handler_->runs_on(context)) detail::move_parked(handler_, handler);
  }
  // Destroyed here, unlocked: the frames it owns may touch this waiter as they go.
}

void Waiter::cancel() {
  std::optional<detail::ParkedHandler> handler;
  {
    std::lock_guard lock(mutex_);
    detail::move_parked(handler_, handler);
  }
  if (handler) std::move(*handler).complete(boost::asio::error::operation_aborted);
}

}  // namespace kestrel::async
