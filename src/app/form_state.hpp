#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/notice.hpp"
#include "platform/error/error.hpp"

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

// A popup's request failed after the popup may have been closed (Esc closes it while busy):
// the popup, when still open, shows the whole chain and takes keys again; closed, the status
// notice `status` tells what failed and its innermost cause, so the failure is never lost.
template <class Popup>
void fail_popup_request(std::optional<Popup>& popup, std::string& status, std::string_view what, const Error& error) {
  if (popup) fail_form(popup->form, error.chain());
  else status = failure_notice(what, error);
}

// A request or check starts: the spinner turns and the last error goes.
inline void start_check(FormState& form) {
  form.busy = true;
  form.error.reset();
}

// A field was typed into or pasted into: the error it answered no longer applies.
inline void form_edited(FormState& form) { form.error.reset(); }

}  // namespace kestrel::app
