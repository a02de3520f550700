#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kestrel::app {

// What every form shows besides its fields: its own error, or that the request or check it
// waits for is under way. The start-up forms (create vault, unlock, add account) and the main
// screen's join, new-channel and user-picker popups alike.
struct FormState {
  std::optional<std::string> error;
  bool busy = false;  // a request or check runs; keys but the closing ones are ignored meanwhile
};

// How every form fails, whether its input was refused or its request: any request is over, and
// `message` stands until the next edit.
inline void fail_form(FormState& form, std::string message) {
  form.busy = false;
  form.error = std::move(message);
}

// A popup's request failed after it may have been closed: the popup, when still open, shows
// why and takes keys again. False when it was closed, so the caller can tell the status instead.
template <class Popup>
bool fail_form(std::optional<Popup>& popup, std::string message) {
  if (!popup) return false;
  fail_form(popup->form, std::move(message));
  return true;
}

// A request or check starts: the spinner turns and the last error goes.
inline void start_check(FormState& form) {
  form.busy = true;
  form.error.reset();
}

// A field was typed into or pasted into: the error it answered no longer applies.
inline void form_edited(FormState& form) { form.error.reset(); }

}  // namespace kestrel::app
