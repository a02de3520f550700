#pragma once

#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/net/http.hpp"

namespace kestrel::rest {

// The text of a status error: "HTTP status client error (404 Not Found) for url (URL)", or
// "server error" from 500 on.
std::string status_error_text(unsigned status, std::string_view url);

// A reply whose status is from 400 to 599 becomes its status error; any other passes.
Status error_for_status(const net::Response& reply);

}  // namespace kestrel::rest
