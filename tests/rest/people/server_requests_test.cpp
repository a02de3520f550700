/*
 * Exercises the server-level requests (join_invite, list_forum_threads, guild_info, create_channel
 * and leave_guild) through the FakeRest fixture, whose single client talks to the fake over TLS.
 * Most tests route one reply per case, then check either the parsed result or the exact outer
 * error, which names either a parsing step or the HTTP status with its URL. The forum-thread test
 * builds a fresh fake and client for each case so its request counts start from zero. The last
 * group drives PeopleRoutes, configured with servers, invites and new channel ids, through a whole
 * sequence of counts, join, create and leave.
 */
#include <gtest/gtest.h>

#include "async/run_until_done.hpp"
#include "fake_service/people_routes.hpp"
#include "rest/people/fake_rest.hpp"
#include "rest/servers.hpp"

namespace kestrel::rest {
namespace {

using fake::Reply;
using kestrel::testing::run_until_done;
using testing::FakeRest;

using ServerRequests = FakeRest;

// Channel ids in order, so the listed threads can be compared by id alone.
std::vector<std::string> ids_of(const std::vector<types::Channel>& channels) {
  std::vector<std::string> out;
  for (const auto& channel : channels) out.push_back(channel.id);
  return out;
}

TEST_F(ServerRequests, EveryJoinFailureHasItsOwnText) {
  struct Case {
    const char* name;
    Reply reply;
    std::string error;  // empty: joined server "3"
    const char* guild_name = "three";  // none: the reply named the server by its id alone
  } cases[] = {
      {"a server with more keys", Reply::json(200, R"({"code": "abc", "guild": {"id": "3", "name": "three", "icon": null,
                                                       "features": []}, "channel": {"id": "30"}})"), ""},
      {"the server's id alone", Reply::json(200, R"({"code": "abc", "guild_id": "3", "channel_id": "30"})"), "", nullptr},
      {"the server wins over its id", Reply::json(200, R"({"guild_id": "3", "guild": {"id": "3", "name": "three"}})"), ""},
      {"no guild", Reply::json(200, R"({"code": "abc"})"), "invite response missing guild"},
      {"an id that is no text", Reply::json(200, R"({"guild_id": 3})"), "invite response missing guild"},
      {"an empty id", Reply::json(200, R"({"guild_id": ""})"), "invite response missing guild"},
      {"not an object", Reply::json(200, R"([{"id": "3", "name": "three"}])"), "invite response missing guild"},
      {"null guild", Reply::json(200, R"({"guild": null, "guild_id": "3"})"), "parse guild from invite"},
      {"guild without name", Reply::json(200, R"({"guild": {"id": "3"}})"), "parse guild from invite"},
      {"not JSON", Reply::json(200, "<html>"), "parse invite response"},
      {"empty body", Reply::json(200, ""), "parse invite response"},
      {"unknown", Reply::json(404, R"({"message": "Unknown Invite", "code": 10006})"),
       status_error("client error (404 Not Found)", "/invites/abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.route("POST", "/api/v10/invites/abc", c.reply);
    auto joined = run_until_done(io, join_invite(*rest, "abc"));
    // A success must always yield guild_id "3". A full guild object also fills guild, and the
    // winner case shows it is used even when guild_id is present too.
    if (c.error.empty()) {
      ASSERT_TRUE(joined) << joined.error().chain();
      EXPECT_EQ(joined->guild_id, "3");
      if (c.guild_name) {
        EXPECT_EQ(joined->guild, (types::Guild{"3", c.guild_name}));
      } else {
        EXPECT_FALSE(joined->guild);
      }
    } else {
      // A missing, non-text or empty id and a non-object body all give "invite response missing
      // guild"; a guild object that can't be read gives "parse guild from invite".
      ASSERT_FALSE(joined);
      EXPECT_EQ(joined.error().outer(), c.error);
    }
  }
  // Every case sent the same request: a POST whose body is an empty JSON object with a JSON
  // content type.
  for (const auto& request : service.requests()) {
    EXPECT_EQ(request.method + " " + request.target, "POST /api/v10/invites/abc");
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("content-type"), "application/json");
  }
  // Exactly one request per case, so no failure here, the 404 included, is retried.
  EXPECT_EQ(service.requests().size(), std::size(cases));
}

// Empty, dot and dot-dot codes would not stay a single path segment, so they are refused before
// anything is sent. Other codes are percent-encoded: "a b%c" becomes a%20b%25c.
TEST_F(ServerRequests, InviteCodesAreOnePathSegment) {
  for (const std::string code : {"", ".", ".."}) {
    SCOPED_TRACE(code);
    auto joined = run_until_done(io, join_invite(*rest, code));
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().outer(), "builder error");
  }
  EXPECT_TRUE(service.requests().empty()) << "refused before any request";
  (void)run_until_done(io, join_invite(*rest, "a b%c"));
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].target, "/api/v10/invites/a%20b%25c");
}

