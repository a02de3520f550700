#pragma once

#include <memory>
#include <optional>

#include "platform/async/waiter.hpp"

namespace kestrel::async {

// A flag raised once with a value (the first raise wins) and never lowered, which every loop
// that must end on it waits on as a source for `select`: ready with the value once raised, on
// every poll. Copies are handles on the same flag; safe to use from any thread.
class StopFlag {
 public:
  using value_type = int;

  StopFlag();

  // Raises the flag with `value` unless it is raised already; wakes every waiter.
  void raise(int value) const;
  std::optional<int> raised() const;

  std::optional<std::optional<int>> poll() const;
  bool register_waiter(const std::shared_ptr<Waiter>& waiter) const;
  void unregister_waiter(const Waiter* waiter) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kestrel::async
