/*
 * Tests the purge job, which deletes one user's own messages in a channel. purge_task searches the
 * channel page by page by offset, keeps the hits authored by the given user id once each, and then
 * deletes them one request at a time. It reports JobTotal, JobProgress and JobDone events, with
 * JobIndexWait before them while the service's search index is not ready. The Purge rig scripts
 * the fake service's search pages by offset and its deletion replies by id, runs the task to its
 * end and keeps its events; outcome_of folds those events into an Outcome while checking their
 * order. The last two tests go through the dispatcher, checking the job record that ClearMessages
 * creates and that two clears can run side by side.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "main/events/apply_steps.hpp"
#include "main/dispatch/purge_job.hpp"
#include "service_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::Action;

// One search hit: a message of `author` in channel "c".
boost::json::value hit(const std::string& id, const std::string& author) {
  // The fields a search hit carries; only the id and the author's id decide what the job does with
  // it.
  return boost::json::object{{"id", id},
                             {"channel_id", "c"},
                             {"author", boost::json::object{{"id", author}, {"username", "u" + author}}},
                             {"content", "text " + id},
                             {"timestamp", "2024-01-01T00:00:00+00:00"},
                             {"type", 0}};
}

// A search reply holding each hit in a group of its own, as the service groups them.
fake::Reply page(const std::vector<std::pair<std::string, std::string>>& hits) {
  // Each hit sits in its own inner array; total_results is simply the number of hits.
  boost::json::array groups;
  for (const auto& [id, author] : hits) groups.push_back(boost::json::array{hit(id, author)});
  return fake::Reply::json(200, boost::json::serialize(boost::json::object{{"messages", groups}, {"total_results", hits.size()}}));
}

// The end texts are compared after at_origin, so a failure text may hold the {origin} placeholder.
struct Outcome {
  std::optional<std::uint32_t> total;  // none when no JobTotal came
  std::vector<std::uint32_t> progress;
  std::string end;  // "done", or the failure's text
};

// The events of one job, checked to come in their order: the total, the progress, the end.
Outcome outcome_of(const std::vector<AppEvent>& events, const std::string& job_id) {
  Outcome out;
  for (const auto& event : events) {
    // Any event after JobDone fails the test, since the end must come last.
    EXPECT_TRUE(out.end.empty()) << "an event after the job's end";
    std::visit(app::Overloaded{
                   [&](const AppEvent::JobTotal& e) {
                     EXPECT_EQ(e.job_id, job_id);
                     EXPECT_FALSE(out.total) << "a second total";
                     out.total = e.count;
                   },
                   [&](const AppEvent::JobProgress& e) {
                     EXPECT_EQ(e.job_id, job_id);
                     EXPECT_TRUE(out.total) << "progress before the total";
                     out.progress.push_back(e.count);
                   },
                   [&](const AppEvent::JobIndexWait& e) {
                     EXPECT_EQ(e.job_id, job_id);
                     // Index waits belong to the search phase, so each must come before the total.
                     EXPECT_FALSE(out.total) << "a wait for the index after the search";
                   },
                   [&](const AppEvent::JobDone& e) {
                     EXPECT_EQ(e.job_id, job_id);
                     out.end = e.result ? "done" : e.result.error().outer();
                   },
                   [&](const auto&) { ADD_FAILURE() << "an event that is not the job's"; },
               },
               event.kind);
  }
  return out;
}

// Every reply passes through in_flight.counted, so in_flight.most records the largest number of
// requests the service handled at once.
struct Purge : ServiceRig {
  // Search pages by offset (a missing offset answers an empty page) and deletion replies by id
  // (each id's replies in turn, the last repeating).
  void script(std::map<std::uint32_t, fake::Reply> pages, std::map<std::string, std::vector<fake::Reply>> deletions) {
    service.handle("GET", fmt::format("{}/channels/c/messages/search", api),
                   [this, pages = std::move(pages)](const fake::RecordedRequest& r) {
                     // The offset is read from just after the last "offset=" in the target; 7 is
                     // that marker's length.
                     const auto at = r.target.rfind("offset=");
                     const auto offset = static_cast<std::uint32_t>(std::stoul(r.target.substr(at + 7)));
                     const auto found = pages.find(offset);
                     return in_flight.counted(found == pages.end() ? page({}) : found->second);
                   });
    for (auto& [id, replies] : deletions) {
      service.handle("DELETE", fmt::format("{}/channels/c/messages/{}", api, id),
                     [this, replies = std::move(replies), served = std::size_t{0}](const fake::RecordedRequest&) mutable {
                       // Each id's replies are served in turn, with the index capped at the last
                       // one. For example, {204, 404} answers the first DELETE with 204 and every
                       // later one with 404.
                       return in_flight.counted(replies[std::min(served++, replies.size() - 1)]);
                     });
    }
  }
  // The job's events after running it to its end.
  Outcome purge(const std::string& me) {
    // Channel "c" and job id "job1" are fixed, matching the rig's routes and outcome_of's checks.
    start(purge_task(frame(), "c", me, "job1"));
    events = run();
    return outcome_of(events, "job1");
  }
  // What the job told of its waits for the search index, in order: each wait's number "k of n",
  // "ready" once the page came.
  std::vector<std::string> index_waits() const {
    std::vector<std::string> out;
    for (const auto& event : events) {
      // A JobIndexWait with wait 0 means the page finally came, and is rendered as "ready".
      if (const auto* wait = std::get_if<AppEvent::JobIndexWait>(&event.kind))
        out.push_back(wait->wait == 0 ? "ready" : fmt::format("{} of {}", wait->wait, wait->of));
    }
    return out;
  }

  std::vector<AppEvent> events;
  InFlight in_flight;
};

// A reply of that status whose body is no JSON, so the status error is its only cause.
fake::Reply plain(unsigned code) {
  fake::Reply reply;
  reply.status = code;
  reply.body = "refused";
  return reply;
}

// The search target the job must request; an empty author gives "author_id=" with nothing after
// it.
std::string search(std::uint32_t offset, const char* author = "42") {
  return fmt::format("GET /channels/c/messages/search?author_id={}&offset={}", author, offset);
}
std::string deletion(const std::string& id) { return "DELETE /channels/c/messages/" + id; }

// Traced example, "a page of others' messages ends the search": page 0 holds a, t and b, so a and
// b are kept. Page 25 holds only t, which ends the search, so page 50 and its c are never fetched.
// The job reports a total of 2, progress 1 then 2, and deletes a and b.
TEST(Purge, SearchesPageByPageThenDeletesInOrderAndEndsTruthfully) {
  const std::pair<std::string, std::string> mine_a{"a", "42"}, mine_b{"b", "42"}, mine_c{"c", "42"}, theirs{"t", "7"};
  const auto ok = status(204);
  struct Case {
    const char* name;
    std::string me;
    std::map<std::uint32_t, fake::Reply> pages;
    std::map<std::string, std::vector<fake::Reply>> deletions;
    std::vector<std::string> requests;
    Outcome expected;
  } cases[] = {
      {"no own hits", "42", {{0, page({theirs})}}, {}, {search(0)}, {0, {}, "done"}},
      {"no own user: nobody's hits are own", "", {{0, page({mine_a, theirs})}}, {}, {search(0, "")}, {0, {}, "done"}},
      {"first page refused",
       "42",
       {{0, status(403)}},
       {},
       {search(0)},
       {std::nullopt, {},
        "search: HTTP status client error (403 Forbidden) for url ({origin}/channels/c/messages/search"
        "?author_id=42&offset=0)"}},
      {"a page of others' messages ends the search",
       "42",
       {{0, page({mine_a, theirs, mine_b})}, {25, page({theirs})}, {50, page({mine_c})}},
       {{"a", {ok}}, {"b", {ok}}},
       {search(0), search(25), deletion("a"), deletion("b")},
       {2, {1, 2}, "done"}},
      {"a hit found twice is one message, counted and deleted once",
       "42",
       {{0, page({mine_a, mine_b, mine_a})}, {25, page({mine_a})}},
       {{"a", {ok, status(404)}}, {"b", {ok}}},
       {search(0), search(25), search(50), deletion("a"), deletion("b")},
       {2, {1, 2}, "done"}},
      {"a failing deletion does not stop the others; the first failure says why",
       "42",
       {{0, page({mine_a, mine_b, mine_c})}},
       {{"a", {ok}}, {"b", {plain(403)}}, {"c", {plain(404)}}},
       {search(0), search(25), deletion("a"), deletion("b"), deletion("c")},
       // A 404 is a message someone else deleted first: gone, not failed, and said apart.
       {3, {1, 2, 3}, "1 of 3 deletions failed — 403 Forbidden (1 was already gone)"}},
      {"a later page failing deletes what was found, then fails",
       "42",
       {{0, page({mine_a})}, {25, status(500)}},
       {{"a", {ok}}},
       {search(0), search(25), deletion("a")},
       {1, {1},
        "search: HTTP status server error (500 Internal Server Error) for url ({origin}/channels/c/messages/search"
        "?author_id=42&offset=25)"}},
      {"a page that is not JSON reads as a failure, not as the end",
       "42",
       {{0, fake::Reply::json(200, "{\"messages\": [")}},
       {},
       {search(0)},
       {std::nullopt, {}, "search: parse search"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Purge rig;
    rig.script(std::move(c.pages), std::move(c.deletions));
    const Outcome got = rig.purge(c.me);
    EXPECT_EQ(got.total, c.expected.total);
    EXPECT_EQ(got.progress, c.expected.progress);
    EXPECT_EQ(got.end, rig.at_origin(c.expected.end));
    EXPECT_EQ(rig.requests(), c.requests);
    // Searches and deletions alike must never overlap.
    EXPECT_EQ(rig.in_flight.most.load(), 1) << "two requests at once";
    EXPECT_TRUE(rig.index_waits().empty()) << "no page waited for the index";
  }
}

// Own hits on every page: the search stops after the page at the last offset, one request at a time.
TEST(Purge, StopsAfterThePageAtTheLastOffset) {
  Purge rig;
  std::map<std::uint32_t, fake::Reply> pages;
  std::map<std::string, std::vector<fake::Reply>> deletions_by_id;
  for (std::uint32_t offset = 0; offset <= 6000; offset += 25) {
    const std::string id = fmt::format("x{}", offset);
    pages.emplace(offset, page({{id, "42"}}));
    deletions_by_id[id] = {status(204)};
  }
  rig.script(std::move(pages), std::move(deletions_by_id));
  const Outcome got = rig.purge("42");

  std::vector<std::string> searches, deletions;
  for (const auto& r : rig.requests()) (r.starts_with("GET") ? searches : deletions).push_back(r);
  ASSERT_EQ(searches.size(), 201u);
  ASSERT_EQ(deletions.size(), 201u);
  for (std::uint32_t i = 0; i < 201; ++i) {
    EXPECT_EQ(searches[i], search(i * 25));
    EXPECT_EQ(deletions[i], deletion(fmt::format("x{}", i * 25)));
  }
  EXPECT_EQ(got.total, 201u);
  ASSERT_EQ(got.progress.size(), 201u);
  EXPECT_EQ(got.progress.back(), 201u);
  EXPECT_EQ(got.end, "done");
  EXPECT_EQ(rig.in_flight.most.load(), 1);
  const auto& all = rig.service.requests();
  EXPECT_EQ(rig.requests().size(), all.size());
  // The first DELETE sits at index 201, after all 201 searches, so the search phase ends before
  // any deletion.
  EXPECT_EQ(std::find_if(all.begin(), all.end(), [](const auto& r) { return r.method == "DELETE"; }) - all.begin(), 201)
      << "deletions began before the search ended";
}

// A service whose pages hold 50 hits while the search steps by 25 lists each hit on two pages:
// the 60 own messages are deleted once each, and the total, the progress and the popup's end
// all say 60.
TEST(Purge, PagesOfFiftyHitsDeleteAndCountEachMessageOnce) {
  Purge rig;
  // Sixty ids, m60 down to m1.
  std::vector<std::string> ids;  // newest first, as the service pages them
  for (int n = 60; n >= 1; --n) ids.push_back(fmt::format("m{}", n));
  // As the service answers: a message deleted once is unknown after.
  std::map<std::string, std::vector<fake::Reply>> deletions;
  // A second DELETE of the same id would get 404, but each id must be deleted only once.
  for (const auto& id : ids) deletions[id] = {status(204), status(404)};
  rig.script({}, std::move(deletions));
  // Installed after the script's, so it answers the searches.
  rig.service.handle("GET", fmt::format("{}/channels/c/messages/search", api), [&ids](const fake::RecordedRequest& r) {
    const auto offset = std::stoul(r.target.substr(r.target.rfind("offset=") + 7));
    std::vector<std::pair<std::string, std::string>> hits;
    // Pages of up to 50 hits at a step of 25 overlap. Offset 0 gives m60 to m11, offset 25 gives
    // m35 to m1, and offset 50 gives m10 to m1, so the 60 messages appear 95 times in all.
    for (std::size_t i = offset; i < ids.size() && i < offset + 50; ++i) hits.emplace_back(ids[i], "42");
    return page(hits);
  });

  // A running job record for "job1" lets the applied events update its done and total counts.
  rig.app.jobs.emplace("job1", app::Job{"job1", app::JobKind::ClearMessages{"c", "c"}, app::JobStatus::Running{},
                                        std::chrono::system_clock::now(), 0, 0, std::nullopt});
  const Outcome got = rig.purge("42");
  std::vector<std::string> deleted;
  for (const auto& r : rig.requests()) {
    if (r.starts_with("DELETE")) deleted.push_back(r);
  }
  std::vector<std::string> each_once;
  for (const auto& id : ids) each_once.push_back(deletion(id));
  EXPECT_EQ(deleted, each_once) << "each message deleted once, in the order found";
  EXPECT_EQ(got.total, 60u);
  ASSERT_EQ(got.progress.size(), 60u);
  EXPECT_EQ(got.progress.back(), 60u);
  EXPECT_EQ(got.end, "done");

  // Events that are not job events are skipped here; only the counts on the job record are
  // checked.
  for (auto& event : rig.events) {
    std::visit(app::Overloaded{[&](AppEvent::JobTotal& e) { apply(rig.app, std::move(e)); },
                               [&](AppEvent::JobProgress& e) { apply(rig.app, std::move(e)); },
                               [&](AppEvent::JobDone& e) { apply(rig.app, std::move(e)); },
                               [](auto&) {}},
               event.kind);
  }
  const app::Job& job = rig.app.jobs.at("job1");
  EXPECT_EQ(job.done, 60u);
  EXPECT_EQ(job.total, 60u);
}

// The search's index still being built (202) is no page without hits: the same page is asked
// again after the reply's wait, five times at most, and a job that never got its pages fails.
TEST(Purge, ASearchAnsweredNotReadyIsAskedAgainAfterItsWait) {
  // A 202 reply whose body may end with a retry_after fragment spliced into the JSON.
  const auto unready = [](const char* retry_after) {
    return fake::Reply::json(202, fmt::format(R"({{"message": "Index not yet available. Try again later", "code": 110000, )"
                                              R"("documents_indexed": 0{}}})", retry_after));
  };
  const auto ok = status(204);
  using Secs = std::vector<double>;
  struct Case {
    const char* name;
    std::map<std::uint32_t, std::vector<fake::Reply>> pages;  // each offset's replies in turn, the last repeating
    std::vector<std::string> requests;
    Secs waits;
    std::vector<std::string> told;  // the waits the job told of
    Outcome expected;
  } cases[] = {
      {"twice not ready, then the hits",
       {{0, {unready(R"(, "retry_after": 3)"), unready(""), page({{"a", "42"}})}}},
       {search(0), search(0), search(0), search(25), deletion("a")},
       {3, 2},
       {"1 of 5", "2 of 5", "ready"},
       {1, {1}, "done"}},
      {"waits are kept within one and thirty seconds; a wait that is no number counts as absent",
       {{0, {unready(R"(, "retry_after": 0.2)"), unready(R"(, "retry_after": 100)"), unready(R"(, "retry_after": "5")"),
             page({})}}},
       {search(0), search(0), search(0), search(0)},
       {1, 30, 2},
       {"1 of 5", "2 of 5", "3 of 5", "ready"},
       {0, {}, "done"}},
      {"never ready: five more tries, then the job fails without a total",
       {{0, {unready(R"(, "retry_after": 1)")}}},
       std::vector<std::string>(6, search(0)),
       {1, 1, 1, 1, 1},
       {"1 of 5", "2 of 5", "3 of 5", "4 of 5", "5 of 5", "ready"},
       {std::nullopt, {}, "search: the service's search index is not ready"}},
      {"a later page never ready: what was found is deleted, then the job fails",
       {{0, {page({{"a", "42"}})}}, {25, {unready("")}}},
       {search(0), search(25), search(25), search(25), search(25), search(25), search(25), deletion("a")},
       {2, 2, 2, 2, 2},
       {"1 of 5", "2 of 5", "3 of 5", "4 of 5", "5 of 5", "ready"},
       {1, {1}, "search: the service's search index is not ready"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Purge rig;
    std::vector<std::chrono::steady_clock::duration> waits;
    // The rest client gets a wait seam that records each requested duration and returns at once,
    // so the test never really sleeps.
    rig.rest = rest::Rest::create("tok", rest::Seams{rig.service.origin() + api, net::TlsContext::with_roots(rig.service.ca_pem()).value(), {},
                                                     [&waits](std::chrono::steady_clock::duration d) -> async::awaitable<void> {
                                                       waits.push_back(d);
                                                       co_return;
                                                     },
                                                     {}})
                   .value();
    rig.service.handle("GET", fmt::format("{}/channels/c/messages/search", api),
                       [pages = std::move(c.pages), served = std::map<std::uint32_t, std::size_t>{}](const fake::RecordedRequest& r) mutable {
                         const auto offset = static_cast<std::uint32_t>(std::stoul(r.target.substr(r.target.rfind("offset=") + 7)));
                         const auto found = pages.find(offset);
                         if (found == pages.end()) return page({});
                         auto& n = served[offset];
                         return found->second[std::min(n++, found->second.size() - 1)];
                       });
    rig.service.route("DELETE", fmt::format("{}/channels/c/messages/a", api), ok);
    const Outcome got = rig.purge("42");
    EXPECT_EQ(got.total, c.expected.total);
    EXPECT_EQ(got.progress, c.expected.progress);
    EXPECT_EQ(got.end, c.expected.end);
    EXPECT_EQ(rig.requests(), c.requests);
    Secs seconds;
    // Worked waits: a missing retry_after gives 2 s, 0.2 is raised to 1, 100 is cut to 30, and the
    // string "5" counts as missing, so it gives 2.
    for (const auto d : waits) seconds.push_back(std::chrono::duration<double>(d).count());
    EXPECT_EQ(seconds, c.waits);
    EXPECT_EQ(rig.index_waits(), c.told);
  }
}

// The arm: the job is recorded and in front before any reply, labelled by the channel's name.
TEST(Purge, ClearRecordsARunningJobInFrontLabelledByItsChannel) {
  struct Case {
    const char* name;
    std::string channel_id;
    std::string label;
  } cases[] = {
      {"direct message", "d", "bob"},
      {"server channel", "c", "c"},
      {"in no list", "zz", "channel"},
  };
  // Labels: the DM "d" takes its recipient's name "bob", the guild channel "c" gives "c", and an
  // id in no list falls back to "channel".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Purge rig;
    rig.app.me = app::testing::user("42", "me");
    rig.app.dm_channels = {app::testing::dm("d", std::nullopt, {app::testing::user("7", "bob")})};
    rig.app.channels_by_guild["g"] = {app::testing::channel("c", 0)};
    rig.dispatch(Action::ClearMessages{c.channel_id});
    ASSERT_EQ(rig.app.jobs.size(), 1u);
    const auto& [id, job] = *rig.app.jobs.begin();
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(rig.app.foreground_job, id);
    EXPECT_EQ(job.kind, app::JobKind(app::JobKind::ClearMessages{c.channel_id, c.label}));
    EXPECT_EQ(job.status, app::JobStatus(app::JobStatus::Running{}));
    EXPECT_EQ(job.done, 0u);
    EXPECT_EQ(job.total, 0u);
    // The job is recorded and put in front by the dispatch itself, before any request reaches the
    // service.
    EXPECT_TRUE(rig.service.requests().empty());
  }
}

// A second clear runs beside the first and takes the front; both end in the panel.
TEST(Purge, ASecondClearRunsBesideTheFirst) {
  Purge rig;
  rig.app.me = app::testing::user("42", "me");
  // Both jobs find message a. The first DELETE gets 204 and the second gets 404, which counts as
  // already gone, so each job ends with done 1 of 1.
  rig.script({{0, page({{"a", "42"}})}}, {{"a", {status(204), status(404)}}});
  rig.dispatch(Action::ClearMessages{"c"});
  const auto first = *rig.app.foreground_job;
  rig.dispatch(Action::ClearMessages{"c"});
  const auto second = *rig.app.foreground_job;
  EXPECT_NE(first, second);
  for (auto& event : rig.run()) {
    std::visit(app::Overloaded{[&](AppEvent::JobTotal& e) { apply(rig.app, std::move(e)); },
                               [&](AppEvent::JobProgress& e) { apply(rig.app, std::move(e)); },
                               [&](AppEvent::JobDone& e) { apply(rig.app, std::move(e)); },
                               [](auto&) { ADD_FAILURE() << "an event that is not a job's"; }},
               event.kind);
  }
  ASSERT_EQ(rig.app.jobs.size(), 2u);
  for (const auto& [id, job] : rig.app.jobs) {
    EXPECT_EQ(job.total, 1u);
    EXPECT_EQ(job.done, 1u);
    EXPECT_NE(job.status, app::JobStatus(app::JobStatus::Running{}));
  }
  // The later clear keeps the front even after both jobs have ended.
  EXPECT_EQ(rig.app.foreground_job, second);
}

}  // namespace
}  // namespace kestrel::main
