/*
 * Draws the two password dialogs shown before the vault opens: one sets a master password with a
 * confirm field, the other unlocks with it. Both measure their wrapped intro and error texts at
 * the dialog's content width first, because those row counts set the box height and the space the
 * screen must hold. draw_newpw lays out its own eleven rows and takes its logo and blank-row sizes
 * from dialog_fit. draw_unlock passes a one-field layout to draw_one_field_form. Fields arrive as
 * lengths only, so no password text reaches these functions.
 */
#include "ui/vault_forms.hpp"

#include <string_view>

#include "platform/tui/layout.hpp"
#include "ui/popup_parts.hpp"
#include "ui/startup_kit.hpp"

namespace kestrel::ui {
namespace {

namespace look = startup_palette;
using tui::Constraint;
using tui::Span;

// The largest boxes, while their texts take a row each.
constexpr tui::Size newpw_box{64, 25};
constexpr tui::Size unlock_box{64, 21};
constexpr std::string_view newpw_intro = "Set a master password — used to encrypt the saved tokens at rest.";
constexpr std::string_view unlock_intro = "Enter your master password to decrypt saved tokens.";

// The focused field's label is bold white and the other is muted, which shows where typing goes.
tui::Line label_line(std::string_view label, bool focused) {
  return tui::Line(Span(label, focused ? tui::fg(look::white).bold() : tui::fg(look::muted)));
}

}  // namespace

void draw_newpw(tui::Frame& frame, const app::FormState& form, const NewPwFields& fields) {
  const int width = dialog_content_width(frame.area(), newpw_box.width);
  const DialogText intro(newpw_intro, tui::fg(look::muted), width);
  const DialogText error = error_text(form.error, width);
  const tui::Line hints = hint_line({"Tab ", "switch field   ", "Enter ", "save   ", "Esc ", "quit"});
  // intro, two labels and fields, error, hints; blank rows after the logo, intro and second field
  const DialogNeeds needs{static_cast<int>(hints.width()), intro.rows() + 8 + error.rows() + 1, 3};
  // For example, a one-row intro and a one-row error need 1 + 8 + 1 + 1 = 11 rows and the hint
  // line's width; dialog_fit decides from these whether the form fits and how roomy it is.
  const DialogFit fit = dialog_fit(frame.area(), needs);
  // Below the minimum, only the too-small notice is drawn.
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  // The 25-row base fits one-row texts, so each extra row the intro or error wraps to adds one row
  // to the box.
  const int height = newpw_box.height + intro.extra_rows() + error.extra_rows();
  const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), newpw_box.width, height), " create vault ");
  // Rows 1, 7 and 9 are never drawn: the first two are gaps, and the min(0) row takes any leftover
  // height so the hints sit on the box's last row.
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(intro.rows() + gap), Constraint::length(1),
                                           Constraint::length(3), Constraint::length(1), Constraint::length(3),
                                           Constraint::length(gap), Constraint::length(error.rows()),
                                           Constraint::min(0), Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], intro);
  // The one on_password flag gives the focus style to one label and its field and the unfocused
  // style to the other pair.
  draw_row(frame, rows[3], label_line("Master password", fields.on_password));
  frame.render(MaskedInput(fields.password, fields.on_password), rows[4]);
  draw_row(frame, rows[5], label_line("Confirm", !fields.on_password));
  frame.render(MaskedInput(fields.confirm, !fields.on_password), rows[6]);
  draw_text(frame, rows[8], error);
  draw_hints(frame, rows[10], hints);
}

// `password` is only the typed length, drawn as that many bullets.
void draw_unlock(tui::Frame& frame, const app::StartupForm& form, std::size_t password) {
  const int width = dialog_content_width(frame.area(), unlock_box.width);
  const DialogText intro(unlock_intro, tui::fg(look::muted), width);
  const DialogText error = error_text(form.error, width);
  draw_one_field_form(frame, {.box = unlock_box,
                              .title = " unlock vault ",
                              .text = intro,
                              .label = tui::Line(Span("Master password", tui::fg(look::text).bold())),
                              .field = form.busy ? busy_line(form.tick, "decrypting…") : bullets_line(password),
                              .status = error,
                              .hints = hint_line({"Enter ", "unlock   ", "Esc / Ctrl-C ", "quit"})});
}

}  // namespace kestrel::ui
