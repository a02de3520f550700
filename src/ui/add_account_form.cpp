#include "ui/add_account_form.hpp"

#include <fmt/format.h>

#include "platform/tui/layout.hpp"
#include "ui/popup_parts.hpp"
#include "ui/startup_kit.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using tui::Constraint;
using tui::Span;

// The largest box, while its texts take a row each.
constexpr tui::Size add_box{66, 24};
constexpr std::string_view warning_text = "selfbot — user-token automation violates Discord's ToS.";

DialogText status_text(const app::FormState& form, const AddFields& fields, int width) {
  if (fields.verified && !form.error)
    return DialogText(fmt::format("authenticated as @{}", *fields.verified), tui::fg(look::success_green).bold(),
                      width);
  return error_text(form.error, width);
}

// The field's line for a field `width` columns wide inside its borders.
tui::Line field_line(const app::FormState& form, const AddFields& fields, int width) {
  if (form.busy) return busy_line(form.tick, "verifying token…");
  if (fields.on_token) return bullets_line(fields.token);
  return typed_line(fields.label, width);
}

}  // namespace

void draw_add(tui::Frame& frame, const app::FormState& form, const AddFields& fields) {
  const int width = dialog_content_width(frame.area(), add_box.width);
  const DialogText warning(warning_text, tui::fg(look::muted), width, Span("⚠  ", tui::fg(look::warning_amber)));
  const DialogText status = status_text(form, fields, width);
  const tui::Line hints = hint_line({"Enter ", fields.on_token ? "verify   " : "save   ", "Esc ", "cancel"});
  // warning, label, field, status, hints; blank rows after the logo, the warning and the field
  const DialogNeeds needs{static_cast<int>(hints.width()), warning.rows() + 4 + status.rows() + 1, 3};
  const DialogFit fit = dialog_fit(frame.area(), needs);
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  const int height = add_box.height + warning.extra_rows() + status.extra_rows();
  const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), add_box.width, height), " add account ");
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(warning.rows() + gap), Constraint::length(1),
                                           Constraint::length(3), Constraint::length(gap),
                                           Constraint::length(status.rows()), Constraint::min(0), Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], warning);
  const std::string_view label = fields.on_token ? "Token" : "Label (display name)";
  draw_row(frame, rows[3], tui::Line(Span(label, tui::fg(look::white).bold())));
  draw_field(frame, rows[4], field_line(form, fields, rows[4].width - 2));
  draw_text(frame, rows[6], status);
  draw_hints(frame, rows[8], hints);
}

}  // namespace kestrel::ui
