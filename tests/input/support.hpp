#pragma once

#include <string>

#include "app/action.hpp"
#include "app/app.hpp"
#include "app/fixtures.hpp"
#include "platform/text/utf8.hpp"
#include "platform/term/events.hpp"

namespace kestrel::input::testing {

using namespace app::testing;

using term::alt;
using term::char_key;
using term::ctrl;
using term::named_key;

// An action as short text ("JoinInvite(ABC)"), so tables can state the expected one.
std::string describe(const app::Action& action);

// The own user "me", servers g1 "Alpha" (text t1 and t2, voice v1, forum f1), g2 "Beta" and
// g3 "Gamma", the direct messages d1 (with u2) and the group grp, and in t1 three messages:
// m1 by u2 with an image, then m2 and a pending m3 by the own user.
app::App sample_app();

// Selects server g1 and its channel `channel_id`, focus on the messages pane.
void show_channel(app::App& app, const std::string& channel_id);

// Selects the direct-message list and its channel `channel_id`.
void show_dm(app::App& app, const std::string& channel_id);

// The sample app writing in t1: insert mode, the composer holding `composer`.
app::App writing(std::string composer);

}  // namespace kestrel::input::testing
