/*
 * Draws the question before deleting a message, showing its author and a quoted preview with line
 * breaks shown as marks. app.pending_delete is dereferenced without a check, so it must be set.
 */
#include "ui/delete_confirm.hpp"

#include <fmt/format.h>

#include "ui/palette.hpp"
#include "ui/question_popup.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {

void draw_delete_confirm(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::ReplyTo& target = *app.pending_delete;
  draw_question({" delete message? ",
                 {tui::Line{tui::Span("from ", tui::fg(palette::muted)),
                            tui::Span(fmt::format("@{}", target.author), tui::fg(palette::text).bold())},
                  tui::Line{},
                  tui::Line(tui::Span(fmt::format("\"{}\"", with_line_break_marks(target.preview)), tui::fg(palette::muted)))},
                 " delete   ", 9},
                screen, buf);
}

}  // namespace kestrel::ui
