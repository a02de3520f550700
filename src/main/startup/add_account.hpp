#pragma once

#include <optional>
#include <string>

#include "main/startup/dialog_loop.hpp"
#include "platform/error/result.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"

namespace kestrel::main {

// Asks for a token, checks it and lets the user name the account. Nothing when the user
// cancels or the event stream ends; an error when drawing or reading the terminal fails. It
// saves nothing: each caller decides what to do with the account.
async::awaitable<Result<std::optional<vault::Account>>> add_account_screen(DialogContext& context);

// An account the dialog made, with the own user its token check read.
struct AddedAccount {
  vault::Account account;
  types::User me;
};
// The same dialog, giving the own user too: whoever starts the account's session at once needs
// not ask the service again.
async::awaitable<Result<std::optional<AddedAccount>>> add_verified_account(DialogContext& context);

}  // namespace kestrel::main
