#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/async/waiter.hpp"

namespace kestrel::async {

namespace detail {

template <class T>
struct QueueState {
  std::mutex mutex;
  std::deque<T> items;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::vector<std::shared_ptr<Waiter>> waiters;

  // Called with the lock held; the waiters are woken after it is released.
  std::vector<std::shared_ptr<Waiter>> take_waiters() { return std::exchange(waiters, {}); }
};

inline void wake(const std::vector<std::shared_ptr<Waiter>>& waiters) {
  for (const auto& w : waiters) w->notify();
}

}  // namespace detail

template <class T>
class Receiver;

// The sending half of an unbounded multi-producer queue. Copies are further senders; the queue
// closes when the last of them is gone. A send never waits.
template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) { add_sender(); }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { drop(); }

  // Queues the value; returns false, dropping it, when the receiver is gone.
  bool send(T value) const {
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->items.push_back(std::move(value));
      waiters = state_->take_waiters();
    }
    detail::wake(waiters);
    return true;
  }

  bool receiver_alive() const {
    std::lock_guard lock(state_->mutex);
    return state_->receiver_alive;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_queue();
  explicit Sender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {
    add_sender();
  }
  void add_sender() {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void drop() {
    if (!state_) return;
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) waiters = state_->take_waiters();
    }
    detail::wake(waiters);
    state_.reset();
  }

  std::shared_ptr<detail::QueueState<T>> state_;
};

// The receiving half: one owner, move-only. Dropping it drops every queued and later value.
template <class T>
class Receiver {
 public:
  using value_type = T;

  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->items.clear();
  }

  // The next value in sending order; nullopt once the queue is closed and drained.
  awaitable<std::optional<T>> recv() {
    for (;;) {
      auto waiter = Waiter::make();
      if (auto ready = poll_or_register(waiter)) co_return std::move(*ready);
      struct Unregister {
        Receiver* self;
        Waiter* waiter;
        ~Unregister() { self->unregister_waiter(waiter); }
      } unregister{this, waiter.get()};
      co_await waiter->wait();
    }
  }

  // A queued value, if there is one now.
  std::optional<T> try_recv() {
    auto ready = poll();
    if (ready && *ready) return std::move(**ready);
    return std::nullopt;
  }

  bool closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->items.empty();
  }

  // The hooks `select` works with. poll: empty when nothing is ready; holds nullopt when closed.
  std::optional<std::optional<T>> poll() {
    std::lock_guard lock(state_->mutex);
    return poll_locked();
  }
  // Registers the waiter unless something is ready already (then returns true).
  bool register_waiter(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard lock(state_->mutex);
    if (!state_->items.empty() || state_->senders == 0) return true;
    state_->waiters.push_back(waiter);
    return false;
  }
  void unregister_waiter(const Waiter* waiter) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->waiters, [&](const auto& w) { return w.get() == waiter; });
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_queue();
  explicit Receiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}

  std::optional<std::optional<T>> poll_locked() {
    if (!state_->items.empty()) {
      std::optional<T> value(std::move(state_->items.front()));
      state_->items.pop_front();
      return value;
    }
    // Closed: the inner empty value made in place. Copied from a temporary, it draws a false
    // -Wmaybe-uninitialized from g++ 12 at -O3 (the empty payload's bytes are never read).
    if (state_->senders == 0) return std::optional<std::optional<T>>(std::in_place);
    return std::nullopt;
  }
  std::optional<std::optional<T>> poll_or_register(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard lock(state_->mutex);
    auto ready = poll_locked();
    if (!ready) state_->waiters.push_back(waiter);
    return ready;
  }

  std::shared_ptr<detail::QueueState<T>> state_;
};

// A new unbounded queue with one sender and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue() {
  auto state = std::make_shared<detail::QueueState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kestrel::async
