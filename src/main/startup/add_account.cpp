#include "main/startup/add_account.hpp"

#include <fmt/format.h>

#include "main/startup/startup_kit.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "platform/tui/layout.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::main {
namespace {

namespace palette = startup_palette;
using tui::Constraint;
using tui::Span;

// The largest box, while its texts take a row each.
constexpr tui::Size add_box{66, 24};
constexpr std::string_view warning_text = "selfbot — user-token automation violates Discord's ToS.";

// What one key press asks of the dialog.
struct AddStep {
  enum class Kind { Redraw, Ignore, Cancel, Check, Done };
  Kind kind = Kind::Redraw;
  std::string token;                   // Check: the trimmed token to send
  std::optional<vault::Account> done;  // Done
};

DialogText status_text(const AddState& state, int width) {
  if (state.verified && !state.error)
    return DialogText(fmt::format("authenticated as @{}", state.verified->username),
                      tui::fg(palette::success_green).bold(), width);
  return error_text(state.error, width);
}

// The field's line for a field `width` columns wide inside its borders.
tui::Line field_line(const AddState& state, int width) {
  if (state.busy) return ui::busy_line(state.tick, "verifying token…");
  if (state.focus == AddState::Field::Token) return bullets_line(text::scalar_count(state.token.view()));
  return ui::typed_line(state.label, width);
}

AddStep on_token_enter(AddState& state) {
  std::string token(text::trim(state.token.view()));
  if (token.empty()) {
    state.error = "paste a token";
    return {};
  }
  state.busy = true;
  state.error.reset();
  return {AddStep::Kind::Check, std::move(token), std::nullopt};
}

vault::Account finished_account(const AddState& state) {
  const types::User& user = *state.verified;
  std::string label(text::trim(state.label));
  if (label.empty()) label = user.display_name();
  return vault::Account{std::move(label), user.id, user.username, std::string(text::trim(state.token.view()))};
}

AddStep on_key(AddState& state, const term::KeyEvent& key) {
  if (closes_form(key)) return {AddStep::Kind::Cancel, {}, std::nullopt};
  if (state.busy) return {AddStep::Kind::Ignore, {}, std::nullopt};
  const bool on_token = state.focus == AddState::Field::Token;
  if (key.code == term::KeyCode::Enter) {
    if (on_token) return on_token_enter(state);
    return {AddStep::Kind::Done, {}, finished_account(state)};
  }
  if (on_token) {
    if (edit_field(state.token, key)) state.error.reset();
  } else {
    edit_field(state.label, key);
  }
  return {};
}

void on_result(AddState& state, TokenCheckResult result) {
  state.busy = false;
  if (!result) {
    // Told by the status, shown with every cause the form can wrap.
    const bool refused = result.error().outer().find("401") != std::string::npos;
    state.error = refused ? std::string("invalid token") : fmt::format("auth: {}", result.error().chain());
    return;
  }
  types::User& user = *result;
  state.label = user.display_name();
  state.verified = std::move(user);
  state.focus = AddState::Field::Label;
}

}  // namespace

void draw_add(tui::Frame& frame, const AddState& state) {
  const int width = dialog_content_width(frame.area(), add_box.width);
  const DialogText warning(warning_text, tui::fg(palette::muted), width, Span("⚠  ", tui::fg(palette::warning_amber)));
  const DialogText status = status_text(state, width);
  const bool on_token = state.focus == AddState::Field::Token;
  const tui::Line hints = hint_line({"Enter ", on_token ? "verify   " : "save   ", "Esc ", "cancel"});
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
  draw_row(frame, rows[3], tui::Line(Span(on_token ? "Token" : "Label (display name)", tui::fg(palette::white).bold())));
  draw_field(frame, rows[4], field_line(state, rows[4].width - 2));
  draw_text(frame, rows[6], status);
  draw_hints(frame, rows[8], hints);
}

async::awaitable<Result<std::optional<vault::Account>>> add_account_screen(DialogContext& context) {
  using Outcome = Result<std::optional<vault::Account>>;
  AddState state;
  auto [results_tx, results] = async::make_queue<TokenCheckResult>();
  TickRx ticks = co_await start_ticks();
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { draw_add(frame, state); });
  };
  for (bool dirty = true;;) {
    if (Status drawn = dirty ? redraw() : Status{}; !drawn) co_return Outcome(std::move(drawn).error());
    auto step = co_await next_step(context.events, ticks, results, state.tick, state.busy, redraw);
    if (!step) co_return Outcome(std::move(step).error());
    if (!*step) co_return Outcome(std::nullopt);
    dirty = true;
    if (auto* result = std::get_if<TokenCheckResult>(&**step)) {
      on_result(state, std::move(*result));
      continue;
    }
    AddStep next = on_key(state, std::get<term::KeyEvent>(**step));
    if (next.kind == AddStep::Kind::Cancel) co_return Outcome(std::nullopt);
    if (next.kind == AddStep::Kind::Done) co_return Outcome(std::move(next.done));
    if (next.kind == AddStep::Kind::Check)
      start_token_check(context.workers, std::move(next.token), results_tx, context.rest_seams);
    dirty = next.kind != AddStep::Kind::Ignore;
  }
}

std::string already_added_notice(const vault::Account& account) { return "already added: @" + account.username; }

}  // namespace kestrel::main
