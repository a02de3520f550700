#include "platform/net/system_reason.hpp"

namespace kestrel::net {
namespace {

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string as_reason(std::string message) {
  if (message.size() >= 2 && upper(message[0]) && lower(message[1])) message[0] = static_cast<char>(message[0] - 'A' + 'a');
  return message;
}

std::string system_reason(const boost::system::error_code& error) { return as_reason(error.message()); }

}  // namespace kestrel::net
