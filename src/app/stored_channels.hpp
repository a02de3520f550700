#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "types/channel.hpp"

// The lookups of an account's listed channels (the direct messages, each server's list) that
// keys, arms and events share.
namespace kestrel::app {

// The first channel of the list with this id; null when none has it.
types::Channel* find_channel(std::vector<types::Channel>& list, std::string_view id);
const types::Channel* find_channel(const std::vector<types::Channel>& list, std::string_view id);
// The channel with this id among the direct messages, else in a server's list; null when no
// list holds it.
const types::Channel* find_listed_channel(const App& app, std::string_view id);

// Why the shown server's channel list could not be loaded, while no list of it is held and it
// is not being asked for again: what its pane shows in the list's place, and what ":r" asks
// for again. Null otherwise.
const std::string* shown_channel_list_failure(const App& app);

}  // namespace kestrel::app
