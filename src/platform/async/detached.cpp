/*
 * Starts coroutines nobody awaits, each completing through a handler that swallows only
 * cancellation; spawn_cancellable also binds a shared signal returned in a Canceller.
 */
#include "platform/async/detached.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace kestrel::async {

void rethrow_unless_cancelled(std::exception_ptr fault) {
  if (!fault) return;
  try {
    // Only a system_error is caught; an exception of any other type escapes rethrow_exception
    // unchanged.
    std::rethrow_exception(fault);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) return;
    throw;
  }
}

void spawn_detached(const executor& ex, awaitable<void> task) {
  boost::asio::co_spawn(ex, std::move(task), rethrow_unless_cancelled);
}

void spawn_detached(const executor& ex, awaitable<void> task, std::function<void()> on_end) {
  boost::asio::co_spawn(ex, std::move(task), [on_end = std::move(on_end)](std::exception_ptr fault) {
    // Runs before any rethrow, so the owner learns of the end even when a fault follows.
    on_end();
    rethrow_unless_cancelled(fault);
  });
}

void Canceller::cancel() const {
  if (signal_) signal_->emit(boost::asio::cancellation_type::terminal);
}

Canceller spawn_cancellable(const executor& ex, awaitable<void> task) {
  auto signal = std::make_shared<boost::asio::cancellation_signal>();
  boost::asio::co_spawn(ex, std::move(task),
                        boost::asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr fault) {
                          rethrow_unless_cancelled(fault);
                        }));
  return Canceller(std::move(signal));
}

}  // namespace kestrel::async
