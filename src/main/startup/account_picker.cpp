#include <string>
#include <vector>

#include "input/quit_keys.hpp"
#include "input/startup_keys.hpp"
#include "main/startup/boot.hpp"
#include "main/startup/token_check.hpp"
#include "ui/account_picker.hpp"

// The account picker and the signing-in step.
namespace kestrel::main {
namespace {

// The picker over its accounts, with a notice in place of its instructions until the first key.
struct PickerScreen {
  std::vector<ui::AccountRow> rows;
  app::PickerState picker;
  std::string notice;
};

void draw_picker(tui::Frame& frame, const PickerScreen& screen) {
  ui::draw_picker(frame, screen.rows, screen.picker, screen.notice);
}

Turn<PickerChoice> picker_key(PickerScreen& screen, const term::KeyEvent& key) {
  screen.notice.clear();  // said once: the next key brings the instructions back
  if (auto choice = input::handle_picker_key(screen.picker, screen.rows.size(), key)) return *choice;
  return Stay{};
}

SignIn on_check(TokenCheckResult result) {
  // The error box wraps the whole chain.
  if (!result) return {SignIn::Kind::Failed, result.error().chain(), std::nullopt};
  return {SignIn::Kind::Verified, {}, std::move(*result)};
}

}  // namespace

async::awaitable<Result<PickerChoice>> picker_screen(DialogContext& context,
                                                      std::span<const vault::Account> accounts,
                                                      std::span<const vault::Account> unsaved, std::string notice) {
  PickerScreen screen{{}, {}, std::move(notice)};
  for (const vault::Account& account : accounts)
    screen.rows.push_back({account.label, account.username, vault::lists_user(unsaved, account.user_id)});
  auto chosen = co_await run_dialog<PickerChoice>(context, screen, draw_picker, picker_key, no_work);
  if (!chosen) co_return std::move(chosen).error();
  co_return chosen->value_or(PickerChoice{});  // the end of the input quits
}

async::awaitable<Result<std::optional<TokenCheckResult>>> check_with_spinner(DialogContext& context,
                                                                             TokenCheckRx& results) {
  using Checked = Result<std::optional<TokenCheckResult>>;
  TickRx ticks = co_await start_ticks();
  std::size_t tick = 0;
  term::TermEvents* events = &context.events;  // none once the stream has failed
  bool dirty = true;
  for (;;) {
    if (dirty) {
      const auto paint = [&](tui::Frame& frame) { ui::draw_authing(frame.buffer(), frame.area(), tick); };
      if (Status drawn = context.surface.draw(paint); !drawn) co_return Checked(std::move(drawn).error());
      dirty = false;
    }
    auto input = co_await next_input(events, &ticks, results);
    if (std::holds_alternative<Tick>(input)) {
      ++tick;
      dirty = true;
    } else if (auto* result = std::get_if<TokenCheckResult>(&input)) {
      co_return Checked(std::optional<TokenCheckResult>(std::move(*result)));
    } else if (auto& step = std::get<term::NextEvent>(input); !step) {
      events = nullptr;
    } else if (!*step) {
      co_return Checked(std::nullopt);  // the end of the input, or a stop signal: start-up then ends
    } else if (std::holds_alternative<term::ResizeEvent>(**step)) {
      dirty = true;
    } else if (const auto* key = std::get_if<term::KeyEvent>(&**step);
               key && input::quits(*key, input::QuitPlace::Dialog)) {
      co_return Checked(std::nullopt);  // withdrawn: back to the picker
    }
  }
}

async::awaitable<Result<SignIn>> authenticate_screen(DialogContext& context, vault::Account account) {
  auto [results_tx, results] = async::make_queue<TokenCheckResult>();
  context.token_checks.start(context.workers, account.token, std::move(results_tx));
  auto checked = co_await check_with_spinner(context, results);
  if (!checked) co_return std::move(checked).error();
  if (!*checked) co_return SignIn{};
  co_return on_check(std::move(**checked));
}

}  // namespace kestrel::main
