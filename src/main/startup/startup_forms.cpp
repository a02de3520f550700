
#include "main/startup/startup_dialogs.hpp"
#include "main/startup/startup_kit.hpp"
#include "platform/async/detached.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/layout.hpp"
#include "ui/popup_parts.hpp"
#include "vault/vault.hpp"

// The create-vault and unlock forms.
namespace kestrel::main {
namespace {

namespace palette = startup_palette;
using tui::Constraint;
using tui::Span;

constexpr std::size_t shortest_password = 6;  // bytes

// The largest boxes, while their texts take a row each.
constexpr tui::Size newpw_box{64, 25};
constexpr tui::Size unlock_box{64, 21};
constexpr std::string_view newpw_intro = "Set a master password — used to encrypt the saved tokens at rest.";
constexpr std::string_view unlock_intro = "Enter your master password to decrypt saved tokens.";

tui::Line label_line(std::string_view label, bool focused) {
  return tui::Line(Span(label, focused ? tui::fg(palette::white).bold() : tui::fg(palette::muted)));
}

enum class FormStep { Redraw, Quit, Accept };

FormStep new_password_key(NewPwState& state, const term::KeyEvent& key) {
  using Field = NewPwState::Field;
  if (closes_form(key)) return FormStep::Quit;
  const auto code = key.code;
  if (code == term::KeyCode::Tab || code == term::KeyCode::Up || code == term::KeyCode::Down) {
    state.focus = state.focus == Field::Password ? Field::Confirm : Field::Password;
    return FormStep::Redraw;
  }
  if (code == term::KeyCode::Enter) {
    if (state.focus == Field::Password) {
      state.focus = Field::Confirm;
      return FormStep::Redraw;
    }
    if (state.password.byte_size() < shortest_password) {
      state.error = "password must be at least 6 chars";
      return FormStep::Redraw;
    }
    if (state.confirm != state.password) {
      state.error = "passwords don't match";
      state.confirm.clear();
      return FormStep::Redraw;
    }
    return FormStep::Accept;
  }
  if (edit_field(state.focus == Field::Password ? state.password : state.confirm, key)) state.error.reset();
  return FormStep::Redraw;
}

// What a check that opened the vault gives: its accounts and the vault, which knows their key.
struct Opened {
  std::vector<vault::Account> accounts;
  vault::Vault store;
};

// The unlock's outcome; nothing when the check never ran to its end.
using UnlockOutcome = std::optional<Result<Opened>>;

// Sends the outcome exactly once: when the check is dropped unrun (the pool went away with
// it), the form hears that instead of waiting for ever.
class UnlockReply {
 public:
  explicit UnlockReply(async::Sender<UnlockOutcome> tx) : tx_(std::move(tx)) {}
  UnlockReply(UnlockReply&& other) noexcept : tx_(std::move(other.tx_)), owed_(std::exchange(other.owed_, false)) {}
  UnlockReply(const UnlockReply&) = delete;
  UnlockReply& operator=(const UnlockReply&) = delete;
  UnlockReply& operator=(UnlockReply&&) = delete;
  ~UnlockReply() {
    if (owed_) tx_.send(std::nullopt);
  }
  void send(UnlockOutcome outcome) {
    owed_ = false;
    tx_.send(std::move(outcome));
  }

 private:
  async::Sender<UnlockOutcome> tx_;
  bool owed_ = true;
};

async::awaitable<void> unlock_task(SecretText password, UnlockReply reply) {
  vault::Vault store;
  auto accounts = store.unlock(password.view());
  if (!accounts) reply.send(UnlockOutcome(std::move(accounts).error()));
  else reply.send(UnlockOutcome(Opened{std::move(*accounts), std::move(store)}));
  co_return;
}

// A key of the unlock form; Accept starts the check.
FormStep unlock_key(UnlockState& state, const term::KeyEvent& key) {
  if (key.code == term::KeyCode::Enter) {
    if (state.password.empty()) {
      state.error = "enter your password";
      return FormStep::Redraw;
    }
    state.busy = true;
    state.error.reset();
    return FormStep::Accept;
  }
  if (edit_field(state.password, key)) state.error.reset();
  return FormStep::Redraw;
}

}  // namespace

void draw_newpw(tui::Frame& frame, const NewPwState& state) {
  const int width = dialog_content_width(frame.area(), newpw_box.width);
  const DialogText intro(newpw_intro, tui::fg(palette::muted), width);
  const DialogText error = error_text(state.error, width);
  const tui::Line hints = hint_line({"Tab ", "switch field   ", "Enter ", "save   ", "Esc ", "quit"});
  // intro, two labels and fields, error, hints; blank rows after the logo, intro and second field
  const DialogNeeds needs{static_cast<int>(hints.width()), intro.rows() + 8 + error.rows() + 1, 3};
  const DialogFit fit = dialog_fit(frame.area(), needs);
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  const int height = newpw_box.height + intro.extra_rows() + error.extra_rows();
  const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), newpw_box.width, height), " create vault ");
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(intro.rows() + gap), Constraint::length(1),
                                           Constraint::length(3), Constraint::length(1), Constraint::length(3),
                                           Constraint::length(gap), Constraint::length(error.rows()),
                                           Constraint::min(0), Constraint::length(1)})
                        .split(content);
  const bool on_password = state.focus == NewPwState::Field::Password;
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], intro);
  draw_row(frame, rows[3], label_line("Master password", on_password));
  frame.render(masked_input(state.password.view(), on_password), rows[4]);
  draw_row(frame, rows[5], label_line("Confirm", !on_password));
  frame.render(masked_input(state.confirm.view(), !on_password), rows[6]);
  draw_text(frame, rows[8], error);
  draw_hints(frame, rows[10], hints);
}

