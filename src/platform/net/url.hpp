#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::net {

// The parts of an absolute https URL that a request needs.
struct HttpsTarget {
  std::string host;       // without brackets for IPv6
  std::uint16_t port = 443;
  std::string authority;  // the Host header: host, and ":port" when given
  std::string target;     // path and query, "/" at least
  bool host_is_ip = false;
};

// Fails (as "builder error") for anything but a well-formed https URL without user info.
Result<HttpsTarget> parse_https_url(std::string_view url);

// One value as a single percent-encoded path segment. Fails on "", "." and "..", which would
// change the path's shape.
Result<std::string> path_segment(std::string_view value);
// One value percent-encoded for the query part of a URL.
std::string query_value(std::string_view value);

}  // namespace kestrel::net
