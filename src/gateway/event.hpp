#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/error/error.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"
#include "types/presence.hpp"
#include "types/user.hpp"

namespace kestrel::gateway {

// One fact delivered by the Gateway connection, in the order the service sent it.
struct GatewayEvent {
  struct Ready {
    std::string session_id;
    std::string user_id;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct User {
    types::User user;
    friend bool operator==(const User&, const User&) = default;
  };
  struct MessageCreate {
    types::Message message;
    friend bool operator==(const MessageCreate&, const MessageCreate&) = default;
  };
  struct MessageUpdate {
    types::Message message;
    friend bool operator==(const MessageUpdate&, const MessageUpdate&) = default;
  };
  struct MessageDelete {
    std::string channel_id;
    std::string message_id;
    friend bool operator==(const MessageDelete&, const MessageDelete&) = default;
  };
  // A server the account is in, as GUILD_CREATE names it: a joined one comes this way too.
  struct GuildCreate {
    types::Guild guild;
    friend bool operator==(const GuildCreate&, const GuildCreate&) = default;
  };
  // A channel gone from the account (CHANNEL_DELETE): deleted, or a group it left; a direct
  // message (type 1) is only closed, and stays the account's.
  struct ChannelDelete {
    std::string channel_id;
    std::uint8_t type = 0;  // the channel's type number, 0 when not told
    friend bool operator==(const ChannelDelete&, const ChannelDelete&) = default;
  };
  // A server the account is no longer in (GUILD_DELETE): left, removed or deleted. A server
  // that is only unavailable for a while (an outage) is none.
  struct GuildDelete {
    std::string guild_id;
    friend bool operator==(const GuildDelete&, const GuildDelete&) = default;
  };
  struct Presence {
    std::string user_id;
    types::Presence status;
    friend bool operator==(const Presence&, const Presence&) = default;
  };
  struct VoiceState {
    std::string user_id;
    std::optional<std::string> channel_id;
    std::optional<std::string> server_id;
    bool self_mute = false;
    bool self_deaf = false;
    bool self_video = false;
    bool self_stream = false;
    friend bool operator==(const VoiceState&, const VoiceState&) = default;
  };
  struct VoiceServer {
    // A server's id, or for a call in a direct message the channel's id.
    std::string server_id;
    std::string endpoint;
    std::string token;
    friend bool operator==(const VoiceServer&, const VoiceServer&) = default;
  };
  struct CallCreate {
    std::string channel_id;
    std::vector<std::string> ringing;
    friend bool operator==(const CallCreate&, const CallCreate&) = default;
  };
  struct CallUpdate {
    std::string channel_id;
    std::vector<std::string> ringing;
    friend bool operator==(const CallUpdate&, const CallUpdate&) = default;
  };
  struct CallDelete {
    std::string channel_id;
    friend bool operator==(const CallDelete&, const CallDelete&) = default;
  };
  // The connection ended with this error.
  struct Failed {
    Error error;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  using Kind = std::variant<Ready, User, MessageCreate, MessageUpdate, MessageDelete, GuildCreate, ChannelDelete,
                            GuildDelete, Presence, VoiceState, VoiceServer, CallCreate, CallUpdate, CallDelete,
                            Failed>;
  Kind kind;

  friend bool operator==(const GatewayEvent&, const GatewayEvent&) = default;
};

// What the rest of the program asks the Gateway connection to send.
struct GatewayCommand {
  struct UpdateVoiceState {
    std::optional<std::string> server_id;
    std::optional<std::string> channel_id;  // none leaves voice
    bool self_mute = false;
    bool self_deaf = false;
    friend bool operator==(const UpdateVoiceState&, const UpdateVoiceState&) = default;
  };

  using Kind = std::variant<UpdateVoiceState>;
  Kind kind;

  friend bool operator==(const GatewayCommand&, const GatewayCommand&) = default;
};

}  // namespace kestrel::gateway
