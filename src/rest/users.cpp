/*
 * Wraps the account's user endpoints: its own user, its direct-message channels, profiles, notes,
 * new direct messages and relationship changes. Most calls pass a request and a reader to `fetch`
 * or `fetch_status`. `get_note` sends directly so that a 404 can become an empty note, and
 * `note_in` pulls the note out of the body.
 */
#include "rest/users.hpp"

#include <utility>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "rest/fetch.hpp"
#include "types/record_readers.hpp"

namespace kestrel::rest {
namespace {

// The note of a reply body; anything but an object with a string `note` is no note.
std::string note_in(const Result<std::string>& body) {
  // A failed body read also gives the empty note, so once the status passes, `get_note` cannot
  // fail.
  if (!body) return {};
  const auto value = json::parse(*body);
  if (!value || !value->is_object()) return {};
  const auto* note = value->as_object().if_contains("note");
  // A note that is null, a number or missing reads the same as an empty one.
  return note && note->is_string() ? std::string(note->get_string()) : std::string();
}

}  // namespace

awaitable<Result<types::User>> me(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me"));
  co_return co_await fetch(rest, std::move(build), &types::read_user, "parse me");
}

awaitable<Result<std::vector<types::Channel>>> dms(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me/channels"));
  co_return co_await fetch(rest, std::move(build), &types::read_channels, "parse dms");
}

awaitable<Result<types::UserProfile>> user_profile(Rest rest, std::string user_id) {
  RequestBuilder build = get_of(rest.url("/users/{}/profile?with_mutual_guilds=true", {user_id}));
  co_return co_await fetch(rest, std::move(build), &types::read_user_profile, "parse profile");
}

awaitable<Result<std::string>> get_note(Rest rest, std::string user_id) {
  RequestBuilder build = get_of(rest.url("/users/@me/notes/{}", {user_id}));
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  // The service answers 404 for a user the account has never written a note on.
  if (reply->status() == 404) co_return std::string();
  if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
  co_return note_in(co_await reply->text());
}

awaitable<Status> set_note(Rest rest, std::string user_id, std::string note) {
  RequestBuilder build = request_of("PUT", rest.url("/users/@me/notes/{}", {user_id}),
                                    json::write_sorted(boost::json::object{{"note", note}}));
  co_return co_await fetch_status(rest, std::move(build));
}

awaitable<Result<types::Channel>> create_dm(Rest rest, std::string user_id) {
  RequestBuilder build = request_of("POST", rest.url("/users/@me/channels"),
                                    json::write_sorted(boost::json::object{{"recipients", boost::json::array{user_id}}}));
  co_return co_await fetch(rest, std::move(build), &types::read_channel, "create dm");
}

awaitable<Status> block_user(Rest rest, std::string user_id) {
  // Relationship type 2 is a block.
  RequestBuilder build = request_of("PUT", rest.url("/users/@me/relationships/{}", {user_id}),
                                    json::write_sorted(boost::json::object{{"type", 2}}));
  co_return co_await fetch_status(rest, std::move(build));
}

awaitable<Status> unfriend(Rest rest, std::string user_id) {
  RequestBuilder build = request_of("DELETE", rest.url("/users/@me/relationships/{}", {user_id}));
  co_return co_await fetch_status(rest, std::move(build));
}

}  // namespace kestrel::rest
