#include "ui/close_channel_confirm.hpp"

#include "ui/palette.hpp"
#include "ui/question_popup.hpp"

namespace kestrel::ui {

void draw_close_channel_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::CloseChannelConfirm& close = *app.close_confirm;
  draw_question({close.is_group ? " leave group? " : " close DM? ",
                 {tui::Line{tui::Span(close.is_group ? "you'll leave group " : "this hides the DM in your sidebar — ",
                                      tui::fg(palette::muted)),
                            tui::Span(close.name, tui::fg(palette::white).bold())}},
                 close.is_group ? " leave   " : " close   "},
                screen, buf);
}

}  // namespace kestrel::ui
