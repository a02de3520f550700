#pragma once

#include <string_view>

#include "main/startup/dialog_loop.hpp"
#include "platform/error/result.hpp"

namespace kestrel::main {

// Draws the error box with `message` alone on the screen and waits for a key press (or the end
// of the event stream). Fails when drawing or reading the terminal fails.
async::awaitable<Status> error_dialog(DialogContext& context, std::string_view message);

}  // namespace kestrel::main
