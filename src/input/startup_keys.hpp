#pragma once

#include <cstddef>
#include <optional>

#include "app/startup_form.hpp"
#include "platform/term/events.hpp"

// The keys of the start-up dialogs: the vault forms, the account picker and the signing-in box.
namespace kestrel::input {

// What quits a start-up dialog, or withdraws its check: Esc, or the lower-case c with Control.
bool is_cancel(const term::KeyEvent& key);

// What closes a form with a text field: the quit keys, or a key typed right after Esc, which the
// decoder gives with Alt and which must not be typed into the field. The form ends on the Esc,
// so the key after it is dropped with the form.
bool closes_form(const term::KeyEvent& key);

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
