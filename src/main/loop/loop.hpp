#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/action.hpp"
#include "app/app.hpp"
#include "app/opsec_entry.hpp"
#include "main/loop/tick_plan.hpp"
#include "main/shared/loop_queue.hpp"
#include "main/shared/session.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"
#include "platform/term/term_events.hpp"
#include "platform/tui/surface.hpp"
#include "vault/account.hpp"
#include "vault/vault.hpp"

namespace kestrel::main {

// What the loop calls outside itself. `loop_seams` (process/loop_seams.hpp) gives the real ones; tests put in
// counting or scripted stand-ins.
struct LoopSeams {
  std::function<async::awaitable<Result<Session>>(vault::Account, LoopTx)> start_session;
  // Where the session of an account switched to is started, so the loop goes on meanwhile.
  async::executor workers;
  std::function<void(tui::Frame&, const app::App&)> draw;
  std::function<app::Action(app::App&, const term::KeyEvent&)> handle_key;
  std::function<void(app::App&, const term::PasteEvent&)> handle_paste;
  std::function<void(Session&, LoopTx, app::Action)> dispatch;
  // Applies the event at the moment given (the loop's `now`).
  std::function<void(Session&, std::optional<app::Action>&, AppEvent, std::chrono::steady_clock::time_point)>
      apply_event;
  std::function<Result<std::unique_ptr<term::TermEvents>>()> open_events;
  // Starts the ticker (ticker.hpp), which follows the plans the loop sends after its passes.
  std::function<void(LoopTx, TickPlanRx)> start_ticker;
  // Starts the delete task of one due auto-delete entry of the session under `key`.
  std::function<void(const Session&, app::OpsecEntry, std::string key, LoopTx)> start_auto_delete;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<std::chrono::system_clock::time_point()> wall_now;
  // The add-account dialog of the switcher's "a" and "+", on the loop's surface and events.
  std::function<async::awaitable<Result<std::optional<vault::Account>>>(tui::Surface&, term::TermEvents&)> add_account;
  // Saves one change of the account list to the vault under the master password. An account
  // whose add was not saved goes with the next save.
  std::function<Status(std::string_view password, const vault::Change&)> save_accounts;
  // Whether the vault lacks the account of this user id because its save failed (none: it lacks
  // none); the switcher tags it "not saved".
  std::function<bool(std::string_view user_id)> unsaved;
};

// The main loop over every live account session until the shown account quits, the terminal's
// events end, or a fatal error. `accounts` holds the account whose user id is `user_id`; its
// session is started first. `master_password`, when the accounts came from the vault, is what
// the vault is saved with after an account is added.
async::awaitable<Status> run_app_loop(tui::Surface& surface, std::vector<vault::Account> accounts,
                                      std::string user_id, std::optional<crypto::SecretText> master_password,
                                      LoopSeams seams);

}  // namespace kestrel::main
