#include "main/process/run.hpp"

#include <algorithm>
#include <cstdlib>

#include "input/handle_key.hpp"
#include "main/startup/add_account.hpp"
#include "main/events/apply_event.hpp"
#include "main/dispatch/dispatch.hpp"
#include "main/process/memory.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/dispatch/task_frame.hpp"
#include "main/dispatch/task_handle.hpp"
#include "main/startup/token_check.hpp"
#include "main/startup/startup_dialogs.hpp"
#include "main/process/stop_signals.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "ui/draw.hpp"
#include "vault/vault.hpp"

namespace kestrel::main {

std::optional<std::string> environment_token(const char* value) {
  if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
  const std::string_view token = text::trim(value);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

vault::Account environment_account(const types::User& me, std::string token) {
  return vault::Account{me.display_name(), me.id, me.username, std::move(token)};
}

namespace {

// The switcher's add-account dialog, on the loop's surface and events.
async::awaitable<Result<std::optional<vault::Account>>> add_account_on(tui::Surface& surface, TermEvents& events,
                                                                        Runtime runtime) {
  DialogContext context{surface, events, runtime.workers, runtime.blocking, {}};
  co_return co_await add_account_screen(context);
}

// The accounts the main loop starts with.
struct Chosen {
  std::vector<vault::Account> accounts;
  std::string user_id;
  std::optional<SecretText> password;  // none when nothing may be saved
  std::optional<types::User> me;       // the first account's own user, once read
  vault::Vault store;                  // where the saves go, knowing the key it last used
};

// The own user of `token`, asked on the workers while the signing-in box turns its spinner:
// none when the user leaves with Esc or Ctrl-c, or the events end first (a stop signal too).
async::awaitable<Result<std::optional<types::User>>> own_user(std::string token, DialogContext& context) {
  auto [tx, results] = async::make_queue<TokenCheckResult>();
  start_token_check(context.workers, std::move(token), std::move(tx), context.rest_seams);
  auto checked = co_await check_with_spinner(context, results);
  if (!checked) co_return std::move(checked).error();
  if (!*checked) co_return std::nullopt;
  if (!**checked) co_return std::move(**checked).error();
  co_return std::move(***checked);
}

// The one account of DISCORD_TOKEN, verified, held in memory only; none when the events
// ended first.
async::awaitable<Result<std::optional<Chosen>>> from_environment(std::string token, tui::Surface& surface,
                                                                  TermEvents& events, const Runtime& runtime) {
  DialogContext context{surface, events, runtime.workers, runtime.blocking, {}};
  auto me = co_await own_user(token, context);
  if (!me) co_return std::move(me).error();
  if (!*me) co_return std::nullopt;
  vault::Account account = environment_account(**me, std::move(token));
  Chosen chosen;
  chosen.user_id = account.user_id;
  chosen.accounts.push_back(std::move(account));
  chosen.me = std::move(*me);
  co_return chosen;
}

// The accounts of the start-up dialogs; none when the user quit there.
async::awaitable<Result<std::optional<Chosen>>> from_dialogs(tui::Surface& surface, TermEvents& events,
                                                              const Runtime& runtime) {
  DialogContext context{surface, events, runtime.workers, runtime.blocking, {}};
  auto booted = co_await boot(context);
  if (!booted) co_return std::move(booted).error();
  if (!*booted) co_return std::nullopt;
  BootResult& result = **booted;
  Chosen chosen{std::move(result.accounts), std::move(result.user_id), std::move(result.password),
                std::move(result.me), std::move(result.store)};
  if (chosen.me) co_return chosen;
  // A first run's add-account dialog read it long before: asked again, where a stop signal is
  // still noticed, rather than in the session's start.
  const auto account = std::find_if(chosen.accounts.begin(), chosen.accounts.end(),
                                    [&](const vault::Account& a) { return a.user_id == chosen.user_id; });
  if (account == chosen.accounts.end()) co_return chosen;  // the main loop reports it
  auto me = co_await own_user(account->token, context);
  if (!me) co_return std::move(me).error();
  if (!*me) co_return std::nullopt;
  chosen.me = std::move(*me);
  co_return chosen;
}

// The accounts from DISCORD_TOKEN when it holds one, else from the start-up dialogs.
async::awaitable<Result<std::optional<Chosen>>> choose(tui::Surface& surface, TermEvents& events,
                                                        const Runtime& runtime) {
  if (std::optional<std::string> token = environment_token(std::getenv("DISCORD_TOKEN")))
    co_return co_await from_environment(std::move(*token), surface, events, runtime);
  co_return co_await from_dialogs(surface, events, runtime);
}

// The loop's saves, to `store`.
std::function<Status(std::string_view, const vault::Change&)> saving_to(std::shared_ptr<vault::Vault> store) {
  return [store](std::string_view password, const vault::Change& change) -> Status {
    auto saved = store->save(password, change);
    if (!saved) return std::move(saved).error();
    return {};
  };
}

}  // namespace

LoopSeams loop_seams(const Runtime& runtime, SessionSetup setup, std::optional<types::User> first_me) {
  LoopSeams seams;
  auto unused_me = std::make_shared<std::optional<types::User>>(std::move(first_me));
  seams.start_session = [setup = std::move(setup), unused_me](vault::Account account, LoopTx tx) {
    return start_session(std::move(account), std::move(tx), setup, std::exchange(*unused_me, std::nullopt));
  };
  seams.workers = runtime.workers;
  seams.draw = [](tui::Frame& frame, const app::App& app) { ui::draw(frame, app); };
  seams.handle_key = [](app::App& app, const term::KeyEvent& key) { return input::handle_key(app, key); };
  seams.dispatch = [workers = runtime.workers](Session& session, LoopTx tx, app::Action action) {
    dispatch(session, tx, std::move(action), workers);
  };
  seams.apply_event = [](Session& session, std::optional<app::Action>& out, AppEvent event) {
    const bool large = frees_a_large_reply(event);
    apply_event_inner(out, session, std::move(event));
    if (large) return_freed_memory();
  };
  seams.open_events = open_terminal_events;
  seams.start_ticker = [workers = runtime.workers](LoopTx tx, TickPlanRx plans) {
    TaskHandle::spawn(workers, ticker(std::move(tx), std::move(plans)));
  };
  seams.start_auto_delete = [workers = runtime.workers](const Session& session, app::OpsecEntry entry,
                                                        std::string key, LoopTx tx) {
    const TaskStarter tasks{session.rest, tx, key, workers};
    tasks.start(delete_message_task(tasks.frame(), std::move(entry.channel_id), std::move(entry.message_id)));
  };
  seams.now = [] { return std::chrono::steady_clock::now(); };
  seams.wall_now = [] { return std::chrono::system_clock::now(); };
  seams.add_account = [runtime](tui::Surface& surface, TermEvents& events) {
    return add_account_on(surface, events, runtime);
  };
  seams.save_accounts = saving_to(std::make_shared<vault::Vault>());
  return seams;
}

// The event stream is opened once, before the dialogs, and handed on to the main loop: two
// readers of one input would take each other's bytes.
async::awaitable<Status> run(tui::Surface& surface, const Runtime& runtime, StopSignals& stop) {
  auto opened_events = open_terminal_events();
  if (!opened_events) co_return std::move(opened_events).error();
  std::unique_ptr<TermEvents> events = std::move(*opened_events);
  events->stop_on(stop.flag());
  auto picked = co_await choose(surface, *events, runtime);
  if (!picked) co_return std::move(picked).error();
  if (!*picked) co_return Status{};
  Chosen chosen = std::move(**picked);
  SessionSetup setup;
  setup.workers = runtime.workers;
  LoopSeams seams = loop_seams(runtime, std::move(setup), std::move(chosen.me));
  seams.save_accounts = saving_to(std::make_shared<vault::Vault>(std::move(chosen.store)));
  auto opened = std::make_shared<std::unique_ptr<TermEvents>>(std::move(events));
  seams.open_events = [opened, flag = stop.flag()]() -> Result<std::unique_ptr<TermEvents>> {
    if (*opened) return std::move(*opened);
    auto fresh = open_terminal_events();
    if (!fresh) return std::move(fresh).error();
    (*fresh)->stop_on(flag);
    return std::move(*fresh);
  };
  co_return co_await run_app_loop(surface, std::move(chosen.accounts), std::move(chosen.user_id),
                                  std::move(chosen.password), std::move(seams));
}

}  // namespace kestrel::main
