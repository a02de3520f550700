#include <utility>

#include "app/notice.hpp"
#include "main/events/apply_live.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

using gateway::GatewayEvent;
using voice::VoiceEvent;

// The voice server names the popup's call: its server, or for a call in a direct message its
// channel.
bool names_popup_call(const app::VoiceModal& modal, std::string_view server_id) {
  if (modal.dm_call) return modal.channel_id == server_id;
  return modal.guild_id && *modal.guild_id == server_id;
}

void stop_running_call(Session& session) {
  if (auto running = std::exchange(session.voice, std::nullopt)) std::move(*running).shutdown();
}

}  // namespace

void start_call(Session& session, GatewayEvent::VoiceServer server) {
  // Any unmet condition drops the event and keeps the join pending for a later one.
  if (!session.pending_voice_channel || !session.app.voice_modal) return;
  if (!names_popup_call(*session.app.voice_modal, server.server_id)) return;
  if (!session.gateway_session_id) return;

  stop_running_call(session);
  voice::VoiceParams params{std::move(server.server_id), session.account.user_id, *session.gateway_session_id,
                            std::move(server.endpoint), std::move(server.token)};
  // The call starts as the popup shows it, so a mute made while joining holds from the start.
  const voice::StartFlags start{session.app.voice_modal->self_mute, session.app.voice_modal->self_deaf};
  session.voice = session.spawn_voice(std::move(params), session.voice_events, start);
  session.pending_voice_channel.reset();
}

void apply_voice(Session& session, VoiceEvent event) {
  if (!session.app.voice_modal) return;  // a closed popup hears nothing, a failure included
  app::VoiceModal& modal = *session.app.voice_modal;
  std::visit(app::Overloaded{
                 [&](VoiceEvent::Connecting&) { modal.state = app::VoiceConnState::Connecting{}; },
                 [&](VoiceEvent::Connected&) { modal.state = app::VoiceConnState::Connected{}; },
                 [&](VoiceEvent::AudioStarted&) {},
                 [&](VoiceEvent::AudioFailed& failed) {
                   modal.state = app::VoiceConnState::AudioFailed{std::move(failed.error)};
                 },
                 [&](VoiceEvent::Speaking& speaking) {
                   if (speaking.speaking) {
                     modal.speaking.insert(std::move(speaking.user_id));
                   } else {
                     modal.speaking.erase(speaking.user_id);
                   }
                 },
                 [&](VoiceEvent::Failed& failed) {
                   modal.state = app::VoiceConnState::Failed{app::call_failure(failed.error)};
                   stop_running_call(session);
                 },
             },
             event.kind);
}

FollowUp apply(app::App& app, AppEvent::CallRung event) {
  if (!event.result) app.status = app::failure_notice("ring", event.result.error());
  return {};
}

}  // namespace kestrel::main
