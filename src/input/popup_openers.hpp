#pragma once

#include <optional>
#include <string>

#include "app/action.hpp"
#include "app/app.hpp"
#include "types/channel.hpp"
#include "types/message.hpp"

namespace kestrel::input {

// Popups that several keys and commands open, each replacing any earlier one.

// The help overlay.
void open_help(app::App& app);

// The join popup, empty.
void open_join_modal(app::App& app);

// The user picker: a new group without a target, else adding to that group.
void open_user_picker(app::App& app, std::optional<std::string> target_group);

// The call popup for `channel`, connecting. A call in a direct message has no server.
void open_call_popup(app::App& app, const types::Channel& channel, bool dm_call);

// The forum popup for `channel`, its threads loading, and the request for them.
app::Action open_forum_popup(app::App& app, const types::Channel& channel);

// What a reply or a delete question keeps of a message.
app::ReplyTo reply_to_of(const types::Message& message);

}  // namespace kestrel::input
