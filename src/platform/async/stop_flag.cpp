/*
 * Keeps one value and a list of waiters in shared state behind a mutex; raise sets the value once
 * and wakes the waiters that registered before it.
 */
#include "platform/async/stop_flag.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace kestrel::async {

struct StopFlag::State {
  std::mutex mutex;
  std::optional<int> value;
  std::vector<std::shared_ptr<Waiter>> waiters;
};

StopFlag::StopFlag() : state_(std::make_shared<State>()) {}

void StopFlag::raise(int value) const {
  std::vector<std::shared_ptr<Waiter>> waiters;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->value) return;
    state_->value = value;
    waiters = std::exchange(state_->waiters, {});
  }
  // Woken outside the lock. A waiter that registers after the value is set never enters the list,
  // because register_waiter checks the value first.
  for (const auto& waiter : waiters) waiter->notify();
}

std::optional<int> StopFlag::raised() const {
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

// Once raised, every poll returns the value; the flag never reports itself closed.
std::optional<std::optional<int>> StopFlag::poll() const {
  if (auto value = raised()) return std::optional<int>(*value);
  return std::nullopt;
}

bool StopFlag::register_waiter(const std::shared_ptr<Waiter>& waiter) const {
  std::lock_guard lock(state_->mutex);
  if (state_->value) return true;
  state_->waiters.push_back(waiter);
  return false;
}

void StopFlag::unregister_waiter(const Waiter* waiter) const {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->waiters, [&](const auto& w) { return w.get() == waiter; });
}

}  // namespace kestrel::async