void draw_unlock(tui::Frame& frame, const UnlockState& state) {
  const int width = dialog_content_width(frame.area(), unlock_box.width);
  const DialogText intro(unlock_intro, tui::fg(palette::muted), width);
  const DialogText error = error_text(state.error, width);
  const tui::Line hints = hint_line({"Enter ", "unlock   ", "Esc / Ctrl-C ", "quit"});
  // intro, label, field, error, hints; blank rows after the logo, the intro and the field
  const DialogNeeds needs{static_cast<int>(hints.width()), intro.rows() + 4 + error.rows() + 1, 3};
  const DialogFit fit = dialog_fit(frame.area(), needs);
  if (fit == DialogFit::TooSmall) return draw_too_small(frame, needs);
  const int gap = blank_rows(fit);
  const int height = unlock_box.height + intro.extra_rows() + error.extra_rows();
  const tui::Rect content = dialog_frame(frame, dialog_box_size(frame.area(), unlock_box.width, height), " unlock vault ");
  const auto rows = tui::Layout::vertical({Constraint::length(logo_rows(fit)), Constraint::length(gap),
                                           Constraint::length(intro.rows() + gap), Constraint::length(1),
                                           Constraint::length(3), Constraint::length(gap),
                                           Constraint::length(error.rows()), Constraint::min(0), Constraint::length(1)})
                        .split(content);
  draw_logo(frame.buffer(), rows[0]);
  draw_text(frame, rows[2], intro);
  draw_row(frame, rows[3], tui::Line(Span("Master password", tui::fg(palette::text).bold())));
  draw_field(frame, rows[4],
             state.busy ? ui::busy_line(state.tick, "decrypting…") : bullets_line(text::scalar_count(state.password.view())));
  draw_text(frame, rows[6], error);
  draw_hints(frame, rows[8], hints);
}

async::awaitable<Result<std::optional<SecretText>>> new_password_screen(DialogContext& context) {
  using Outcome = Result<std::optional<SecretText>>;
  NewPwState state;
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { draw_newpw(frame, state); });
  };
  for (;;) {
    if (Status drawn = redraw(); !drawn) co_return Outcome(std::move(drawn).error());
    auto press = co_await next_press(context.events, redraw);
    if (!press) co_return Outcome(std::move(press).error());
    if (!*press) co_return Outcome(std::nullopt);
    switch (new_password_key(state, **press)) {
      case FormStep::Quit: co_return Outcome(std::nullopt);
      case FormStep::Accept: co_return Outcome(std::move(state.password));
      case FormStep::Redraw: break;
    }
  }
}

async::awaitable<Result<std::optional<Unlocked>>> unlock_screen(DialogContext& context) {
  using Outcome = Result<std::optional<Unlocked>>;
  UnlockState state;
  auto [reply_tx, replies] = async::make_queue<UnlockOutcome>();
  TickRx ticks = co_await start_ticks();
  const std::function<Status()> redraw = [&] {
    return context.surface.draw([&](tui::Frame& frame) { draw_unlock(frame, state); });
  };
  for (bool dirty = true;;) {
    if (Status drawn = dirty ? redraw() : Status{}; !drawn) co_return Outcome(std::move(drawn).error());
    auto step = co_await next_step(context.events, ticks, replies, state.tick, state.busy, redraw);
    if (!step) co_return Outcome(std::move(step).error());
    if (!*step) co_return Outcome(std::nullopt);
    dirty = true;
    if (auto* outcome = std::get_if<UnlockOutcome>(&**step)) {
      if (!*outcome) co_return Outcome(Error("the password check did not complete"));
      Result<Opened>& opened = **outcome;
      if (opened) co_return Outcome(Unlocked{std::move(state.password), std::move(opened->accounts), std::move(opened->store)});
      state.busy = false;
      // The whole chain: a read error's outer message names the file, its cause says why.
      state.error = opened.error().chain();
      state.password.clear();
      continue;
    }
    const auto& key = std::get<term::KeyEvent>(**step);
    if (closes_form(key)) co_return Outcome(std::nullopt);
    dirty = !state.busy;
    if (state.busy) continue;
    if (unlock_key(state, key) == FormStep::Accept)
      async::spawn_detached(context.blocking, unlock_task(state.password, UnlockReply(reply_tx)));
  }
}

}  // namespace kestrel::main
