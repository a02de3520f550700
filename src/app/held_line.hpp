#pragma once

#include "app/app.hpp"
#include "types/message.hpp"

namespace kestrel::app {

// Whether `message` is the copy of a send whose answer was lost, holding its channel's later
// sends back (App.holding_line).
bool holds_line(const App& app, const types::Message& message);

// Whether `message`, a copy still sending, waits in its channel's line behind such a send.
bool waits_behind_held(const App& app, const types::Message& message);

}  // namespace kestrel::app
