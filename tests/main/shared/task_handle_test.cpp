#include "main/shared/task_handle.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;

async::awaitable<void> waits_on(boost::asio::steady_timer& timer) { co_await timer.async_wait(async::use_awaitable); }

async::awaitable<void> breaks_after(boost::asio::steady_timer& timer) {
  co_await waits_on(timer);
  throw std::logic_error("a broken invariant");
}

// A handle's task ends as every detached task does: a cancelled wait (its timer or socket torn
// down under it) is a quiet end, anything else leaves the run; either way the task is finished.
TEST(TaskHandle, ACancelledWaitEndsQuietlyAnyOtherEscapeLeavesTheRunAndBothFinish) {
  struct Case {
    const char* name;
    bool breaks;
  };
  for (const Case& c : {Case{"cancelled", false}, Case{"broken", true}}) {
    SCOPED_TRACE(c.name);
    boost::asio::io_context io;
    boost::asio::steady_timer timer(io, c.breaks ? 0ms : 1h);
    TaskHandle handle = TaskHandle::spawn(io.get_executor(), c.breaks ? breaks_after(timer) : waits_on(timer));
    if (!c.breaks) boost::asio::post(io, [&] { timer.cancel(); });
    EXPECT_FALSE(handle.finished());
    bool left = false;
    try {
      io.run();
    } catch (const std::exception&) {
      left = true;
    }
    EXPECT_EQ(left, c.breaks);
    EXPECT_TRUE(handle.finished());
  }
}

}  // namespace
}  // namespace kestrel::main
