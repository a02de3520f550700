#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/process/runtime.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/error/result.hpp"
#include "platform/term/term_events.hpp"
#include "platform/tui/surface.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"
#include "vault/vault.hpp"

namespace kestrel::main {

// The token of a DISCORD_TOKEN value: trimmed of white space; none when unset, not valid
// UTF-8, or blank.
std::optional<std::string> environment_token(const char* value);

// The one account of a run from the environment, held in memory only.
vault::Account environment_account(const types::User& me, std::string token);

// The accounts the main loop starts with.
struct Chosen {
  std::vector<vault::Account> accounts;
  std::string user_id;
  std::optional<crypto::SecretText> password;  // none when nothing may be saved
  std::optional<types::User> me;       // the first account's own user, once read
  vault::Vault store;                  // where the saves go, knowing the key it last used
};

// The accounts from DISCORD_TOKEN when it holds one, verified, else from the start-up dialogs;
// none when the user quit there or the events ended first.
async::awaitable<Result<std::optional<Chosen>>> choose(tui::Surface& surface, term::TermEvents& events,
                                                        const Runtime& runtime);

}  // namespace kestrel::main