TEST_F(ServerRequests, ForumThreadsFallBackToTheArchivedOnesOnlyWithoutAUsableSearch) {
  // The "%" in this template is replaced by each thread's id.
  const std::string thread = R"({"id": "%", "type": 11, "name": "t", "parent_id": "25"})";
  auto threads = [&](std::vector<std::string> ids, bool bad_second = false) {
    std::string out = R"({"threads": [)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto entry = thread;
      entry.replace(entry.find('%'), 1, ids[i]);
      if (i) out += ",";
      // With bad_second, the second entry lacks a type, so it can't be read as a thread channel.
      out += (bad_second && i == 1) ? R"({"id": "x", "name": "no type"})" : entry;
    }
    return out + "]}";
  };
  const std::string search = "/channels/25/threads/search?archived=false&sort_by=last_message_time&sort_order=desc&limit=25";
  const std::string archived = "/channels/25/threads/archived/public?limit=25";
  struct Case {
    const char* name;
    Reply search;
    Reply archived;
    std::vector<std::string> ids;
    // How many requests reached the fake: 1 means the search answered and the archived list was
    // never asked for.
    std::size_t requests;
    std::string error;
  } cases[] = {
      {"active threads, one unreadable", Reply::json(200, threads({"1", "x", "3"}, true)), Reply::json(200, threads({"9"})),
       {"1", "3"}, 1, ""},
      {"no active threads", Reply::json(200, threads({})), Reply::json(200, threads({"9"})), {}, 1, ""},
      {"search not found", Reply::json(404, threads({"1"})), Reply::json(200, threads({"8", "9"})), {"8", "9"}, 2, ""},
      {"search forbidden", Reply::json(403, "{}"), Reply::json(200, threads({"9"})), {"9"}, 2, ""},
      {"search not JSON", Reply::json(200, "<html>"), Reply::json(200, threads({"9"})), {"9"}, 2, ""},
      {"threads not a list", Reply::json(200, R"({"threads": {}})"), Reply::json(200, threads({"9"})), {"9"}, 2, ""},
      {"search throttled to the end", Reply::json(429, "{}").header("retry-after", "0"), Reply::json(200, threads({"9"})),
       {"9"}, 7, ""},
      {"archived not JSON", Reply::json(404, "{}"), Reply::json(200, "<html>"), {}, 2, ""},
      {"archived without threads", Reply::json(404, "{}"), Reply::json(200, R"({"has_more": false})"), {}, 2, ""},
      {"archived forbidden", Reply::json(404, "{}"), Reply::json(403, threads({"9"})), {}, 2,
       status_error("client error (403 Forbidden)", archived)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeService fresh;  // a clean record of requests per case
    auto tls = net::TlsContext::with_roots(fresh.ca_pem());
    ASSERT_TRUE(tls);
    auto client = Rest::create("tok", {fresh.origin() + api, *tls, {}, {}, {}});
    ASSERT_TRUE(client);
    fresh.route("GET", api + search, c.search);
    fresh.route("GET", api + archived, c.archived);
    auto listed = run_until_done(io, list_forum_threads(*client, "25"));
    if (c.error.empty()) {
      ASSERT_TRUE(listed) << listed.error().chain();
      EXPECT_EQ(ids_of(*listed), c.ids);
    } else {
      ASSERT_FALSE(listed);
      EXPECT_EQ(listed.error().outer(), "HTTP status client error (403 Forbidden) for url (" + fresh.origin() + api + archived + ")");
    }
    const auto requests = fresh.requests();
    ASSERT_EQ(requests.size(), c.requests);
    // The last request is the search only when the archived list was not needed.
    EXPECT_EQ(requests.back().target, api + (c.requests == 1 ? search : archived));
  }
}

TEST_F(ServerRequests, AThreadSearchWithoutAReplyAsksNothingMore) {
  Reply hang_up;
  hang_up.hang_up = true;
  // The search connection closes without any reply.
  service.route("GET", "/api/v10/channels/25/threads/search", hang_up);
  service.route("GET", "/api/v10/channels/25/threads/archived/public", Reply::json(200, R"({"threads": []})"));
  auto listed = run_until_done(io, list_forum_threads(*rest, "25"));
  ASSERT_FALSE(listed);
  // A search that got no reply is returned as a failure without falling back to the archived list.
  EXPECT_EQ(service.requests().size(), 1u);
  // That failure is not reported as a status error.
  EXPECT_EQ(listed.error().outer().find("HTTP status"), std::string::npos) << listed.error().outer();
}

