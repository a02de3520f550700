#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <string>
#include <vector>

#include "rest/rest.hpp"

namespace kestrel::rest::testing {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// One scripted reply of the fake transport.
struct Canned {
  unsigned status = 200;
  net::Headers headers;
  std::string body;
};

// A transport that answers from a script (the last reply repeats) and keeps what was sent.
struct ScriptedTransport {
  std::vector<Canned> script;
  std::vector<net::Request> sent;

  Transport transport() {
    return [this](net::Request request) { return serve(this, std::move(request)); };
  }

 private:
  static awaitable<Result<net::Response>> serve(ScriptedTransport* self, net::Request request) {
    const auto& reply = self->script[std::min(self->sent.size(), self->script.size() - 1)];
    self->sent.push_back(request);
    co_return net::Response::with_body(reply.status, reply.headers, request.url, reply.body);
  }
};

// A clock that moves only when told or slept on, and a sleeper that records every wait.
struct FakeTime {
  Instant now{std::chrono::hours(1000)};
  std::vector<Duration> slept;

  Clock clock() {
    return [this] { return now; };
  }
  Sleeper sleeper() {
    return [this](Duration d) { return sleep(this, d); };
  }

 private:
  static awaitable<void> sleep(FakeTime* self, Duration d) {
    self->slept.push_back(d);
    self->now += d;
    co_return;
  }
};

// Waits compared to within a microsecond: they are computed in floating point.
inline ::testing::AssertionResult waits_are(const std::vector<Duration>& actual, const std::vector<double>& seconds) {
  bool same = actual.size() == seconds.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    same = std::abs(std::chrono::duration<double>(actual[i]).count() - seconds[i]) < 1e-6;
  }
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "waits were";
  for (const auto& d : actual) failure << " " << std::chrono::duration<double>(d).count();
  return failure;
}

inline constexpr const char* base = "https://api.test/api/v10";

inline Rest make_rest(ScriptedTransport& transport, FakeTime& time, std::string token = "tok") {
  auto rest = Rest::create(std::move(token), {base, std::nullopt, transport.transport(), time.sleeper(), time.clock()});
  EXPECT_TRUE(rest);
  return *rest;
}

inline awaitable<Result<net::Response>> get(Rest rest, std::string path, int* builds = nullptr) {
  RequestBuilder build = [rest, path, builds]() -> Result<net::Request> {
    if (builds) ++*builds;
    auto url = rest.url(path);
    if (!url) return url.error();
    return net::Request::get(*url);
  };
  co_return co_await rest.send(std::move(build));
}

}  // namespace kestrel::rest::testing
