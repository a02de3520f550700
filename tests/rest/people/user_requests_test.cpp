/*
 * Exercises the user calls get_note, set_note, user_profile, create_dm, block_user and unfriend
 * against a fake service, checking both what each returns and the exact requests it sends. The
 * FakeRest fixture supplies the fake service, an io loop, a Rest and seen(), the log of sent
 * requests. A case points a method and path at a canned Reply or installs PeopleRoutes, then runs
 * one call to completion with run_until_done. Failures are compared by their outermost error
 * message.
 */
#include <gtest/gtest.h>

#include "async/run_until_done.hpp"
#include "fake_service/people_routes.hpp"
#include "rest/people/fake_rest.hpp"
#include "rest/users.hpp"

namespace kestrel::rest {
namespace {

using fake::Reply;
using kestrel::testing::run_until_done;
using testing::FakeRest;

using UserRequests = FakeRest;

// A 404 and any 200 body whose "note" is not a string all read as an empty note rather than an
// error, so callers never see a failure for a missing or malformed note.
TEST_F(UserRequests, ANoteIsTheStringUnderNoteAndAnythingElseIsNoNote) {
  struct Case {
    const char* name;
    Reply reply;
    std::string note;
  } cases[] = {
      {"no note yet", Reply::json(404, R"({"message": "Unknown User", "code": 10013})"), ""},
      {"a note", Reply::json(200, R"({"note": "met at \"the\" meetup", "user_id": "42"})"), "met at \"the\" meetup"},
      {"an empty note", Reply::json(200, R"({"note": ""})"), ""},
      {"no key", Reply::json(200, "{}"), ""},
      {"null", Reply::json(200, R"({"note": null})"), ""},
      {"a number", Reply::json(200, R"({"note": 5})"), ""},
      {"not an object", Reply::json(200, R"(["note"])"), ""},
      {"not JSON", Reply::json(200, "<html>"), ""},
      {"empty body", Reply::json(200, ""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case points the same path at its own reply before calling, so every case sees only its
    // own body.
    service.route("GET", "/api/v10/users/@me/notes/7", c.reply);
    auto note = run_until_done(io, get_note(*rest, "7"));
    ASSERT_TRUE(note) << note.error().chain();
    EXPECT_EQ(*note, c.note);
  }
  // Nine cases and nine requests: a note is never cached or retried.
  EXPECT_EQ(service.requests().size(), std::size(cases)) << "one request each";

  // Unlike the 404, a 403 is a failure even though its body carries a string note.
  service.route("GET", "/api/v10/users/@me/notes/7", Reply::json(403, R"({"note": "hidden"})"));
  auto refused = run_until_done(io, get_note(*rest, "7"));
  ASSERT_FALSE(refused);
  // The status error names the path after the /api/v10 prefix.
  EXPECT_EQ(refused.error().outer(), status_error("client error (403 Forbidden)", "/users/@me/notes/7"));
}

// PeopleRoutes stores what set_note sends, so the same note must come back from both get_note and
// the fake's own record, escapes and the empty string included.
TEST_F(UserRequests, SavedNotesAreSentExactlyAndReadBack) {
  const fake::PeopleRoutes people(service, R"({"people": {"7": {"username": "ann"}}})");
  for (const std::string note : {"likes \"tea\"\n", ""}) {
    SCOPED_TRACE(note);
    ASSERT_TRUE(run_until_done(io, set_note(*rest, "7", note)));
    auto back = run_until_done(io, get_note(*rest, "7"));
    ASSERT_TRUE(back) << back.error().chain();
    EXPECT_EQ(*back, note);
    EXPECT_EQ(people.note("7"), note);
  }
  // The body is compact JSON with the quote and newline escaped, and an empty note is still sent
  // as a "note" key.
  EXPECT_EQ(seen(), (std::vector<std::string>{R"(PUT /api/v10/users/@me/notes/7 {"note":"likes \"tea\"\n"})",
                                              "GET /api/v10/users/@me/notes/7",
                                              R"(PUT /api/v10/users/@me/notes/7 {"note":""})",
                                              "GET /api/v10/users/@me/notes/7"}));
}

// A profile is read from an object with a "user" or from a two-element array taken by position. A
// missing user, a null profile body or null mutual servers, a repeated key, trailing text and
// non-JSON all fail as "parse profile", while a 403 keeps its status error.
TEST_F(UserRequests, ProfilesThatCannotBeReadAreParseProfile) {
  struct Case {
    const char* name;
    Reply reply;
    std::string error;  // empty: read
  } cases[] = {
      {"whole", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}, "mutual_guilds": [{"id": "2", "nick": "a"}],
                                     "user_profile": {"bio": "hi"}, "premium_since": null, "badges": []})"), ""},
      {"only the user", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}})"), ""},
      {"by position", Reply::json(200, R"([{"id": "7", "username": "ann"}, {"bio": "hi"}])"), ""},
      {"no user", Reply::json(200, R"({"mutual_guilds": []})"), "parse profile"},
      {"null profile body", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}, "user_profile": null})"),
       "parse profile"},
      {"null mutual servers", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}, "mutual_guilds": null})"),
       "parse profile"},
      {"a key twice", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}, "user": {"id": "8", "username": "b"}})"),
       "parse profile"},
      {"text after", Reply::json(200, R"({"user": {"id": "7", "username": "ann"}} x)"), "parse profile"},
      {"not JSON", Reply::json(200, "<html>"), "parse profile"},
      {"refused", Reply::json(403, "{}"),
       status_error("client error (403 Forbidden)", "/users/7/profile?with_mutual_guilds=true")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.route("GET", "/api/v10/users/7/profile?with_mutual_guilds=true", c.reply);
    auto profile = run_until_done(io, user_profile(*rest, "7"));
    if (c.error.empty()) {
      ASSERT_TRUE(profile) << profile.error().chain();
      EXPECT_EQ(profile->user.id, "7");
    } else {
      ASSERT_FALSE(profile);
      EXPECT_EQ(profile.error().outer(), c.error);
    }
  }
}

