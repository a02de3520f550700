#include "platform/async/semaphore.hpp"
#include "platform/async/waiter.hpp"

#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>

namespace kestrel::async {

namespace detail {

struct SemaphoreState final : std::enable_shared_from_this<SemaphoreState>, Parking {
  struct Waiting {
    std::uint64_t id;
    ParkedHandler handler;
  };

  mutable std::mutex mutex;
  std::size_t available = 0;
  std::uint64_t next_id = 0;
  // A list, since a waiter may leave from anywhere in it: erasing from the middle of a deque
  // would move-assign the parked handlers behind it (see ParkedHandler).
  std::list<Waiting> line;

  void give_back() {
    std::optional<ParkedHandler> next;
    {
      std::lock_guard lock(mutex);
      if (line.empty()) {
        ++available;
        return;
      }
      next.emplace(std::move(line.front().handler));
      line.pop_front();
    }
    // The permit passes straight to the first waiter, so `available` never lets anyone jump the line.
    std::move(*next).complete({});
  }

  void start(ParkedHandler handler, boost::asio::cancellation_slot slot) {
    std::unique_lock lock(mutex);
    if (available > 0) {
      --available;
      lock.unlock();
      std::move(handler).complete({});
      return;
    }
    const auto id = next_id++;
    if (slot.is_connected()) {
      std::weak_ptr<SemaphoreState> weak = shared_from_this();
      slot.assign([weak, id](boost::asio::cancellation_type) {
        if (auto self = weak.lock()) self->cancel(id);
      });
    }
    // Taken before the handler is in line, as in Waiter::start: a permit given back on another
    // thread may resume the waiting coroutine, and its end may drop the last owner of this state.
    std::weak_ptr<Parking> parking = weak_from_this();
    const executor ex = handler.handler_executor();
    line.push_back({id, std::move(handler)});
    lock.unlock();
    record_parking(ex, std::move(parking));
  }

  void drop_parked(const boost::asio::execution_context& context) override {
    std::list<Waiting> dropped;
    {
      std::lock_guard lock(mutex);
      for (auto it = line.begin(); it != line.end();) {
        const auto here = it++;
        if (here->handler.runs_on(context)) dropped.splice(dropped.end(), line, here);
      }
    }
  }

  void cancel(std::uint64_t id) {
    std::optional<ParkedHandler> handler;
    {
      std::lock_guard lock(mutex);
      for (auto it = line.begin(); it != line.end(); ++it) {
        if (it->id != id) continue;
        handler.emplace(std::move(it->handler));
        line.erase(it);
        break;
      }
    }
    if (handler) std::move(*handler).complete(boost::asio::error::operation_aborted);
  }
};

}  // namespace detail

Permit& Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Permit::release() {
  if (auto state = std::exchange(state_, nullptr)) state->give_back();
}

Semaphore::Semaphore(std::size_t permits) : state_(std::make_shared<detail::SemaphoreState>()) {
  state_->available = permits;
}

awaitable<Permit> Semaphore::acquire() {
  auto state = state_;
  // A plain pointer in the initiation: see Waiter::wait on g++ 12 and captures in co_await.
  detail::SemaphoreState* raw = state.get();
  co_await boost::asio::async_initiate<decltype(use_awaitable), void(boost::system::error_code)>(
      [raw](auto handler) {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        raw->start(detail::ParkedHandler(std::move(handler)), slot);
      },
      use_awaitable);
  co_return Permit(std::move(state));
}

std::optional<Permit> Semaphore::try_acquire() {
  std::lock_guard lock(state_->mutex);
  if (state_->available == 0) return std::nullopt;
  --state_->available;
  return Permit(state_);
}

std::size_t Semaphore::available() const {
  std::lock_guard lock(state_->mutex);
  return state_->available;
}

std::size_t Semaphore::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->line.size();
}

}  // namespace kestrel::async
