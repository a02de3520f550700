#pragma once

// The effects on the account's App of each kind of event that needs nothing else, by role;
// apply_event_inner picks among them (the live connections' are in apply_live.hpp).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/action.hpp"
#include "app/app.hpp"
#include "app/notice.hpp"
#include "app/stored_messages.hpp"
#include "main/shared/app_event.hpp"
#include "platform/error/error.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"

namespace kestrel::main {

using FollowUp = std::optional<app::Action>;

// Lists: apply_lists.cpp.
FollowUp apply(app::App& app, AppEvent::GuildsLoaded event);
FollowUp apply(app::App& app, AppEvent::DmsLoaded event);
FollowUp apply(app::App& app, AppEvent::GuildChannels event);
FollowUp apply(app::App& app, AppEvent::Messages event);
FollowUp apply(app::App& app, AppEvent::OlderMessages event);
FollowUp apply(app::App& app, AppEvent::ForumThreads event);

// Own messages: apply_sends.cpp.
FollowUp apply(app::App& app, AppEvent::MessageSent event);
FollowUp apply(app::App& app, AppEvent::SendUnconfirmed event);
FollowUp apply(app::App& app, AppEvent::MessageEdited event);
FollowUp apply(app::App& app, AppEvent::MessageDeleted event);
FollowUp apply(app::App& app, AppEvent::AutoDeleted event);

// Servers: apply_servers.cpp.
FollowUp apply(app::App& app, AppEvent::GuildInfoLoaded event);
FollowUp apply(app::App& app, AppEvent::InviteJoined event);
// Lists a server joined a while ago now that its name has come, keeping the shown selection;
// a server listed already stays as it is. It is no longer awaited in `joining_guilds`.
void list_joined_late(app::App& app, types::Guild guild);
FollowUp apply(app::App& app, AppEvent::GuildLeft event);
FollowUp apply(app::App& app, AppEvent::ChannelCreated event);

// Direct messages, groups and friends: apply_direct.cpp.
FollowUp apply(app::App& app, AppEvent::DmOpened event);
FollowUp apply(app::App& app, AppEvent::GroupCreated event);
FollowUp apply(app::App& app, AppEvent::RecipientsAdded event);
FollowUp apply(app::App& app, AppEvent::ChannelClosed event);
FollowUp apply(app::App& app, AppEvent::Unfriended event);

// The profile popup: apply_profile.cpp.
FollowUp apply(app::App& app, AppEvent::ProfileLoaded event);
FollowUp apply(app::App& app, AppEvent::NoteLoaded event);
FollowUp apply(app::App& app, AppEvent::NoteSaved event);
FollowUp apply(app::App& app, AppEvent::UserBlocked event);

// Jobs and images: apply_jobs.cpp.
FollowUp apply(app::App& app, AppEvent::JobTotal event);
FollowUp apply(app::App& app, AppEvent::JobProgress event);
FollowUp apply(app::App& app, AppEvent::JobIndexWait event);
FollowUp apply(app::App& app, AppEvent::JobDone event);
FollowUp apply(app::App& app, AppEvent::ImageDecoded event);

// The request layer's rate-limit waits: apply_rate_limit.cpp.
FollowUp apply(app::App& app, AppEvent::RateLimited event);

// Calls: apply_voice.cpp.
FollowUp apply(app::App& app, AppEvent::CallRung event);

// Shared by several of the above.

// Stable sort by full-Unicode lower-cased name, compared byte by byte: apply_servers.cpp.
void sort_guilds(std::vector<types::Guild>& guilds);

}  // namespace kestrel::main
