#pragma once

// The effects of the live connections' events on a whole session: apply_gateway.cpp and
// apply_voice.cpp.

#include "gateway/event.hpp"
#include "main/shared/session.hpp"
#include "voice/voice.hpp"

namespace kestrel::main {

void apply_gateway(Session& session, gateway::GatewayEvent event);
void apply_voice(Session& session, voice::VoiceEvent event);
void start_call(Session& session, gateway::GatewayEvent::VoiceServer server);

}  // namespace kestrel::main
