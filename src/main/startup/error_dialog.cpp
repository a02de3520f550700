/*
 * Draws an error box and waits for one key press, redrawing it on every resize.
 */
#include "main/startup/error_dialog.hpp"

#include <functional>

#include "ui/startup_kit.hpp"

namespace kestrel::main {

async::awaitable<Status> error_dialog(DialogContext& context, std::string_view message) {
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { ui::draw_error_box(frame, message); });
  };
  if (Status drawn = redraw(); !drawn) co_return drawn;
  auto press = co_await next_press(context.events, redraw);
  // The end of input counts as a dismissal, not as an error.
  if (!press) co_return Status(std::move(press).error());
  co_return Status{};
}

}  // namespace kestrel::main
