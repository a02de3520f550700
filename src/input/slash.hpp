#pragma once

#include <string>
#include <string_view>

#include "app/action.hpp"
#include "app/app.hpp"

namespace kestrel::input {

// Runs a slash command. Every run first empties the composer and closes the slash popup.
app::Action execute_slash(app::App& app, app::SlashId id);

// Runs the slash command `name` (without its "/"; names are case-sensitive); a name that is no
// command only empties the composer and closes the popup.
app::Action execute_slash(app::App& app, std::string_view name);

// Starts a ringing call in the current channel when it is a direct message or a group.
app::Action start_dm_call(app::App& app);

// The command a composer line names. `line` is trimmed and begins with "/": the leading slashes
// go, the name ends at the first white space, and only "pgp" reads its argument (init, start or
// nothing: "pgp-init"; stop, off: "pgp-stop"; share, key, pub: "pgp-share").
std::string slash_name_of_line(std::string_view line);

}  // namespace kestrel::input
