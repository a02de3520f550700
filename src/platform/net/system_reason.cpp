/*
 * Turns system and TLS messages into lower-case causes by lowering a leading capital.
 */
#include "platform/net/system_reason.hpp"

#include "platform/net/ascii_case.hpp"

namespace kestrel::net {

std::string as_reason(std::string message) {
  // "Connection refused" becomes "connection refused", while "SSL error" stays as it is because
  // its second letter is not lower case.
  if (message.size() >= 2 && is_ascii_upper(message[0]) && is_ascii_lower(message[1])) message[0] = ascii_lower(message[0]);
  return message;
}

std::string system_reason(const boost::system::error_code& error) { return as_reason(error.message()); }

}  // namespace kestrel::net
