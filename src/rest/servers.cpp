/*
 * Wraps the service's server, channel, invite and forum-thread endpoints as coroutines over
 * `Rest`. Most calls build a request and hand it, with a reader, to `fetch` or `fetch_status`.
 * `join_invite` and `list_forum_threads` send directly because their replies need their own
 * handling, and the two local helpers parse those bodies.
 */
#include "rest/servers.hpp"

#include <optional>
#include <utility>

#include <boost/json/object.hpp>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "rest/fetch.hpp"
#include "types/record_readers.hpp"

namespace kestrel::rest {
namespace {

// The entries of a body's `threads` array that read as channels, in order; none when the body
// is not JSON or holds no such array.
std::optional<std::vector<types::Channel>> threads_in(const Result<std::string>& body) {
  // A failed body read gives none, like unusable JSON, so the thread search falls back rather than
  // failing.
  if (!body) return std::nullopt;
  const auto value = json::parse(*body);
  if (!value || !value->is_object()) return std::nullopt;
  const auto* threads = value->as_object().if_contains("threads");
  if (!threads || !threads->is_array()) return std::nullopt;
  std::vector<types::Channel> out;
  for (const auto& entry : threads->get_array()) {
    // Entries `channel_from` rejects are dropped silently. An array holding only non-channels
    // gives an empty vector, which still counts as a usable answer and stops the fallback.
    if (auto thread = types::channel_from(entry)) out.push_back(std::move(*thread));
  }
  return out;
}

Result<JoinedGuild> guild_of_invite(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return std::move(value).error().context("parse invite response");
  const auto* object = value->if_object();
  // A present `guild` field takes precedence: if it fails to read as a server, the call errors
  // even when `guild_id` is also present.
  if (const auto* guild = object ? object->if_contains("guild") : nullptr) {
    auto read = types::guild_from(*guild).context("parse guild from invite");
    if (!read) return std::move(read).error();
    std::string id = read->id;
    return JoinedGuild{std::move(id), std::move(*read)};
  }
  const auto* guild_id = object ? object->if_contains("guild_id") : nullptr;
  // An empty `guild_id` string counts as missing, as does a numeric one.
  if (!guild_id || !guild_id->is_string() || guild_id->get_string().empty()) return Error("invite response missing guild");
  // Only the id is known on this path, so the guild part is left empty.
  return JoinedGuild{std::string(guild_id->get_string()), std::nullopt};
}

}  // namespace

awaitable<Result<std::vector<types::Guild>>> guilds(Rest rest) {
  RequestBuilder build = get_of(rest.url("/users/@me/guilds"));
  co_return co_await fetch(rest, std::move(build), &types::read_guilds, "parse guilds");
}

awaitable<Result<std::vector<types::Channel>>> guild_channels(Rest rest, std::string guild_id) {
  RequestBuilder build = get_of(rest.url("/guilds/{}/channels", {guild_id}));
  co_return co_await fetch(rest, std::move(build), &types::read_channels, "parse channels");
}

awaitable<Result<types::GuildInfo>> guild_info(Rest rest, std::string guild_id) {
  RequestBuilder build = get_of(rest.url("/guilds/{}?with_counts=true", {guild_id}));
  co_return co_await fetch(rest, std::move(build), &types::read_guild_info, "guild info");
}

awaitable<Result<JoinedGuild>> join_invite(Rest rest, std::string code) {
  // The body is the literal empty JSON object.
  RequestBuilder build = request_of("POST", rest.url("/invites/{}", {code}), "{}");
  auto reply = co_await rest.send(std::move(build));
  if (!reply) co_return std::move(reply).error();
  // The status is checked before the body is read, because on 400 to 599 `error_for_status` reads
  // the body itself for the service's reason.
  if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
  auto body = co_await reply->text();
  // A failed read carries the same context as unparsable JSON, so the two look alike to the
  // caller.
  if (!body) co_return std::move(body).error().context("parse invite response");
  co_return guild_of_invite(*body);
}

awaitable<Status> leave_guild(Rest rest, std::string guild_id) {
  RequestBuilder build = request_of("DELETE", rest.url("/users/@me/guilds/{}", {guild_id}));
  co_return co_await fetch_status(rest, std::move(build));
}

std::string create_channel_body(const std::string& name, std::uint8_t kind) {
  // Sorted keys happen to be the order asked for: "name" before "type".
  return json::write_sorted(boost::json::object{{"name", name}, {"type", kind}});
}

awaitable<Result<types::Channel>> create_channel(Rest rest, std::string guild_id, std::string name,
                                                 std::uint8_t kind) {
  RequestBuilder build =
      request_of("POST", rest.url("/guilds/{}/channels", {guild_id}), create_channel_body(name, kind));
  co_return co_await fetch(rest, std::move(build), &types::read_channel, "create channel");
}

awaitable<Result<std::vector<types::Channel>>> list_forum_threads(Rest rest, std::string channel_id) {
  RequestBuilder search = get_of(rest.url(
      "/channels/{}/threads/search?archived=false&sort_by=last_message_time&sort_order=desc&limit=25", {channel_id}));
  {
    // Scoped so the first reply, read or not, is gone before the second request goes out.
    auto found = co_await rest.send(std::move(search));
    if (!found) co_return std::move(found).error();
    // Only a 2xx search reply is read; any other status falls through to the archived listing
    // without being reported.
    if (found->status() >= 200 && found->status() <= 299) {
      // A readable body without a `threads` array also falls through, while an empty `threads`
      // array is returned as is.
      if (auto threads = threads_in(co_await found->text())) co_return std::move(*threads);
    }
  }
  // Also reached when the search body could not be read.
  RequestBuilder archived = get_of(rest.url("/channels/{}/threads/archived/public?limit=25", {channel_id}));
  auto reply = co_await rest.send(std::move(archived));
  if (!reply) co_return std::move(reply).error();
  // Unlike the search, an error status here is returned to the caller.
  if (auto status = co_await error_for_status(*reply); !status) co_return std::move(status).error();
  // A 2xx archived reply without a `threads` array gives an empty list rather than an error.
  co_return threads_in(co_await reply->text()).value_or(std::vector<types::Channel>{});
}

}  // namespace kestrel::rest
