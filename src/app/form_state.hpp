#pragma once

#include <cstdint>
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
  // The ticket of the last request the popup made (none: 0): the answer that carries it is the
  // popup's own, any other one of a request made before it was opened again.
  std::uint64_t ticket = 0;
};

// A popup's request goes out: it takes the next ticket, which the request's answer carries
// back. None (0) when the popup is gone.
template <class Popup>
std::uint64_t take_ticket(std::optional<Popup>& popup, std::uint64_t& last_ticket) {
  if (!popup) return 0;
  return popup->form.ticket = ++last_ticket;
}

// The popup that made the request with this ticket, when it is still open; null otherwise.
template <class Popup>
Popup* popup_that_asked(std::optional<Popup>& popup, std::uint64_t ticket) {
  return popup && ticket != 0 && popup->form.ticket == ticket ? &*popup : nullptr;
}

// How every form fails, whether its input was refused or its request: any request is over, and
// `message` stands until the next edit.
inline void fail_form(FormState& form, std::string message) {
  form.busy = false;
  form.error = std::move(message);
}

// A popup's request failed after the popup may have been closed (Esc closes it while busy), and
// another of its kind opened since: the popup that asked (by `ticket`), when still open, shows
// the whole chain and takes keys again; else the status notice `status` tells what failed and
// its innermost cause, so the failure is never lost and never lands in a popup that did not ask.
template <class Popup>
void fail_popup_request(std::optional<Popup>& popup, std::uint64_t ticket, std::string& status, std::string_view what,
                        const Error& error) {
  if (Popup* asked = popup_that_asked(popup, ticket)) fail_form(asked->form, error.chain());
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
