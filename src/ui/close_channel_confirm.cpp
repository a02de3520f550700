#include "ui/close_channel_confirm.hpp"

#include "ui/clear_confirm.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

void draw_close_channel_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::CloseChannelConfirm& close = *app.close_confirm;
  const tui::Rect inner = draw_popup_frame(popup_area(screen, 60, 8),
                                           close.is_group ? " leave group? " : " close DM? ", {palette::red}, buf);
  const std::vector<tui::Line> lines{
      tui::Line{tui::Span(close.is_group ? "you'll leave group " : "this hides the DM in your sidebar — ",
                          tui::fg(palette::muted)),
                tui::Span(close.name, tui::fg(palette::white).bold())},
      tui::Line{},
      question_buttons(close.is_group ? " leave   " : " close   "),
  };
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
