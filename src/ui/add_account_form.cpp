/*
 * Draws the add-account dialog through draw_one_field_form, a single-field form that first asks
 * for a label and then for a token. The field row shows a spinner while verification runs, bullets
 * while the token is typed, or the label as typed; the status row shows the verified user name in
 * green when verification succeeded with no form error, else the form's error text.
 */
#include "ui/add_account_form.hpp"

#include <fmt/format.h>

#include "ui/popup_parts.hpp"
#include "ui/startup_kit.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using tui::Span;

// The largest box, while its texts take a row each.
constexpr tui::Size add_box{66, 24};
constexpr std::string_view warning_text = "selfbot — user-token automation violates Discord's ToS.";

DialogText status_text(const app::FormState& form, const AddFields& fields, int width) {
  // When both a verified name and an error are set, the error is shown, so a later failure is
  // never shown as success.
  if (fields.verified && !form.error)
    return DialogText(fmt::format("authenticated as @{}", *fields.verified), tui::fg(look::success_green).bold(),
                      width);
  return error_text(form.error, width);
}

// The field's line for a field `width` columns wide inside its borders.
tui::Line field_line(const app::StartupForm& form, const AddFields& fields, int width) {
  // Busy wins over both entry steps, so no typed text shows while the token is being checked.
  if (form.busy) return busy_line(form.tick, "verifying token…");
  if (fields.on_token) return bullets_line(fields.token);
  return typed_line(fields.label, width);
}

}  // namespace

void draw_add(tui::Frame& frame, const app::StartupForm& form, const AddFields& fields) {
  const int width = dialog_content_width(frame.area(), add_box.width);
  const DialogText warning(warning_text, tui::fg(look::muted), width, Span("⚠  ", tui::fg(look::warning_amber)));
  const DialogText status = status_text(form, fields, width);
  const std::string_view label = fields.on_token ? "Token" : "Label (display name)";
  draw_one_field_form(frame, {.box = add_box,
                              .title = " add account ",
                              .text = warning,
                              .label = tui::Line(Span(label, tui::fg(look::white).bold())),
                              .field = field_line(form, fields, width - 2),
                              .status = status,
                              .hints = hint_line({"Enter ", fields.on_token ? "verify   " : "save   ", "Esc ", "cancel"})});
}

}  // namespace kestrel::ui
