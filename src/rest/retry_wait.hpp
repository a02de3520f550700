#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/net/http.hpp"

namespace kestrel::rest {

// How long to wait before repeating a request answered with 429, from its `retry-after` header
// when that is a number, else from the body's "retry_after", else one second; at least 0.05 s,
// plus 0.1 s. None when the wait would exceed an hour (or is infinite): such a 429 is final.
std::optional<std::chrono::steady_clock::duration> retry_wait(const net::Response& reply, std::string_view body);

// True when the 429 is the service's global rate limit.
bool is_global_limit(const net::Response& reply);

// The header's number under the float grammar the service's limits are written in: optional
// sign, digits with an optional fraction and exponent, or inf, infinity, nan in any case.
std::optional<double> parse_float(std::string_view text);

}  // namespace kestrel::rest
