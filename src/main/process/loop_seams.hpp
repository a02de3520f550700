#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "main/loop/loop.hpp"
#include "main/loop/session_start.hpp"
#include "main/process/runtime.hpp"
#include "platform/async/stop_flag.hpp"
#include "platform/error/result.hpp"
#include "platform/term/term_events.hpp"
#include "types/user.hpp"
#include "vault/vault.hpp"

namespace kestrel::main {

// The loop's real collaborators. `first_me`, the own user of the account started first, is
// handed to that start instead of being asked for again. Nothing is saved until
// `save_accounts` is given a vault (`save_to`).
LoopSeams loop_seams(const Runtime& runtime, SessionSetup setup, std::optional<types::User> first_me = std::nullopt);

// The loop's event streams: `events` first, for the dialogs' stream is handed on (two readers
// of one input would take each other's bytes); a fresh stream stopped by `stop` after it.
std::function<Result<std::unique_ptr<term::TermEvents>>()> handing_on(std::unique_ptr<term::TermEvents> events,
                                                                 async::StopFlag stop);

// The loop's saves go to `store`, which tells which accounts it could not save.
void save_to(LoopSeams& seams, std::shared_ptr<vault::Vault> store);

}  // namespace kestrel::main
