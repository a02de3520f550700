#include "rest/status.hpp"

#include <fmt/format.h>

namespace kestrel::rest {

std::string status_error_text(unsigned status, std::string_view url) {
  return fmt::format("HTTP status {} error ({} {}) for url ({})", status < 500 ? "client" : "server", status,
                     net::reason_phrase(status), url);
}

Status error_for_status(const net::Response& reply) {
  if (reply.status() < 400 || reply.status() > 599) return {};
  return Error(status_error_text(reply.status(), reply.url()));
}

}  // namespace kestrel::rest
