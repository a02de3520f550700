#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "app/fixtures.hpp"
#include "fake_service/fake_service.hpp"
#include "main/dispatch/dispatch.hpp"
#include "main/shared/started_tasks.hpp"

namespace kestrel::main::testing {

inline constexpr const char* api = "/api/v10";

// A reply of that status: empty for 204, else a small JSON error body.
inline fake::Reply status(unsigned code) {
  if (code == 204) {
    fake::Reply empty;
    empty.status = 204;
    return empty;
  }
  return fake::Reply::json(code, R"({"message": "no", "code": 0})");
}

// Counts the requests the fake is answering at one moment: from its arrival until its reply
// leaves. A client that waits for each reply before the next request never shows two.
struct InFlight {
  std::atomic<int> now{0};
  std::atomic<int> most{0};

  fake::Reply counted(fake::Reply reply) {
    const int n = ++now;
    int seen = most.load();
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
    reply.delay = std::chrono::milliseconds(2);  // room for a second request to arrive alongside
    reply.before_send = [this] { --now; };
    return reply;
  }
};

// One account's App dispatching to a REST client of a fresh loopback fake; the tasks run on a
// context of the test's own, so a test sees the dispatcher's immediate change before any reply.
struct ServiceRig {
  void dispatch(app::Action action) {
    dispatch_to_app(app, TaskStarter{rest, loop.first, key, io.get_executor()}, std::move(action));
  }
  void start(async::awaitable<void> task) { TaskStarter{rest, loop.first, key, io.get_executor()}.start(std::move(task)); }
  TaskFrame frame() const { return TaskFrame{rest.clone(), loop.first, key}; }

  // Runs the started tasks until they have ended and returns their events in order.
  std::vector<AppEvent> run() { return run_started_tasks(io, loop.second, key); }

  // The text with "{origin}" replaced by the fake's origin and API prefix.
  std::string at_origin(std::string text) const {
    const std::string mark = "{origin}";
    if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), service.origin() + api);
    return text;
  }

  // "METHOD /path?query" of every request, the API prefix left off.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r.method + " " + r.target.substr(std::string(api).size()));
    return out;
  }

  fake::FakeService service;
  // Before the client: its pooled connections live on this context and must go first.
  boost::asio::io_context io;
  rest::Rest rest = rest::Rest::create("tok", rest::Seams{service.origin() + api,
                                                          net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}})
                        .value();
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
  std::string key = "42";
  app::App app;
};

}  // namespace kestrel::main::testing