// One person configured in PeopleRoutes answers every user call, and each call sends exactly one
// request.
TEST_F(UserRequests, TheFakesPeopleAnswerEveryUserRequestOnce) {
  const fake::PeopleRoutes people(service, R"({"people": {"7": {"username": "ann", "bio": "hi", "mutual_guilds": ["2", "3"],
                                                                "note": "old", "dm_id": "70"}}})");
  auto profile = run_until_done(io, user_profile(*rest, "7"));
  ASSERT_TRUE(profile) << profile.error().chain();
  EXPECT_EQ(profile->user.username, "ann");
  EXPECT_EQ(profile->user_profile.bio, std::optional<std::string>("hi"));
  ASSERT_EQ(profile->mutual_guilds.size(), 2u);
  EXPECT_EQ(profile->mutual_guilds[1].id, "3");
  auto note = run_until_done(io, get_note(*rest, "7"));
  ASSERT_TRUE(note) << note.error().chain();
  EXPECT_EQ(*note, "old");
  auto dm = run_until_done(io, create_dm(*rest, "7"));
  ASSERT_TRUE(dm) << dm.error().chain();
  EXPECT_EQ(dm->id, "70");
  EXPECT_TRUE(run_until_done(io, block_user(*rest, "7")));
  EXPECT_TRUE(run_until_done(io, unfriend(*rest, "7")));
  // Blocking is a PUT of relationship type 2 and unfriending is a DELETE of the same path.
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /api/v10/users/7/profile?with_mutual_guilds=true",
                                              "GET /api/v10/users/@me/notes/7",
                                              R"(POST /api/v10/users/@me/channels {"recipients":["7"]})",
                                              R"(PUT /api/v10/users/@me/relationships/7 {"type":2})",
                                              "DELETE /api/v10/users/@me/relationships/7"}));
  // The fake records the DM channel that create_dm opened, here the configured dm_id.
  EXPECT_EQ(people.message_channels(), std::vector<std::string>{"70"});
}

// create_dm fails as "create dm" when a 200 body is not a channel, for example one with an id but
// no type. A 400 keeps its status error even though its body is a valid channel.
TEST_F(UserRequests, ADirectMessageThatIsNotAChannelIsCreateDm) {
  struct Case {
    const char* name;
    Reply reply;
    std::string error;
  } cases[] = {
      {"not a channel", Reply::json(200, R"({"id": "70"})"), "create dm"},
      {"not JSON", Reply::json(200, "<html>"), "create dm"},
      {"refused", Reply::json(400, R"({"id": "70", "type": 1})"),
       status_error("client error (400 Bad Request)", "/users/@me/channels")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.route("POST", "/api/v10/users/@me/channels", c.reply);
    auto dm = run_until_done(io, create_dm(*rest, "7"));
    ASSERT_FALSE(dm);
    EXPECT_EQ(dm.error().outer(), c.error);
  }
}

}  // namespace
}  // namespace kestrel::rest
