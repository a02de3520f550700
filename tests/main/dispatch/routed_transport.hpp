#pragma once

#include <map>
#include <string>
#include <vector>

#include "rest/fake_transport.hpp"

namespace kestrel::main::testing {

// A transport that answers by "METHOD path" (after the base), 404 for anything else, and keeps
// what was sent: for tasks that run side by side, whose order of requests is not fixed.
struct RoutedTransport {
  std::map<std::string, rest::testing::Canned> routes;
  std::vector<std::string> sent;  // "METHOD path body"

  rest::Transport transport() {
    return [this](net::Request request) { return serve(this, std::move(request)); };
  }

 private:
  static rest::awaitable<Result<net::Response>> serve(RoutedTransport* self, net::Request request) {
    const std::string key = request.method + " " + request.url.substr(std::string(rest::testing::base).size());
    self->sent.push_back(request.json_body ? key + " " + *request.json_body : key);
    const auto found = self->routes.find(key);
    const rest::testing::Canned reply = found == self->routes.end() ? rest::testing::Canned{404, {}, "{}"} : found->second;
    co_return net::Response::with_body(reply.status, reply.headers, request.url, reply.body);
  }
};

inline rest::Rest make_rest(RoutedTransport& routed, rest::testing::FakeTime& time) {
  auto made = rest::Rest::create("tok", {rest::testing::base, std::nullopt, routed.transport(), time.sleeper(), time.clock()});
  EXPECT_TRUE(made);
  return *made;
}

}  // namespace kestrel::main::testing
