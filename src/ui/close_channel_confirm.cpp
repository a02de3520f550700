/*
 * Draws the question before closing a direct message or leaving a group. is_group picks the title,
 * the explanation and the confirm button together. app.close_confirm is dereferenced without a
 * check, so it must be set.
 */
#include "ui/close_channel_confirm.hpp"

#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_close_channel_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::CloseChannelConfirm& close = *app.close_confirm;
  draw_question({close.is_group ? " leave group? " : " close DM? ",
                 {naming_line(close.is_group ? "you'll leave group " : "this hides the DM in your sidebar — ", close.name)},
                 close.is_group ? " leave   " : " close   "},
                screen, buf);
}

}  // namespace kestrel::ui
