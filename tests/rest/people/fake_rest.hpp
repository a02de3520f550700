#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "fake_service/fake_service.hpp"
#include "platform/net/tls_context.hpp"
#include "rest/rest.hpp"

namespace kestrel::rest::testing {

// A REST client of the fake service over TLS; tests script its routes and read what it saw.
class FakeRest : public ::testing::Test {
 protected:
  FakeRest() {
    auto tls = net::TlsContext::with_roots(service.ca_pem());
    EXPECT_TRUE(tls);
    auto made = Rest::create("tok", {service.origin() + api, *tls, {}, {}, {}});
    EXPECT_TRUE(made);
    rest.emplace(*made);
  }
  // "METHOD target body" of every request the fake has seen, in order.
  std::vector<std::string> seen() const {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r.method + " " + r.target + (r.body.empty() ? "" : " " + r.body));
    return out;
  }
  // The status error the client gives for `status` on `path`.
  std::string status_error(const std::string& text, const std::string& path) const {
    return "HTTP status " + text + " for url (" + service.origin() + api + path + ")";
  }

  static constexpr const char* api = "/api/v10";
  boost::asio::io_context io;
  fake::FakeService service;
  std::optional<Rest> rest;
};

}  // namespace kestrel::rest::testing
