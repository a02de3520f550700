#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/alternative_of.hpp"
#include "app/image_entry.hpp"

namespace kestrel::app {

// The message a send answers; both ids are owned copies.
struct MessageRef {
  std::string channel_id;
  std::string message_id;
  friend bool operator==(const MessageRef&, const MessageRef&) = default;
};

// The one request a key press (or an applied event) hands on. Every payload owns its texts,
// so an Action never points into the App that produced it. Consumers `std::visit` an
// `Overloaded` set over `kind`: a variant added here then fails to compile where it is not
// handled. A default-constructed Action is `Noop`.
struct Action {
  struct Noop {};
  struct Quit {};
  struct LoadGuildChannels { std::string guild_id; };
  struct LoadMessages { std::string channel_id; };
  struct SendMessage {
    std::string channel_id;
    std::string content;
    std::optional<MessageRef> reply;
  };
  struct MarkRead { std::string channel_id; };
  struct SwitchSession {};
  struct OpenProfile { std::string user_id; };
  struct OpenDm { std::string user_id; };
  struct CloseProfile {};
  struct FetchGuildInfo { std::string guild_id; };
  struct JumpTo {
    std::string guild_id;  // "__dms__" for the direct-message list
    std::optional<std::string> channel_id;
  };
  struct BlockUser { std::string user_id; };
  struct MuteUser { std::string user_id; };
  struct SetNote {
    std::string user_id;
    std::string note;
  };
  struct EditMessage {
    std::string channel_id;
    std::string message_id;
    std::string content;
  };
  struct DeleteMessage {
    std::string channel_id;
    std::string message_id;
  };
  struct LoadOlder {
    std::string channel_id;
    std::string before_id;  // the oldest loaded message
  };
  struct JoinInvite { std::string code; };
  struct CreateGroupDm { std::vector<std::string> user_ids; };
  struct AddRecipients {
    std::string channel_id;
    std::vector<std::string> user_ids;
  };
  struct LeaveGuild { std::string guild_id; };
  struct CreateChannel {
    std::string guild_id;
    std::string name;
    std::uint8_t kind = 0;  // the service's channel type: 0 text, 2 voice
  };
  struct FetchImage {
    std::string url;
    ImageUse use = ImageUse::Inline;
    DeclaredPicture declared;  // by the attachment's record
  };
  struct CloseChannel { std::string channel_id; };
  struct ClearMessages { std::string channel_id; };
  struct Unfriend { std::string user_id; };
  struct ListForumThreads { std::string channel_id; };
  struct JoinVoice {
    std::string channel_id;
    std::optional<std::string> guild_id;
    bool ring = false;
  };
  struct LeaveVoice {
    std::string channel_id;
    std::optional<std::string> guild_id;
  };
  struct SetSelfMute {
    std::string channel_id;
    std::optional<std::string> guild_id;
    bool muted = false;
  };
  struct SetSelfDeaf {
    std::string channel_id;
    std::optional<std::string> guild_id;
    bool deafened = false;
  };

  using Kind = std::variant<Noop, Quit, LoadGuildChannels, LoadMessages, SendMessage, MarkRead,
                            SwitchSession, OpenProfile, OpenDm, CloseProfile, FetchGuildInfo,
                            JumpTo, BlockUser, MuteUser, SetNote, EditMessage, DeleteMessage,
                            LoadOlder, JoinInvite, CreateGroupDm, AddRecipients, LeaveGuild,
                            CreateChannel, FetchImage, CloseChannel, ClearMessages, Unfriend,
                            ListForumThreads, JoinVoice, LeaveVoice, SetSelfMute, SetSelfDeaf>;

  Action() = default;
  template <alternative_of<Kind> Payload>
  Action(Payload&& payload) : kind(std::forward<Payload>(payload)) {}

  // True when the action holds the payload type P.
  template <class P>
  bool is() const {
    return std::holds_alternative<P>(kind);
  }

  Kind kind;
};

// The overload set that consumers hand to `std::visit`.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace kestrel::app
