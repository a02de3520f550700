#pragma once

#include "app/action.hpp"
#include "app/app.hpp"

namespace kestrel::input {

// Moves the focused pane's selection by `step` rows (the server and channel lists wrap around)
// and returns the load the new position wants, if any: a server's channel list or details, a
// channel's messages, or the page before the oldest loaded message.
app::Action nav(app::App& app, int step);

// What the server row just selected wants, whatever selected it: its channel list when it has
// none and none is on its way, else its details when its member count is unknown. Nothing for
// the direct-message list.
app::Action selected_server_load(const app::App& app);

// Moves the focused pane's selection to its last row; only a server can want a load there, as
// when it is selected by a step.
app::Action nav_end(app::App& app);

}  // namespace kestrel::input
