#pragma once

#include <string>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "rest/rest.hpp"

namespace kestrel::rest {

// The body of a ring: nobody named, so every recipient of the channel rings.
inline constexpr const char* ring_body = R"({"recipients":null})";

// Rings the recipients of a direct-message or group call. Only the reply's status counts; its
// body is not read.
awaitable<Status> ring_call(Rest rest, std::string channel_id);

}  // namespace kestrel::rest
