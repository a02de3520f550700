/*
 * Draws the question before clearing your own messages from the named channel, using the shared
 * question popup. It draws nothing while no clear is pending.
 */
#include "ui/clear_confirm.hpp"

#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_clear_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  if (!app.clear_confirm) return;
  draw_question({" clear messages? ", {naming_line("deletes all your messages in ", app.clear_confirm->name)}, " delete   "},
                screen, buf);
}

}  // namespace kestrel::ui
