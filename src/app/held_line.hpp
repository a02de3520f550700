#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "platform/error/error.hpp"
#include "types/message.hpp"

namespace kestrel::app {

// Whether `message` is the copy of a send whose answer was lost, holding its channel's later
// sends back (App.holding_line).
bool holds_line(const App& app, const types::Message& message);

// Whether `message`, a copy still sending, waits in its channel's line behind such a send.
bool waits_behind_held(const App& app, const types::Message& message);

// What a person sees while a lost answer holds the channel's line: for how long at most, then
// why (the status row is short, and the cause is the least of it).
std::string held_line_notice(const Error& why, std::chrono::seconds wait);
// Whether the status still says that a line is held; it goes once the send that held it settles.
bool tells_held_line(std::string_view status);
// What the status says once such a send's echo did not come in time: the service may have made
// it. It goes too once the service's word (a page, a late echo) settles the send.
inline constexpr std::string_view unconfirmed_send_notice = "send: unconfirmed, it may have been posted";

}  // namespace kestrel::app
