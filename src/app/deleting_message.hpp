#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "types/message.hpp"

namespace kestrel::app {

// The copies of a message taken out of their channel's list while its delete is in flight, with
// where they stood, so that a refused delete can put them back.
struct DeletingMessage {
  std::string channel_id;
  std::vector<types::Message> copies;  // in list order
  std::size_t index = 0;               // the place of the first copy
  std::optional<std::string> next_id;  // the message that followed the last copy
};

}  // namespace kestrel::app
