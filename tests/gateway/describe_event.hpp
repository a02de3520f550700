#pragma once

#include <string>
#include <vector>

#include "gateway/event.hpp"

namespace kestrel::gateway::testing {

// One line per event, e.g. "VoiceState u1 channel=c1 server=- mute deaf", so tables of frames
// and the events they give read at a glance.
std::string describe(const GatewayEvent& event);
std::vector<std::string> describe(const std::vector<GatewayEvent>& events);

}  // namespace kestrel::gateway::testing
