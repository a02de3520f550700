#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

// The status notice: what a failure says in it, and how long a failure holds it.
namespace kestrel::app {

struct App;

using NoticeClock = std::chrono::steady_clock;

// How long a failure's notice holds against the notices of background work that went well.
inline constexpr std::chrono::seconds failure_hold{5};

// "{what}: {innermost cause}", the notice of a failed operation: the service's reason
// ("send: Missing Permissions (50013)"), else the system's or TLS's ("gateway: connection
// refused"), else the status line ("messages: 500 Internal Server Error"). The chain's outer
// messages only say where it struck; the popups that show a failure wrap the whole chain.
std::string failure_notice(std::string_view what, const Error& error);

// failure_notice of an operation on a message, then the channel it struck in when the account
// lists it ("delete: Missing Permissions (50013) · #general"): a notice may be read after the
// person has moved elsewhere. The reason comes first, so a cut status row keeps it.
std::string failure_notice_in(const App& app, std::string_view what, std::string_view channel_id, const Error& error);

// What a failed call says: its innermost cause, and where it struck when the chain says more
// ("connection refused (voice ws connect wss://…)").
std::string call_failure(const Error& error);

// What the account picker and the session switcher say when an account added there is one they
// list already, which they drop: "already added: @{username}".
std::string already_added_notice(std::string_view username);

// What a failed save of the account list says, before its cause.
inline constexpr std::string_view save_failed = "save failed";

// Whether `status` is a notice of `what`, as `failure_notice` makes it.
bool is_notice_of(std::string_view status, std::string_view what);

// What the session switcher says when an add saved the accounts after an earlier save had
// failed: "saved: @{username}".
std::string saved_notice(std::string_view username);

// Shows the failure notice of background work: it holds the status row against the notices of
// background work until `failure_hold` after `now`, or until the person's next key.
void show_failure(App& app, std::string notice, NoticeClock::time_point now);

// Whether a notice of background work that went well may take the status row at `now`.
bool notice_open(const App& app, NoticeClock::time_point now);

// The person acted: what they or the outcome of their act say next takes the row.
void release_notice(App& app);

// What a purge says of the messages it found already deleted (a delete answered 404), blank
// before it: empty when there were none.
std::string already_gone_note(std::size_t count);

}  // namespace kestrel::app
