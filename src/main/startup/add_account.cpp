/*
 * Runs the add-account dialog: keys edit the token or the label, Enter on the token sends it to
 * the workers for a check, and the answer comes back on a queue that run_dialog drains through
 * on_result. A good answer stores the user, prefills the label and moves focus there; Enter on the
 * label then builds the account. While a check is busy, keys and pastes are ignored, except those
 * that quit.
 */
#include "main/startup/add_account.hpp"

#include <fmt/format.h>

#include "app/startup_form.hpp"
#include "input/quit_keys.hpp"
#include "main/startup/form_fields.hpp"
#include "main/startup/token_check.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "types/user.hpp"
#include "ui/add_account_form.hpp"

namespace kestrel::main {
namespace {

// The add-account form: a token, checked with the service, then a label for it.
struct AddState {
  enum class Field { Token, Label };
  crypto::SecretText token;  // never shown, only counted in bullets
  std::string label;
  std::optional<types::User> verified;
  app::StartupForm form;
  Field focus = Field::Token;
};

void draw_add(tui::Frame& frame, const AddState& state) {
  std::optional<std::string_view> verified;
  if (state.verified) verified = state.verified->username;
  ui::draw_add(frame, state.form,
               {text::scalar_count(state.token.view()), state.label, verified, state.focus == AddState::Field::Token});
}

// Reached only with focus on the label, which on_result sets only after storing the user, so
// verified is set. A label of only spaces trims to empty and takes the user's display name; the
// token is trimmed too.
AddedAccount finished_account(const AddState& state) {
  const types::User& user = *state.verified;
  std::string label(text::trim(state.label));
  if (label.empty()) label = user.display_name();
  return {vault::Account{std::move(label), user.id, user.username, std::string(text::trim(state.token.view()))},
          user};
}

// A key of the form; Enter on the token starts its check on the workers, which answer on `results`.
Turn<AddedAccount> add_key(AddState& state, const term::KeyEvent& key, DialogContext& context,
                           const async::Sender<TokenCheckResult>& results) {
  // Checked before busy, so the form can still be left while a check runs.
  if (input::quits(key, input::QuitPlace::DialogForm)) return Quit{};
  if (state.form.busy) return Stay{false};
  const bool on_token = state.focus == AddState::Field::Token;
  if (key.code == term::KeyCode::Enter && !on_token) return finished_account(state);
  if (key.code == term::KeyCode::Enter) {
    std::string token(text::trim(state.token.view()));
    // An all-blank token is refused here and never reaches the service.
    if (token.empty()) {
      app::fail_form(state.form, "paste a token");
      return Stay{};
    }
    app::start_check(state.form);
    context.token_checks.start(context.workers, std::move(token), results);
    return Stay{};
  }
  if (on_token) edit_field(state.form, state.token, key);
  else edit_field(state.form, state.label, key);
  return Stay{};
}

Turn<AddedAccount> on_result(AddState& state, TokenCheckResult result) {
  if (!result) {
    // Told by the status, shown with every cause the form can wrap.
    const bool refused = result.error().outer().find("401") != std::string::npos;
    app::fail_form(state.form, refused ? std::string("invalid token") : fmt::format("auth: {}", result.error().chain()));
    return Stay{};
  }
  state.form.busy = false;
  types::User& user = *result;
  // The display name is read before the user is moved into verified.
  state.label = user.display_name();
  state.verified = std::move(user);
  state.focus = AddState::Field::Label;
  return Stay{};
}

}  // namespace

async::awaitable<Result<std::optional<AddedAccount>>> add_verified_account(DialogContext& context) {
  AddState state;
  auto [results_tx, results] = async::make_queue<TokenCheckResult>();
  const auto on_key = [&](AddState& s, const term::KeyEvent& key) { return add_key(s, key, context, results_tx); };
  const auto on_paste = [](AddState& s, std::string_view text) {
    if (s.form.busy) return;
    if (s.focus == AddState::Field::Token) paste_into_field(s.form, s.token, text);
    else paste_into_field(s.form, s.label, text);
  };
  // results_tx lives in this frame, so every check add_key starts answers on the one queue that
  // on_results reads.
  co_return co_await run_dialog<AddedAccount>(context, state, draw_add, on_key, on_results(results, on_result),
                                              on_paste);
}

async::awaitable<Result<std::optional<vault::Account>>> add_account_screen(DialogContext& context) {
  auto added = co_await add_verified_account(context);
  if (!added) co_return std::move(added).error();
  if (!*added) co_return std::nullopt;
  // Drops the verified user; callers that need it use add_verified_account.
  co_return std::move((*added)->account);
}

}  // namespace kestrel::main
