#include "app/startup_form.hpp"
#include "input/quit_keys.hpp"
#include "main/startup/boot.hpp"
#include "main/startup/form_fields.hpp"
#include "platform/async/detached.hpp"
#include "platform/text/utf8.hpp"
#include "ui/vault_forms.hpp"
#include "vault/vault.hpp"

// The create-vault and unlock forms.
namespace kestrel::main {
namespace {

constexpr std::size_t shortest_password = 6;  // bytes

// The create-vault form.
struct NewPwState {
  enum class Field { Password, Confirm };
  crypto::SecretText password;
  crypto::SecretText confirm;
  app::FormState form;
  Field focus = Field::Password;
};

void draw_newpw(tui::Frame& frame, const NewPwState& state) {
  const ui::NewPwFields fields{text::scalar_count(state.password.view()), text::scalar_count(state.confirm.view()),
                               state.focus == NewPwState::Field::Password};
  ui::draw_newpw(frame, state.form, fields);
}

Turn<crypto::SecretText> new_password_key(NewPwState& state, const term::KeyEvent& key) {
  using Field = NewPwState::Field;
  if (input::quits(key, input::QuitPlace::DialogForm)) return Quit{};
  const auto code = key.code;
  if (code == term::KeyCode::Tab || code == term::KeyCode::Up || code == term::KeyCode::Down) {
    state.focus = state.focus == Field::Password ? Field::Confirm : Field::Password;
    return Stay{};
  }
  if (code == term::KeyCode::Enter) {
    if (state.focus == Field::Password) {
      state.focus = Field::Confirm;
      return Stay{};
    }
    if (state.password.byte_size() < shortest_password) {
      app::fail_form(state.form, "password must be at least 6 chars");
      return Stay{};
    }
    if (state.confirm != state.password) {
      app::fail_form(state.form, "passwords don't match");
      state.confirm.clear();
      return Stay{};
    }
    return std::move(state.password);
  }
  edit_field(state.form, state.focus == Field::Password ? state.password : state.confirm, key);
  return Stay{};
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

async::awaitable<void> unlock_task(crypto::SecretText password, UnlockReply reply) {
  vault::Vault store;
  auto accounts = store.unlock(password.view());
  if (!accounts) reply.send(UnlockOutcome(std::move(accounts).error()));
  else reply.send(UnlockOutcome(Opened{std::move(*accounts), std::move(store)}));
  co_return;
}

// The unlock form.
struct UnlockState {
  crypto::SecretText password;
  app::StartupForm form;
};

// A key of the unlock form; Enter starts the check on the blocking pool, which answers on `replies`.
Turn<Unlocked> unlock_key(UnlockState& state, const term::KeyEvent& key, DialogContext& context,
                          const async::Sender<UnlockOutcome>& replies) {
  if (input::quits(key, input::QuitPlace::DialogForm)) return Quit{};
  if (state.form.busy) return Stay{false};
  if (key.code == term::KeyCode::Enter) {
    if (state.password.empty()) {
      app::fail_form(state.form, "enter your password");
      return Stay{};
    }
    app::start_check(state.form);
    async::spawn_detached(context.blocking, unlock_task(state.password, UnlockReply(replies)));
    return Stay{};
  }
  edit_field(state.form, state.password, key);
  return Stay{};
}

Turn<Unlocked> unlock_reply(UnlockState& state, UnlockOutcome outcome) {
  if (!outcome) return Error("the password check did not complete");
  Result<Opened>& opened = *outcome;
  if (opened) return Unlocked{std::move(state.password), std::move(opened->accounts), std::move(opened->store)};
  // The whole chain: a read error's outer message names the file, its cause says why.
  app::fail_form(state.form, opened.error().chain());
  state.password.clear();
  return Stay{};
}

}  // namespace

async::awaitable<Result<std::optional<crypto::SecretText>>> new_password_screen(DialogContext& context) {
  NewPwState state;
  const auto on_paste = [](NewPwState& s, std::string_view text) {
    paste_into_field(s.form, s.focus == NewPwState::Field::Password ? s.password : s.confirm, text);
  };
  co_return co_await run_dialog<crypto::SecretText>(context, state, draw_newpw, new_password_key, no_work, on_paste);
}

async::awaitable<Result<std::optional<Unlocked>>> unlock_screen(DialogContext& context) {
  UnlockState state;
  auto [reply_tx, replies] = async::make_queue<UnlockOutcome>();
  const auto draw = [](tui::Frame& frame, const UnlockState& s) {
    ui::draw_unlock(frame, s.form, text::scalar_count(s.password.view()));
  };
  const auto on_key = [&](UnlockState& s, const term::KeyEvent& key) { return unlock_key(s, key, context, reply_tx); };
  const auto on_paste = [](UnlockState& s, std::string_view text) {
    if (!s.form.busy) paste_into_field(s.form, s.password, text);
  };
  co_return co_await run_dialog<Unlocked>(context, state, draw, on_key, on_results(replies, unlock_reply), on_paste);
}

}  // namespace kestrel::main
