/*
 * Checks that rethrow_unless_cancelled, used as a co_spawn completion handler, stays quiet when a
 * task ends because its wait was cancelled, and lets any other exception out of the context's run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "platform/async/detached.hpp"
#include "platform/async/interval.hpp"

namespace kestrel::async {
namespace {

using namespace std::chrono_literals;

// The ten-second sleep never finishes; the test cancels it first.
awaitable<void> long_sleep() { co_await sleep_for(10s); }

awaitable<void> fails_with(std::exception_ptr fault) {
  // One suspension makes the fault escape from a coroutine already resumed inside io.run.
  co_await sleep_for(1ms);
  std::rethrow_exception(fault);
}

// A cancelled wait is how a detached task is stopped: its end is quiet.
TEST(RethrowUnlessCancelled, ACancelledWaitEndsTheTaskQuietly) {
  boost::asio::io_context io;
  boost::asio::cancellation_signal stop;
  boost::asio::co_spawn(io, long_sleep(), boost::asio::bind_cancellation_slot(stop.slot(), rethrow_unless_cancelled));
  // Posted so the signal is emitted only after the task has started its sleep.
  boost::asio::post(io, [&] { stop.emit(boost::asio::cancellation_type::terminal); });
  EXPECT_NO_THROW(io.run());
}

// Every other escape is a fault and leaves the context's run, whatever its type.
TEST(RethrowUnlessCancelled, AnyOtherExceptionLeavesTheRun) {
  // A standard exception, a system error with a network code that is not a cancellation, and a
  // plain int.
  const std::exception_ptr faults[] = {
      std::make_exception_ptr(std::runtime_error("broken invariant")),
      std::make_exception_ptr(boost::system::system_error(boost::asio::error::connection_refused)),
      std::make_exception_ptr(42),
  };
  for (const auto& fault : faults) {
    boost::asio::io_context io;
    boost::asio::co_spawn(io, fails_with(fault), rethrow_unless_cancelled);
    bool left = false;
    try {
      io.run();
    } catch (...) {
      // Set only when the run ended by throwing.
      left = std::current_exception() != nullptr;
    }
    EXPECT_TRUE(left);
  }
}

}  // namespace
}  // namespace kestrel::async
