#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "main/startup/dialog_loop.hpp"
#include "main/secret_text.hpp"
#include "main/startup/token_check.hpp"
#include "platform/error/result.hpp"
#include "platform/term/events.hpp"
#include "platform/tui/surface.hpp"
#include "types/user.hpp"
#include "vault/account.hpp"

namespace kestrel::main {

// The add-account form: a token, checked with the service, then a label for it.
struct AddState {
  enum class Field { Token, Label };
  SecretText token;  // never shown, only counted in bullets
  std::string label;
  std::optional<types::User> verified;
  std::optional<std::string> error;
  std::size_t tick = 0;
  Field focus = Field::Token;
  bool busy = false;
};

void draw_add(tui::Frame& frame, const AddState& state);

// Asks for a token, checks it and lets the user name the account. Nothing when the user
// cancels or the event stream ends; an error when drawing or reading the terminal fails. It
// saves nothing: each caller decides what to do with the account.
async::awaitable<Result<std::optional<vault::Account>>> add_account_screen(DialogContext& context);

// What the picker and the switcher say when the added account is one listed already, which they
// drop: "already added: @{username}".
std::string already_added_notice(const vault::Account& account);

}  // namespace kestrel::main
