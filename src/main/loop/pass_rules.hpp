#pragma once

#include "app/app.hpp"

namespace kestrel::main {

// Brings the server and channel selections back inside their lists before a frame is drawn
// (lists shrink under them when results arrive), and drops a message selection whose message
// is no longer shown.
void clamp_selections(app::App& app);

// Whether this account has something in flight that its spinners show.
bool shows_loading(const app::App& app);

}  // namespace kestrel::main
