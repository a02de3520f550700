#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/fixtures.hpp"
#include "main/dispatch/dispatch.hpp"
#include "main/shared/started_tasks.hpp"
#include "rest/fake_transport.hpp"

namespace kestrel::main::testing {

using namespace kestrel::app::testing;

// A message of the account's own user with this text.
inline types::Message own_message(std::string id, std::string channel_id, std::string content) {
  auto m = message(std::move(id), std::move(channel_id), user("42", "me"));
  m.content = std::move(content);
  return m;
}

// One account's App, a REST client whose transport answers from a script, the loop's queue and
// a context standing in for the workers: tasks run only in run(), so a test sees what the
// dispatcher did before any reply could come back.
class DispatchTest : public ::testing::Test {
 protected:
  void dispatch(app::Action action) {
    dispatch_to_app(app, TaskStarter{rest, loop.first, key, io.get_executor()}, std::move(action));
  }
  // Runs the started tasks to their end and returns the events they sent, in order.
  std::vector<AppEvent> run() { return run_started_tasks(io, loop.second, key); }
  template <class E>
  static const E& only(const std::vector<AppEvent>& events) {
    EXPECT_EQ(events.size(), 1u);
    return std::get<E>(events.at(0).kind);
  }

  boost::asio::io_context io;
  rest::testing::ScriptedTransport transport{{{200, {}, "[]"}}, {}};
  rest::testing::FakeTime time;
  rest::Rest rest = rest::testing::make_rest(transport, time);
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
  std::string key = "42";
  app::App app;
};

}  // namespace kestrel::main::testing
