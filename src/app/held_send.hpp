#pragma once

#include <functional>
#include <string>

namespace kestrel::app {

// A send of the person's whose request has not been answered: until it leaves (it waits for the
// channel's earlier sends, or out a rate limit) it can be taken back, and nothing of it is sent.
struct HeldSend {
  std::string channel_id;
  // True when it was taken back; false once it has left or is over, so it will be answered.
  std::function<bool()> take_back;
};

}  // namespace kestrel::app
