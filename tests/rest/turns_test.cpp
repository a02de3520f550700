#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "rest/turns.hpp"

namespace kestrel::rest {
namespace {

// Places in lines, each with a task waiting for its turn, all on one event loop run only between
// steps: what has been reached follows from the steps alone, never from timing.
struct LineRig {
  boost::asio::io_context io;
  Lines lines;
  std::map<std::string, Turn> turns;
  std::map<std::string, std::optional<bool>> reached;  // what each task's wait gave, once done

  // The place `name` in `line`, whose task starts waiting at once; its key is its name.
  void take(const std::string& name, const std::string& line = "send 10") {
    turns.emplace(name, lines.take(line, name));
    reached[name];
    boost::asio::co_spawn(io, wait_for(name), boost::asio::detached);
    settle_loop();
  }
  void leave(const std::string& name) {
    turns.at(name).leave();
    settle_loop();
  }
  void drop(const std::string& name) {
    turns.erase(name);
    settle_loop();
  }
  bool settle(const std::string& name) {
    const bool held = lines.settle(name);
    settle_loop();
    return held;
  }
  // The names whose turn came, in name order; "-name" for one whose wait ended without it.
  std::string gone_on() const {
    std::string out;
    for (const auto& [name, result] : reached) {
      if (!result) continue;
      out += (out.empty() ? "" : " ") + (*result ? name : "-" + name);
    }
    return out;
  }

 private:
  async::awaitable<void> wait_for(std::string name) {
    const bool turn = co_await turns.at(name).reached();
    reached[name] = turn;
  }
  void settle_loop() {
    io.restart();
    io.poll();
  }
};

// A send's place is left by its answer or its echo, whichever comes first; the one behind goes
// then and not before, and the later of the two changes nothing.
TEST(Lines, EitherTheAnswerOrTheEchoLetsTheNextOneGo) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "leave X", "settle X", "drop X", "take X"
    std::string gone_on;
  };
  const std::vector<Case> cases{
      {"answered in order", {"take a", "take b", "take c", "leave a"}, "a b"},
      {"echo before the answer", {"take a", "take b", "settle a"}, "a b"},
      {"echo then answer: only one place is left", {"take a", "take b", "take c", "settle a", "leave a"}, "a b"},
      {"answer then echo: only one place is left", {"take a", "take b", "take c", "leave a", "settle a"}, "a b"},
      {"a place taken after the first was settled waits for the second",
       {"take a", "take b", "settle a", "take c"}, "a b"},
      {"a task that is gone leaves its place", {"take a", "take b", "drop a"}, "a b"},
      {"taken back from the middle: the one behind still waits", {"take a", "take b", "take c", "settle b"}, "a -b"},
      {"taken back from the middle, then the first answered", {"take a", "take b", "take c", "settle b", "leave a"},
       "a -b c"},
      {"every place left: the next one goes at once", {"take a", "leave a", "take b"}, "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRig rig;
    for (const std::string& step : c.steps) {
      const std::string verb = step.substr(0, step.find(' '));
      const std::string name = step.substr(step.find(' ') + 1);
      if (verb == "take") rig.take(name);
      if (verb == "leave") rig.leave(name);
      if (verb == "settle") rig.settle(name);
      if (verb == "drop") rig.drop(name);
    }
    EXPECT_EQ(rig.gone_on(), c.gone_on);
  }
}

TEST(Lines, SettleFindsOnlyAPlaceStillHeldAndLinesAreApart) {
  LineRig rig;
  rig.take("a", "send 10");
  rig.take("b", "send 10");
  rig.take("x", "send 11");
  EXPECT_EQ(rig.gone_on(), "a x") << "another channel's line waited";
  EXPECT_FALSE(rig.settle("nobody"));
  EXPECT_TRUE(rig.settle("a"));
  EXPECT_FALSE(rig.settle("a")) << "settled twice";
  rig.leave("b");
  EXPECT_FALSE(rig.settle("b")) << "a place left by its answer is still found by its key";
}

// The echo is applied on one thread while the send behind waits on another.
TEST(Lines, SettledFromAnotherThread) {
  Lines lines;
  Turn first = lines.take("send 10", "a");
  Turn second = lines.take("send 10", "b");
  boost::asio::io_context worker;
  auto busy = boost::asio::make_work_guard(worker);
  bool went = false;
  boost::asio::co_spawn(
      worker,
      [&]() -> async::awaitable<void> {
        went = co_await second.reached();
        busy.reset();
      },
      boost::asio::detached);
  std::thread runner([&] { worker.run(); });  // returns once the wait has ended
  EXPECT_TRUE(lines.settle("a"));
  runner.join();
  EXPECT_TRUE(went);
}

}  // namespace
}  // namespace kestrel::rest
