/*
 * Turns each Gateway event into one short line of text, so tests can compare event streams as
 * strings. describe visits the event's variant with one lambda per alternative, joined by
 * Overload; the vector form maps it over a list in order.
 */
#include "describe_event.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kestrel::gateway::testing {
namespace {

// An absent optional shows as "-", e.g. a VoiceState with no channel reads channel=-.
std::string or_dash(const std::optional<std::string>& text) { return text ? *text : "-"; }

const char* presence_name(types::Presence presence) {
  switch (presence) {
    case types::Presence::Online: return "online";
    case types::Presence::Idle: return "idle";
    case types::Presence::Dnd: return "dnd";
    case types::Presence::Offline: return "offline";
  }
  // Reached only for a value outside the four listed enumerators.
  return "?";
}

// Inherits every lambda's call operator, so std::visit picks one by the alternative's type.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduction guide so Overload{...} needs no template arguments.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string describe(const GatewayEvent& event) {
  using E = GatewayEvent;
  // std::visit needs a lambda for every alternative of kind or the code does not compile, so a new
  // event type must be added here too.
  return std::visit(
      Overload{
          [](const E::Ready& e) { return fmt::format("Ready {} {}", e.session_id, e.user_id); },
          [](const E::User& e) { return fmt::format("User {} {}", e.user.id, e.user.username); },
          [](const E::MessageCreate& e) { return fmt::format("MessageCreate {}", e.message.id); },
          [](const E::MessageUpdate& e) { return fmt::format("MessageUpdate {}", e.message.id); },
          [](const E::MessageDelete& e) {
            return fmt::format("MessageDelete {} {}", e.channel_id, e.message_id);
          },
          [](const E::GuildCreate& e) { return fmt::format("GuildCreate {} {}", e.guild.id, e.guild.name); },
          [](const E::Presence& e) {
            return fmt::format("Presence {} {}", e.user_id, presence_name(e.status));
          },
          [](const E::VoiceState& e) {
            // Each set flag adds a word with a leading space, right after server=: mute and video
            // give " mute video".
            std::string flags;
            if (e.self_mute) flags += " mute";
            if (e.self_deaf) flags += " deaf";
            if (e.self_video) flags += " video";
            if (e.self_stream) flags += " stream";
            return fmt::format("VoiceState {} channel={} server={}{}", e.user_id,
                               or_dash(e.channel_id), or_dash(e.server_id), flags);
          },
          [](const E::VoiceServer& e) {
            return fmt::format("VoiceServer {} {} {}", e.server_id, e.endpoint, e.token);
          },
          [](const E::CallCreate& e) {
            // Ringing ids are joined with commas inside brackets, e.g. [7,8], or [] when nobody is
            // ringing.
            return fmt::format("CallCreate {} [{}]", e.channel_id, fmt::join(e.ringing, ","));
          },
          [](const E::CallUpdate& e) {
            return fmt::format("CallUpdate {} [{}]", e.channel_id, fmt::join(e.ringing, ","));
          },
          [](const E::CallDelete& e) { return fmt::format("CallDelete {}", e.channel_id); },
          [](const E::ChannelDelete& e) { return fmt::format("ChannelDelete {} type={}", e.channel_id, e.type); },
          [](const E::GuildDelete& e) { return fmt::format("GuildDelete {}", e.guild_id); },
          [](const E::Failed& e) { return fmt::format("Failed {}", e.error.chain()); },
      },
      event.kind);
}

std::vector<std::string> describe(const std::vector<GatewayEvent>& events) {
  std::vector<std::string> lines;
  // One line per event, in the same order.
  for (const auto& event : events) lines.push_back(describe(event));
  return lines;
}

}  // namespace kestrel::gateway::testing
