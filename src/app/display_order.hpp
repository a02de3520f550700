#pragma once

#include <vector>

#include "types/message.hpp"

namespace kestrel::app {

// A channel's messages in the order they are shown, oldest first: the confirmed ones by their
// timestamp text, then the copies of own sends the service has not confirmed, which have only
// a local time until it does (a burst held up by a rate limit would otherwise sit above
// messages the service took later, its clock being ahead of ours). Equal keys keep their
// stored order. Pointers into `messages`.
std::vector<const types::Message*> in_display_order(const types::MessageList& messages);

}  // namespace kestrel::app
