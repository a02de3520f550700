#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/alternative_of.hpp"
#include "app/image_entry.hpp"
#include "app/loads_in_flight.hpp"
#include "gateway/event.hpp"
#include "platform/error/result.hpp"
#include "platform/image/image.hpp"
#include "rest/delete_outcome.hpp"
#include "rest/joined_guild.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"
#include "types/profile.hpp"
#include "voice/messages.hpp"

namespace kestrel::main {

// How many messages a page asks for, the latest and older ones alike.
inline constexpr std::uint32_t message_page_size = 50;
// How long a post the service took without a readable answer waits for its Gateway echo before
// its copy is marked unconfirmed. It is never sent again by itself: it may well be posted.
inline constexpr std::chrono::seconds echo_wait{30};

// The report of one background operation of an account session, applied to that session by
// `apply_event_inner`. A failed result or outcome carries its whole error: a status notice leads
// with its innermost cause, a popup that asked wraps the whole chain.
struct AppEvent {
  template <class T>
  using Fetched = Result<T>;
  using Outcome = Status;

  struct Gateway { gateway::GatewayEvent event; };
  struct GuildsLoaded { Fetched<std::vector<types::Guild>> result; };
  struct DmsLoaded { Fetched<std::vector<types::Channel>> result; };
  struct GuildChannels {
    std::string guild_id;
    Fetched<std::vector<types::Channel>> result;
  };
  struct Messages {
    std::string channel_id;
    Fetched<std::vector<types::Message>> result;  // the latest page
    std::uint32_t asked = message_page_size;      // the page's size in the request
    app::LoadTicket ticket = 0;                   // taken when it was asked
  };
  struct MessageSent {
    Fetched<types::Message> result;  // as the service stored it
    std::string channel_id;
    std::string nonce;
    // The post went out but its answer was lost (`result` holds why): cut, past the time limit,
    // or a 2xx that could not be read. The service may well have made it, so the copy stays
    // sending until the Gateway's echo or a page settles it, or SendUnconfirmed marks it.
    bool posted_unread = false;
    // The post went out and its answer never came (the connection was cut, a time limit passed):
    // the service may have made it, or be making it still. The copy stays sending as above, and
    // the channel's next sends wait for its echo, or for `echo_wait`, so they keep their order.
    bool answer_lost = false;
  };
  // A post the service took without a readable answer, or whose answer was lost, had no echo
  // within `echo_wait`.
  struct SendUnconfirmed {
    std::string channel_id;
    std::string nonce;
  };
  struct GuildInfoLoaded {
    Fetched<types::GuildInfo> result;
    std::string guild_id;
  };
  // Carries the user asked for, so that a reply for a popup since reopened on someone else
  // can be told apart from the one it now waits for.
  struct ProfileLoaded {
    std::string user_id;
    Fetched<types::UserProfile> result;
  };
  struct DmOpened { Fetched<types::Channel> result; };
  struct NoteLoaded {
    std::string user_id;
    Fetched<std::string> result;  // empty when the user has no note
  };
  struct NoteSaved {
    Outcome result;
    std::string user_id;
  };
  struct UserBlocked {
    Outcome result;
    std::string user_id;
  };
  // A popup's request carries the ticket it took (app::take_ticket), so its answer reaches the
  // popup that asked and no other of its kind opened since.
  struct MessageEdited {
    Fetched<types::Message> result;
    std::string channel_id;
    std::string message_id;
    std::uint64_t ticket = 0;
    // The edit went out but its answer was lost (`result` holds why): most likely saved.
    bool answer_lost = false;
  };
  struct MessageDeleted {
    Outcome result;
    std::string channel_id;
    std::string message_id;
  };
  // A timed auto-delete's outcome, and when it was known: a passing failure waits from then.
  struct AutoDeleted {
    rest::DeleteOutcome outcome;
    std::string channel_id;
    std::string message_id;
    std::chrono::steady_clock::time_point at;
  };
  struct InviteJoined {
    Fetched<rest::JoinedGuild> result;
    // Sent again a while after a reply that named the server by id alone: by then its
    // GUILD_CREATE should have listed it, else the server is asked for.
    bool overdue = false;
    std::uint64_t ticket = 0;
  };
  struct GroupCreated {
    Fetched<types::Channel> result;
    std::uint64_t ticket = 0;
  };
  struct RecipientsAdded {
    std::string channel_id;
    std::vector<std::pair<std::string, Outcome>> results;  // (user id, outcome), as asked
    std::uint64_t ticket = 0;
  };
  struct OlderMessages {
    std::string channel_id;
    Fetched<std::vector<types::Message>> result;  // the page before the oldest stored one
    std::uint32_t asked = message_page_size;
    app::LoadTicket ticket = 0;  // taken when it was asked
  };
  struct GuildLeft {
    Outcome result;
    std::string guild_id;
  };
  struct ChannelClosed {
    Outcome result;
    std::string channel_id;
  };
  struct Unfriended {
    Outcome result;
    std::string user_id;
  };
  struct JobTotal {
    std::string job_id;
    std::uint32_t count = 0;
  };
  struct JobProgress {
    std::string job_id;
    std::uint32_t count = 0;  // deleted so far
    // The message this deletion removed from the service, or found gone already; empty when
    // it failed.
    std::string gone_id;
  };
  // The job's search waits for the service's index to be built: wait number `wait` of `of`;
  // `wait` 0 once a page has come.
  struct JobIndexWait {
    std::string job_id;
    std::uint32_t wait = 0;
    std::uint32_t of = 0;
  };
  struct JobDone {
    Outcome result;
    std::string job_id;
    std::uint32_t already_gone = 0;  // deletions answered "not there"
  };
  struct ForumThreads {
    std::string channel_id;
    Fetched<std::vector<types::Channel>> result;
  };
  struct ChannelCreated {
    Fetched<types::Channel> result;
    std::string guild_id;
    std::uint64_t ticket = 0;
  };
  struct ImageDecoded {
    std::string url;
    Fetched<image::Image> result;  // decoded in the task, within `kept_size(use)`
    app::ImageUse use = app::ImageUse::Inline;
  };
  struct Voice { voice::VoiceEvent event; };
  struct CallRung {
    Outcome result;
    std::string channel_id;
  };
  // The account's requests wait out a rate limit for this long (longer than rest::long_wait);
  // none once the last such wait has ended.
  struct RateLimited { std::optional<std::chrono::steady_clock::duration> wait; };

  using Kind = std::variant<Gateway, GuildsLoaded, DmsLoaded, GuildChannels, Messages, MessageSent, SendUnconfirmed,
                            GuildInfoLoaded, ProfileLoaded, DmOpened, NoteLoaded, NoteSaved,
                            UserBlocked, MessageEdited, MessageDeleted, AutoDeleted, InviteJoined, GroupCreated,
                            RecipientsAdded, OlderMessages, GuildLeft, ChannelClosed, Unfriended,
                            JobTotal, JobProgress, JobIndexWait, JobDone, ForumThreads, ChannelCreated,
                            ImageDecoded, Voice, CallRung, RateLimited>;

  template <app::alternative_of<Kind> Payload>
  AppEvent(Payload&& payload) : kind(std::forward<Payload>(payload)) {}

  Kind kind;
};

// Whether applying `event` frees a large reply (the sign-in's, a page of messages, a list of
// servers or channels, a picture's download), after which the freed pages are worth giving back.
bool frees_a_large_reply(const AppEvent& event);

}  // namespace kestrel::main