// Counts are optional 32-bit unsigned values. A missing or null count stays empty, while a
// negative value, text, or 4294967296 (one past the largest uint32) fails the whole read as "guild
// info".
TEST_F(ServerRequests, MemberCountsAreOptionalUnsignedNumbers) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::uint32_t> members, online;
    bool read;
  } cases[] = {
      {"a whole server", R"({"id": "2", "name": "two", "roles": [], "approximate_member_count": 1500})", 1500, std::nullopt, true},
      {"both", R"({"approximate_member_count": 12, "approximate_presence_count": null})", 12, std::nullopt, true},
      {"none", "{}", std::nullopt, std::nullopt, true},
      {"negative", R"({"approximate_member_count": -1})", {}, {}, false},
      {"text", R"({"approximate_member_count": "12"})", {}, {}, false},
      {"too large", R"({"approximate_presence_count": 4294967296})", {}, {}, false},
      {"not JSON", "<html>", {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route includes the with_counts=true query, which guild_info must send.
    service.route("GET", "/api/v10/guilds/2?with_counts=true", Reply::json(200, c.body));
    auto info = run_until_done(io, guild_info(*rest, "2"));
    if (!c.read) {
      ASSERT_FALSE(info);
      EXPECT_EQ(info.error().outer(), "guild info");
      continue;
    }
    ASSERT_TRUE(info) << info.error().chain();
    EXPECT_EQ(info->approximate_member_count, c.members);
    EXPECT_EQ(info->approximate_presence_count, c.online);
  }
}

TEST_F(ServerRequests, TheFakesServersAnswerCountsLeavesAndNewChannels) {
  // The config defines server "2" with its counts, an invite "abc" to it and a single new channel
  // id.
  const fake::PeopleRoutes people(service, R"({"servers": {"2": {"name": "two", "members": 12, "online": 3}},
                                              "invites": {"abc": "2"}, "new_channel_ids": ["5000"]})");
  auto info = run_until_done(io, guild_info(*rest, "2"));
  ASSERT_TRUE(info) << info.error().chain();
  EXPECT_EQ(info->approximate_member_count, 12u);
  EXPECT_EQ(info->approximate_presence_count, 3u);
  auto joined = run_until_done(io, join_invite(*rest, "abc"));
  ASSERT_TRUE(joined) << joined.error().chain();
  ASSERT_TRUE(joined->guild);
  EXPECT_EQ(joined->guild->name, "two");
  // Type 2 is requested and comes back on the created channel with the configured id "5000".
  auto created = run_until_done(io, create_channel(*rest, "2", "lobby", 2));
  ASSERT_TRUE(created) << created.error().chain();
  EXPECT_EQ(created->id, "5000");
  EXPECT_EQ(created->type, 2);
  auto no_more = run_until_done(io, create_channel(*rest, "2", "more", 0));
  ASSERT_FALSE(no_more);
  // The config lists only one new channel id, and the second create is answered 400.
  EXPECT_EQ(no_more.error().outer(), status_error("client error (400 Bad Request)", "/guilds/2/channels"));
  EXPECT_TRUE(run_until_done(io, leave_guild(*rest, "2")));
  // Leaving succeeds once; leaving the same server again is answered 404.
  auto again = run_until_done(io, leave_guild(*rest, "2"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().outer(), status_error("client error (404 Not Found)", "/users/@me/guilds/2"));
  // The full log in order: the invite posts "{}", and create posts name before type.
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /api/v10/guilds/2?with_counts=true", "POST /api/v10/invites/abc {}",
                                              R"(POST /api/v10/guilds/2/channels {"name":"lobby","type":2})",
                                              R"(POST /api/v10/guilds/2/channels {"name":"more","type":0})",
                                              "DELETE /api/v10/users/@me/guilds/2", "DELETE /api/v10/users/@me/guilds/2"}));
  // The created channel also appears among the fake's message channels.
  EXPECT_EQ(people.message_channels(), std::vector<std::string>{"5000"});
}

TEST_F(ServerRequests, ANewChannelThatIsNotAChannelIsCreateChannel) {
  // A 201 whose body is not a channel, whether it lacks a type or is not JSON, must fail as
  // "create channel".
  for (const std::string body : {R"({"id": "5000", "name": "lobby"})", "<html>"}) {
    SCOPED_TRACE(body);
    service.route("POST", "/api/v10/guilds/2/channels", Reply::json(201, body));
    auto created = run_until_done(io, create_channel(*rest, "2", "lobby", 0));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().outer(), "create channel");
  }
  // A default Reply with only the status set: 204 with an empty body.
  Reply gone;
  gone.status = 204;
  service.route("DELETE", "/api/v10/users/@me/guilds/2", gone);
  EXPECT_TRUE(run_until_done(io, leave_guild(*rest, "2"))) << "204 with no body is success";
}

}  // namespace
}  // namespace kestrel::rest
