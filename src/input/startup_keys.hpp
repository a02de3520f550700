#pragma once

#include <cstddef>
#include <optional>

#include "app/startup_form.hpp"
#include "platform/term/events.hpp"

// The account picker's keys, its delete question's among them. Every start-up dialog's quit keys are
// quit_keys.hpp's; its list keys are those of every account list (account_list_keys.hpp).
namespace kestrel::input {

// What a key of the account picker chose.
struct PickerChoice {
  enum class Kind { Quit, SignIn, Add, Delete };
  Kind kind = Kind::Quit;
  std::size_t index = 0;  // SignIn and Delete
};

// A key of the picker over `accounts` accounts (at least one): moves the highlight, asks and
// answers the delete question, or chooses. None to stay in the picker.
std::optional<PickerChoice> handle_picker_key(app::PickerState& picker, std::size_t accounts,
                                              const term::KeyEvent& key);

}  // namespace kestrel::input
