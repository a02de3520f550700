#include "main/process/choose_accounts.hpp"

#include <cstdlib>
#include <utility>

#include "main/startup/boot.hpp"
#include "main/startup/token_check.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"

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

// The own user of `token`, asked on the workers while the signing-in box turns its spinner:
// none when the user leaves with Esc or Ctrl-c, or the events end first (a stop signal too).
async::awaitable<Result<std::optional<types::User>>> own_user(std::string token, DialogContext& context) {
  auto [tx, results] = async::make_queue<TokenCheckResult>();
  context.token_checks.start(context.workers, std::move(token), std::move(tx));
  auto checked = co_await check_with_spinner(context, results);
  if (!checked) co_return std::move(checked).error();
  if (!*checked) co_return std::nullopt;
  if (!**checked) co_return std::move(**checked).error();
  co_return std::move(***checked);
}

// The one account of DISCORD_TOKEN, verified, held in memory only; none when the events
// ended first.
async::awaitable<Result<std::optional<Chosen>>> from_environment(std::string token, tui::Surface& surface,
                                                                  term::TermEvents& events, const Runtime& runtime) {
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
async::awaitable<Result<std::optional<Chosen>>> from_dialogs(tui::Surface& surface, term::TermEvents& events,
                                                              const Runtime& runtime) {
  DialogContext context{surface, events, runtime.workers, runtime.blocking, {}};
  auto booted = co_await boot(context);
  if (!booted) co_return std::move(booted).error();
  if (!*booted) co_return std::nullopt;
  // The chosen account's own user came with it, from its sign-in or from the first run's
  // add-account dialog: the session starts without asking the service again.
  BootResult& result = **booted;
  co_return Chosen{std::move(result.accounts), std::move(result.user_id), std::move(result.password),
                   std::move(result.me), std::move(result.store)};
}

}  // namespace

async::awaitable<Result<std::optional<Chosen>>> choose(tui::Surface& surface, term::TermEvents& events,
                                                        const Runtime& runtime) {
  if (std::optional<std::string> token = environment_token(std::getenv("DISCORD_TOKEN")))
    co_return co_await from_environment(std::move(*token), surface, events, runtime);
  co_return co_await from_dialogs(surface, events, runtime);
}

}  // namespace kestrel::main
