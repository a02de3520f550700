#pragma once

#include <optional>
#include <string>

#include "main/startup/dialog_loop.hpp"
#include "platform/error/result.hpp"
#include "vault/account.hpp"

namespace kestrel::main {

// Asks for a token, checks it and lets the user name the account. Nothing when the user
// cancels or the event stream ends; an error when drawing or reading the terminal fails. It
// saves nothing: each caller decides what to do with the account.
async::awaitable<Result<std::optional<vault::Account>>> add_account_screen(DialogContext& context);

// What the picker and the switcher say when the added account is one listed already, which they
// drop: "already added: @{username}".
std::string already_added_notice(const vault::Account& account);

}  // namespace kestrel::main
