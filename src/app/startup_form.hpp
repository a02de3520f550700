#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace kestrel::app {

// What each start-up form (create vault, unlock, add account) shows besides its fields: its own
// error, or the spinner of the check it waits for.
struct FormState {
  std::optional<std::string> error;
  std::size_t tick = 0;  // the spinner's frame
  bool busy = false;     // a check runs; keys but the quit keys are ignored meanwhile
};

// How every form fails, whether its input was refused or its check: any check is over, and
// `message` stands until the next edit.
inline void fail_form(FormState& form, std::string message) {
  form.busy = false;
  form.error = std::move(message);
}

// A check starts: the spinner turns and the last error goes.
inline void start_check(FormState& form) {
  form.busy = true;
  form.error.reset();
}

// The account picker: the highlighted account and whether it asks before deleting it.
struct PickerState {
  std::size_t selected = 0;
  bool asking_delete = false;
};

}  // namespace kestrel::app
