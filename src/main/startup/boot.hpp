#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/startup_keys.hpp"
#include "main/startup/dialog_loop.hpp"
#include "main/startup/token_check.hpp"
#include "platform/crypto/secret_text.hpp"
#include "platform/error/result.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"
#include "vault/vault.hpp"

namespace kestrel::main {

// What start-up hands the main loop: every account, the one chosen, the master password and
// the vault the later saves go to.
struct BootResult {
  std::vector<vault::Account> accounts;
  std::string user_id;
  crypto::SecretText password;
  std::optional<types::User> me;  // the chosen account's own user, as its sign-in or the first run read it
  vault::Vault store;
};

// From program start to one chosen, verified account: creates the vault on first run, else
// unlocks it and lets the user pick, add and delete accounts and sign in. Nothing when the
// user quits.
async::awaitable<Result<std::optional<BootResult>>> boot(DialogContext& context);

}  // namespace kestrel::main

// The steps of `boot`, each a form of its own.
namespace kestrel::main {

// The create-vault form: the new master password, or nothing when the user quits.
async::awaitable<Result<std::optional<crypto::SecretText>>> new_password_screen(DialogContext& context);

// The unlock form: the password and the accounts it opened, or nothing when the user quits.
struct Unlocked {
  crypto::SecretText password;
  std::vector<vault::Account> accounts;
  vault::Vault store;  // knows the key of the file it read
};
async::awaitable<Result<std::optional<Unlocked>>> unlock_screen(DialogContext& context);

// The account picker over a list that is never empty, those of `unsaved` marked "not saved",
// with `notice` in place of its instructions until the first key; Quit too when the input ends.
using input::PickerChoice;
async::awaitable<Result<PickerChoice>> picker_screen(DialogContext& context,
                                                      std::span<const vault::Account> accounts,
                                                      std::span<const vault::Account> unsaved = {},
                                                      std::string notice = {});

// Signing in with one account: its token checked while a spinner turns.
struct SignIn {
  enum class Kind { Verified, Failed, Withdrawn };
  Kind kind = Kind::Withdrawn;
  std::string failure;            // Failed: the check's error text
  std::optional<types::User> me;  // Verified: the account's own user
};
async::awaitable<Result<SignIn>> authenticate_screen(DialogContext& context, vault::Account account);

// The result of a token check started on `results`, with the signing-in box drawn meanwhile and
// its spinner turning; none when Esc or Ctrl-c withdraws it or the input ends (a stop signal);
// an error when the box cannot be drawn.
async::awaitable<Result<std::optional<TokenCheckResult>>> check_with_spinner(DialogContext& context,
                                                                             TokenCheckRx& results);

}  // namespace kestrel::main
