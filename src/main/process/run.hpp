#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/loop/loop.hpp"
#include "main/loop/session.hpp"
#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/tui/surface.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"

namespace kestrel::main {

// Where the program's work runs besides the main thread.
struct Runtime {
  async::executor workers;   // every network task
  async::executor blocking;  // key derivation, host-name lookups
};

// The token of a DISCORD_TOKEN value: trimmed of white space; none when unset, not valid
// UTF-8, or blank.
std::optional<std::string> environment_token(const char* value);

// The one account of a run from the environment, held in memory only.
vault::Account environment_account(const types::User& me, std::string token);

// The loop's real collaborators. `first_me`, the own user of the account started first, is
// handed to that start instead of being asked for again.
LoopSeams loop_seams(const Runtime& runtime, SessionSetup setup, std::optional<types::User> first_me = std::nullopt);

class StopSignals;

// Chooses the accounts and runs the main loop on the surface. A signal `stop` catches ends the
// dialogs or the loop as the end of the terminal's input does.
async::awaitable<Status> run(tui::Surface& surface, const Runtime& runtime, StopSignals& stop);

}  // namespace kestrel::main
