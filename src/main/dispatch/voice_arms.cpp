/*
 * Turns voice actions into UpdateVoiceState commands on the session's Gateway channel, commands
 * sent to the running call's handle, and a detached ring task. Mute and deafen are always
 * announced together, with the flag not being changed read from the call popup.
 */
#include "main/dispatch/voice_arms.hpp"

#include <utility>

#include "main/dispatch/message_arms.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "rest/call_requests.hpp"

namespace kestrel::main {
namespace {

using gateway::GatewayCommand;

// A channel of none tells the service that the account has left voice in that guild.
void announce(Session& session, std::optional<std::string> guild_id, std::optional<std::string> channel_id,
              bool muted, bool deafened) {
  session.gateway_commands.send(
      GatewayCommand{GatewayCommand::UpdateVoiceState{std::move(guild_id), std::move(channel_id), muted, deafened}});
}

void tell_call(Session& session, voice::VoiceCommand command) {
  if (session.voice) session.voice->commands.send(std::move(command));  // a call gone drops it
}

async::awaitable<void> ring_task(TaskFrame frame, std::string channel_id) {
  Status rung = co_await rest::ring_call(frame.rest, channel_id);
  frame.report(AppEvent::CallRung{std::move(rung), std::move(channel_id)});
}

}  // namespace

void join_voice(Session& session, const TaskStarter& tasks, app::Action::JoinVoice join) {
  app::App& app = session.app;
  session.pending_voice_channel = join.channel_id;
  // Skipped when the channel is loaded or a load is in flight, so a join never starts a second
  // fetch.
  if (!app.loaded_channels.contains(join.channel_id) && !app.loading_messages.contains(join.channel_id)) {
    load_messages(app, tasks, {join.channel_id});
  }
  // A join announces the account unmuted and undeafened, whatever the popup shows.
  announce(session, join.guild_id, join.channel_id, false, false);
  // The id is moved last, after the load and the announcement have taken their copies.
  if (join.ring) tasks.start(ring_task(tasks.frame(), std::move(join.channel_id)));
}

void leave_voice(Session& session, app::Action::LeaveVoice leave) {
  // The handle is taken out of the session before shutdown, so session.voice is empty from here
  // on.
  if (auto running = std::exchange(session.voice, std::nullopt)) std::move(*running).shutdown();
  session.pending_voice_channel.reset();
  announce(session, std::move(leave.guild_id), std::nullopt, false, false);
}

void set_self_mute(Session& session, app::Action::SetSelfMute mute) {
  // With the popup closed this reads false: muting then announces the account undeafened, whatever
  // the running call was told.
  const bool deafened = session.app.voice_modal && session.app.voice_modal->self_deaf;
  announce(session, std::move(mute.guild_id), std::move(mute.channel_id), mute.muted, deafened);
  tell_call(session, voice::VoiceCommand{voice::VoiceCommand::SetMute{mute.muted}});
}

void set_self_deaf(Session& session, app::Action::SetSelfDeaf deaf) {
  const bool muted = session.app.voice_modal && session.app.voice_modal->self_mute;
  announce(session, std::move(deaf.guild_id), std::move(deaf.channel_id), muted, deaf.deafened);
  tell_call(session, voice::VoiceCommand{voice::VoiceCommand::SetDeaf{deaf.deafened}});
}

}  // namespace kestrel::main
