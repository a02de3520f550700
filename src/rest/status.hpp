#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/async/awaitable.hpp"
#include "platform/error/result.hpp"
#include "platform/net/http.hpp"

namespace kestrel::rest {

// Whether a failed request went out and its answer was lost: see net::lost_answer.
using net::answer_lost;

// The text of a status error: "HTTP status client error (404 Not Found) for url (URL)", or
// "server error" from 500 on.
std::string status_error_text(unsigned status, std::string_view url);

// "500 Internal Server Error": the status and its reason phrase, the status alone when it has none.
std::string status_line(unsigned status);

// The service's own reason in a refusal's body: "{message} ({code})" from a JSON object whose
// "message" is a string, without the part in brackets when "code" is neither an integer nor a
// string of digits. None for any other body.
std::optional<std::string> service_reason(std::string_view body);

// A reply whose status is from 400 to 599 becomes its status error, with the service's reason
// as its inner message when the body gives one (the body is read for it), else with the status
// line as the reason it is told by; any other passes, its body unread.
async::awaitable<Status> error_for_status(net::Response& reply);

}  // namespace kestrel::rest
