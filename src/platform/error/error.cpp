#include "platform/error/error.hpp"

namespace kestrel {

std::string Error::chain() const {
  std::string joined;
  for (const auto& message : messages_) {
    if (!joined.empty()) joined += ": ";
    joined += message;
  }
  return joined;
}

}  // namespace kestrel
