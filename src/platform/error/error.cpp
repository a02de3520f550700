/*
 * Joins an Error's messages into one line and builds errors from errno.
 */
#include "platform/error/error.hpp"

#include <cerrno>
#include <cstring>

namespace kestrel {

std::string Error::chain() const {
  std::string joined;
  for (const auto& message : messages_) {
    if (!joined.empty()) joined += ": ";
    joined += message;
  }
  return joined;
}

// The errno text becomes the innermost message and `what` the outer one.
Error os_error(std::string what) { return Error(std::strerror(errno)).context(std::move(what)); }

}  // namespace kestrel
