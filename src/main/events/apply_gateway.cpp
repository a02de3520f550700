#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app/ended_auto_deletes.hpp"
#include "app/message_record.hpp"
#include "app/pgp_absorb.hpp"
#include "app/stored_channels.hpp"
#include "main/events/apply_live.hpp"
#include "main/events/apply_steps.hpp"
#include "types/channel_types.hpp"

namespace kestrel::main {
namespace {

using gateway::GatewayEvent;

// The id of the channel on screen when the channel `channel_id` is on the list on screen (the
// direct messages, where `in_dms` says whether it is one, or the shown server's); none when it
// is not, so most messages of a busy account are told apart without putting that list in order.
std::optional<std::string> shown_if_listed(const app::App& app, std::string_view channel_id, bool in_dms) {
  if (app.selected_guild == 0 && !in_dms) return std::nullopt;
  if (app.selected_guild > 0) {
    if (app.selected_guild > app.guilds.size()) return std::nullopt;
    const auto list = app.channels_by_guild.find(app.guilds[app.selected_guild - 1].id);
    if (list == app.channels_by_guild.end() || !app::find_channel(list->second, channel_id)) return std::nullopt;
  }
  const types::Channel* current = app.current_channel();
  return current ? std::optional(current->id) : std::nullopt;
}

void add_live_message(app::App& app, types::Message message) {
  app.remember_user(message.author);
  app::absorb_pgp_from(app, message);

  types::Channel* dm = app::find_channel(app.dm_channels, message.channel_id);
  const bool in_dms = dm != nullptr;
  const std::optional<std::string> current_id = shown_if_listed(app, message.channel_id, in_dms);
  const bool shown = current_id == message.channel_id;
  if (dm) dm->last_message_id = message.id;
  // The direct-message list is ordered by last message, so when it is on screen and the message
  // is on it, the shown channel may have moved.
  if (current_id && in_dms && app.selected_guild == 0) app.reselect_channel(*current_id);

  const std::string channel_id = message.channel_id;
  if (app::service_created(app, std::move(message)) && !shown) app.bump_unread(channel_id);
}

// The echo of an own send says the service has made it: the channel's next send may go, whether
// or not the send's own answer has come (or ever will).
void settle_send_turn(const Session& session, const types::Message& message) {
  const auto nonce = message.nonce_str();
  if (nonce && (!session.app.me || session.app.is_me(message.author.id))) session.rest.settle_turn(*nonce);
}

void update_message(app::App& app, types::Message message) {
  app.remember_user(message.author);
  app::service_copy(app, std::move(message));
}

void move_voice_state(app::App& app, GatewayEvent::VoiceState state) {
  for (auto& [channel_id, participants] : app.voice_participants) {
    std::erase_if(participants, [&](const app::VoiceParticipant& p) { return p.user_id == state.user_id; });
  }
  if (!state.channel_id) return;  // left voice
  app.voice_participants[*state.channel_id].push_back(app::VoiceParticipant{
      std::move(state.user_id), state.self_mute, state.self_deaf, state.self_video, state.self_stream});
}

void ring(app::App& app, const std::vector<std::string>& ringing) {
  if (app.voice_modal || ringing.empty()) return;
  app.status = fmt::format("📞 incoming call in DM ({} ringing) — /call to accept", ringing.size());
}

// The call of the open popup was ended by the service: the local call ends with it, so the
// microphone does not go on sending after the screen says so.
void end_call(Session& session, std::string_view channel_id) {
  app::App& app = session.app;
  if (!app.voice_modal || app.voice_modal->channel_id != channel_id) return;
  std::optional<std::string> guild_id = std::move(app.voice_modal->guild_id);
  app.voice_modal.reset();
  app.status = "call ended";
  if (auto running = std::exchange(session.voice, std::nullopt)) std::move(*running).shutdown();
  session.pending_voice_channel.reset();
  session.gateway_commands.send(gateway::GatewayCommand{gateway::GatewayCommand::UpdateVoiceState{
      std::move(guild_id), std::nullopt, false, false}});
}

}  // namespace

void apply_gateway(Session& session, GatewayEvent event) {
  app::App& app = session.app;
  std::visit(app::Overloaded{
                 [&](GatewayEvent::Ready& ready) {
                   session.gateway_session_id = std::move(ready.session_id);
                   app.gateway_down = false;
                   app.status = "gateway ready";
                 },
                 [&](GatewayEvent::User& user) { app.remember_user(user.user); },
                 [&](GatewayEvent::MessageCreate& create) {
                   settle_send_turn(session, create.message);
                   add_live_message(app, std::move(create.message));
                 },
                 [&](GatewayEvent::MessageUpdate& update) { update_message(app, std::move(update.message)); },
                 [&](GatewayEvent::GuildCreate& create) {
                   // Once the list has come, a server missing from it has just been joined (it
                   // may come before the join's own reply); before, the list will hold it.
                   if (app.joining_guilds.contains(create.guild.id) || !app.loading_guilds) {
                     list_joined_late(app, std::move(create.guild));
                   }
                 },
                 [&](GatewayEvent::MessageDelete& deleted) {
                   app::service_gone(app, deleted.channel_id, deleted.message_id);
                 },
                 [&](GatewayEvent::ChannelDelete& deleted) {
                   // A direct message closed elsewhere stays the account's, and so do its messages.
                   if (!types::is_direct_message(deleted.type)) app::end_auto_deletes(app, deleted.channel_id);
                 },
                 [&](GatewayEvent::GuildDelete& left) { app::end_server_auto_deletes(app, left.guild_id); },
                 [&](GatewayEvent::Presence& presence) {
                   app.presences.insert_or_assign(std::move(presence.user_id), presence.status);
                 },
                 [&](GatewayEvent::VoiceState& state) { move_voice_state(app, std::move(state)); },
                 [&](GatewayEvent::VoiceServer& server) { start_call(session, std::move(server)); },
                 [&](GatewayEvent::CallCreate& call) { ring(app, call.ringing); },
                 [&](GatewayEvent::CallUpdate& call) { ring(app, call.ringing); },
                 [&](GatewayEvent::CallDelete& call) { end_call(session, call.channel_id); },
                 [&](GatewayEvent::Failed& failed) {
                   // Never reconnected: the session goes on with REST requests only, and the
                   // status bar says so until a notice-proof end (gateway_down).
                   app.gateway_down = true;
                   app.status = app::failure_notice("gateway", failed.error);
                 },
             },
             event.kind);
}

}  // namespace kestrel::main
