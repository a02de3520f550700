#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <boost/system/error_code.hpp>

#include "platform/async/awaitable.hpp"
#include "platform/async/tick.hpp"
#include "platform/async/waiter.hpp"

namespace kestrel::async {

// A point in time as a source for `select`: ready with a Tick once the time has come, until it
// is set again; never ready while unset. A waiting select arms the timer, which holds the
// waiter weakly, so a dropped deadline or a select another source won leaves nothing behind.
// Not thread-safe: used on one executor (a strand or one thread), like Asio's timers.
class Deadline {
 public:
  using value_type = Tick;

  explicit Deadline(executor ex);
  Deadline(Deadline&&) noexcept;
  Deadline& operator=(Deadline&&) noexcept;
  ~Deadline();

  void expires_at(std::chrono::steady_clock::time_point at) { at_ = at; }
  void clear() { at_.reset(); }
  std::optional<std::chrono::steady_clock::time_point> expiry() const { return at_; }
  bool due() const { return at_ && std::chrono::steady_clock::now() >= *at_; }

  std::optional<std::optional<Tick>> poll() const;
  bool register_waiter(const std::shared_ptr<Waiter>& waiter);
  void unregister_waiter(const Waiter* waiter);

  // Waits for the expiry, which must be set, on the calling coroutine: no error once it has
  // come, `operation_aborted` when the wait is cancelled.
  awaitable<boost::system::error_code> wait();

 private:
  // Asio's steady timer, held by pointer: its headers are about a quarter of this one's
  // preprocessed size, and most files that include this one never touch the timer.
  struct Timer;
  std::unique_ptr<Timer> timer_;
  std::optional<std::chrono::steady_clock::time_point> at_;
};

// When a Ticker's first beat comes.
enum class FirstTick { Now, AfterPeriod };

// A beat every `period` on a fixed grid, as a source for `select`: each poll that finds a beat
// due takes it, and a late beat does not shift the grid (`next_tick`; the beats missed follow at
// once, one per poll). Owns its timer: destroying it stops the beat, with no task left running.
// Not thread-safe, as Deadline.
class Ticker {
 public:
  using value_type = Tick;

  Ticker(executor ex, std::chrono::steady_clock::duration period, FirstTick first = FirstTick::AfterPeriod);

  std::optional<std::optional<Tick>> poll();
  bool register_waiter(const std::shared_ptr<Waiter>& waiter) { return deadline_.register_waiter(waiter); }
  void unregister_waiter(const Waiter* waiter) { deadline_.unregister_waiter(waiter); }

 private:
  Deadline deadline_;
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace kestrel::async
