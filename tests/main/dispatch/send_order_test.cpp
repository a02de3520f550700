#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/held_line.hpp"
#include "main/events/apply_steps.hpp"
#include "main/shared/session_fixture.hpp"
#include "main/shared/started_tasks.hpp"
#include "platform/async/interval.hpp"
#include "platform/net/http.hpp"
#include "service_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using app::Action;
namespace bj = boost::json;

// The waits of the REST client as they are, up to a second: a rate limit's short wait stays as
// long as it asks (others' requests go meanwhile), and the half minute that an unreadable post's
// echo is given passes within the test.
rest::Rest rest_with_short_waits(const fake::FakeService& service) {
  rest::Sleeper capped = [](std::chrono::steady_clock::duration wait) -> async::awaitable<void> {
    co_await async::sleep_for(std::min<std::chrono::steady_clock::duration>(wait, std::chrono::seconds(1)));
  };
  return rest::Rest::create("tok", rest::Seams{service.origin() + api, net::TlsContext::with_roots(service.ca_pem()).value(),
                                               {}, std::move(capped), {}})
      .value();
}

// The posts of some channels as the service takes them: each answered by `answer` (given the
// channel, the text and how many posts of that text came before) or else with the stored
// message, after the channel's delay, and counted while in flight per channel.
struct Posts {
  using Answer = std::function<std::optional<fake::Reply>(const std::string& channel, const std::string& text, int seen)>;

  Posts(ServiceRig& rig, std::map<std::string, int> delays_ms, Answer answer)
      : answer_(std::move(answer)), delays_ms_(std::move(delays_ms)) {
    for (const auto& [channel, delay] : delays_ms_) {
      rig.service.handle("POST", fmt::format("{}/channels/{}/messages", api, channel),
                         [this, channel](const fake::RecordedRequest& r) { return take(channel, r); });
    }
  }

  // "channel text" of every post in the order it arrived, retries included.
  std::vector<std::string> arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  int most_in_flight(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    return most_.contains(channel) ? most_.at(channel) : 0;
  }

 private:
  fake::Reply take(const std::string& channel, const fake::RecordedRequest& request) {
    const bj::object body = bj::parse(request.body).as_object();
    const std::string text(body.at("content").as_string());
    int seen = 0;
    std::uint64_t id = 0;
    {
      std::lock_guard lock(mutex_);
      seen = static_cast<int>(std::count(arrived_.begin(), arrived_.end(), channel + " " + text));
      arrived_.push_back(channel + " " + text);
      const int now = ++in_flight_[channel];
      most_[channel] = std::max(most_[channel], now);
      id = ++next_id_;
    }
    fake::Reply reply = answer_(channel, text, seen)
                            .value_or(fake::Reply::json(
                                200, bj::serialize(bj::object{{"id", std::to_string(id)},
                                                              {"channel_id", channel},
                                                              {"author", bj::object{{"id", "42"}, {"username", "me"}}},
                                                              {"content", text},
                                                              {"timestamp", "2024-01-01T00:00:00+00:00"},
                                                              {"nonce", body.at("nonce")}})));
    reply.delay = std::chrono::milliseconds(delays_ms_.at(channel));
    reply.before_send = [this, channel] {
      std::lock_guard lock(mutex_);
      --in_flight_[channel];
    };
    return reply;
  }

  Answer answer_;
  const std::map<std::string, int> delays_ms_;
  mutable std::mutex mutex_;
  std::vector<std::string> arrived_;
  std::map<std::string, int> in_flight_;
  std::map<std::string, int> most_;
  std::uint64_t next_id_ = 900;
};

struct SendOrder : ::testing::Test {
  SendOrder() {
    rig.rest = rest_with_short_waits(rig.service);
    rig.app.me = app::testing::user("42", "me");
  }
  void send(const std::string& channel, const std::string& text) {
    rig.dispatch(Action::SendMessage{channel, text, std::nullopt});
  }
  // Where in `events` the MessageSent of `text`'s copy in channel 10 stands.
  std::ptrdiff_t sent_at(const std::vector<AppEvent>& events, const std::string& text) const {
    const auto nonce = nonce_of(text);
    return std::find_if(events.begin(), events.end(), [&](const AppEvent& e) {
             const auto* sent = std::get_if<AppEvent::MessageSent>(&e.kind);
             return sent && sent->nonce == nonce;
           }) -
           events.begin();
  }
  std::string nonce_of(const std::string& text) const {
    for (const auto& m : rig.app.messages_by_channel.at("10")) {
      if (m.content == text) return *m.nonce_str();
    }
    ADD_FAILURE() << "no copy of " << text;
    return {};
  }

  ServiceRig rig;
};

// The first of two sends is held by a rate limit: the second waits for it, so the service takes
// them in the order typed, while another channel's send goes ahead meanwhile.
TEST_F(SendOrder, ASendHeldByARateLimitHoldsTheChannelsNextOneOnly) {
  Posts posts(rig, {{"10", 0}, {"11", 0}}, [](const std::string& channel, const std::string& text, int seen) -> std::optional<fake::Reply> {
    if (channel == "10" && text == "first" && seen == 0)
      return fake::Reply::json(429, R"({"message": "You are being rate limited.", "retry_after": 0.3, "global": false})")
          .header("retry-after", "0.3");
    return std::nullopt;
  });
  send("10", "first");
  send("10", "second");
  send("11", "elsewhere");
  const auto events = rig.run();

  const auto arrived = posts.arrived();
  std::vector<std::string> in_ten;
  std::copy_if(arrived.begin(), arrived.end(), std::back_inserter(in_ten), [](const auto& p) { return p.starts_with("10 "); });
  EXPECT_EQ(in_ten, (std::vector<std::string>{"10 first", "10 first", "10 second"})) << "the second overtook the first";
  const auto retry = std::find(std::find(arrived.begin(), arrived.end(), "10 first") + 1, arrived.end(), "10 first");
  EXPECT_LT(std::find(arrived.begin(), arrived.end(), "11 elsewhere"), retry)
      << "the other channel's send waited for the rate limit";
  ASSERT_EQ(events.size(), 3u);
  for (const auto& event : events) EXPECT_TRUE(std::get<AppEvent::MessageSent>(event.kind).result);
}

// Five sends typed at once arrive in their order, one at a time: one refused and one taken with
// an answer that cannot be read hold none of those behind them, and another channel's send does
// not wait for the burst.
TEST_F(SendOrder, ABurstArrivesInTheOrderTypedOneAtATime) {
  // Channel 10 answers late, leaving room for the sends behind to overtake.
  Posts posts(rig, {{"10", 100}, {"11", 0}}, [](const std::string& channel, const std::string& text, int) -> std::optional<fake::Reply> {
    if (channel == "10" && text == "2") return fake::Reply::json(403, R"({"message": "Missing Permissions", "code": 50013})");
    if (channel == "10" && text == "3") return fake::Reply::json(200, "<html>");
    return std::nullopt;
  });
  for (const char* text : {"1", "2", "3", "4", "5"}) send("10", text);
  send("11", "elsewhere");
  auto events = rig.run();

  const auto arrived = posts.arrived();
  std::vector<std::string> in_ten;
  std::copy_if(arrived.begin(), arrived.end(), std::back_inserter(in_ten), [](const auto& p) { return p.starts_with("10 "); });
  EXPECT_EQ(in_ten, (std::vector<std::string>{"10 1", "10 2", "10 3", "10 4", "10 5"}));
  EXPECT_EQ(posts.most_in_flight("10"), 1) << "two sends of one channel at once";
  EXPECT_LT(std::find(arrived.begin(), arrived.end(), "11 elsewhere"), std::find(arrived.begin(), arrived.end(), "10 2"))
      << "the other channel's send waited behind the burst";

  const auto unconfirmed = std::find_if(events.begin(), events.end(), [](const AppEvent& e) {
    return std::holds_alternative<AppEvent::SendUnconfirmed>(e.kind);
  });
  ASSERT_NE(unconfirmed, events.end());
  EXPECT_LT(sent_at(events, "5"), unconfirmed - events.begin()) << "the sends behind waited for an echo";

  for (auto& event : events) {
    if (auto* sent = std::get_if<AppEvent::MessageSent>(&event.kind)) apply(rig.app, std::move(*sent));
    if (auto* late = std::get_if<AppEvent::SendUnconfirmed>(&event.kind)) apply(rig.app, std::move(*late));
  }
  for (const auto& m : rig.app.messages_by_channel.at("10")) {
    SCOPED_TRACE(m.content);
    EXPECT_EQ(m.failed, m.content == "2" || m.content == "3") << "only the refused one and the unread one failed";
    EXPECT_FALSE(m.pending);
  }
  EXPECT_EQ(rig.app.messages_by_channel.at("10").size(), 5u);
}

// A send not yet gone out is taken back by a delete of its copy: waiting behind the channel's
// earlier send, or waiting out a rate limit after a 429 (nothing was posted). Its copy goes at
// once and it is never posted; a send whose post is on its way cannot be taken back.
TEST(TakeBack, ASendNotYetGoneOutIsTakenBackAndNeverSent) {
  const auto limited = [](const std::string&, const std::string& text, int seen) -> std::optional<fake::Reply> {
    if (text == "held" && seen == 0)
      return fake::Reply::json(429, R"({"message": "You are being rate limited.", "retry_after": 0.6, "global": false})")
          .header("retry-after", "0.6");
    return std::nullopt;
  };
  struct Case {
    const char* name;
    int delay_ms;                       // how long the service takes to answer each post
    std::vector<std::string> typed;     // sent in this order
    std::string taken_back;             // the copy whose delete is asked
    bool after_first_post;              // asked once the service saw a post, else at once
    std::vector<std::string> arrived;   // the posts the service saw, in order
    const char* notice;
  };
  const Case cases[] = {
      {"waiting behind the channel's earlier send", 0, {"held", "behind"}, "behind", false,
       {"10 held", "10 held"}, "taken back — not sent"},
      {"waiting out a rate limit", 0, {"held"}, "held", true, {"10 held"}, "taken back — not sent"},
      {"on its way to the service", 400, {"slow"}, "slow", true, {"10 slow"}, "can't delete — still sending"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRig r;
    r.rest = rest_with_short_waits(r.service);
    r.app.me = app::testing::user("42", "me");
    Posts posts(r, {{"10", c.delay_ms}}, limited);
    for (const std::string& text : c.typed) r.dispatch(Action::SendMessage{"10", text, std::nullopt});
    std::string nonce;
    for (const auto& m : r.app.messages_by_channel.at("10"))
      if (m.content == c.taken_back) nonce = m.id;
    ASSERT_FALSE(nonce.empty());
    const auto started = std::chrono::steady_clock::now();
    while (c.after_first_post && posts.arrived().empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
      r.io.run_for(std::chrono::milliseconds(5));
    // The 429's answer may still be on its way back: asked again until the copy goes or the
    // send is over, as a person pressing d again would.
    do {
      r.dispatch(Action::DeleteMessage{"10", nonce});
      r.io.run_for(std::chrono::milliseconds(5));
    } while (c.taken_back == "held" && r.app.status != c.notice && std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
    EXPECT_EQ(r.app.status, c.notice);
    const bool gone = std::string_view(c.notice).starts_with("taken back");
    const auto& list = r.app.messages_by_channel.at("10");
    EXPECT_EQ(std::none_of(list.begin(), list.end(), [&](const auto& m) { return m.id == nonce; }), gone);
    const auto events = r.run();

    EXPECT_EQ(posts.arrived(), c.arrived);
    const bool reported = std::any_of(events.begin(), events.end(), [&](const AppEvent& e) {
      const auto* sent = std::get_if<AppEvent::MessageSent>(&e.kind);
      return sent && sent->nonce == nonce;
    });
    EXPECT_EQ(reported, !gone) << "a send taken back reports nothing: its copy was settled then";
    const std::uint32_t left = r.app.sending;
    EXPECT_EQ(left, c.typed.size() - (gone ? 1 : 0)) << "the sends still counted before their reports land";
  }
}

// One account's session whose REST client reaches a service of the test's own, on the tasks' one
// thread: each post is answered when and as its script says, and the echo of a send is applied
// to the session as the live connection's would be. Nothing waits on a clock: a post that waits
// for another gives the event loop a fixed number of turns, far more than any task needs to go.
struct ScriptedSends : ::testing::Test {
  struct Script {
    std::optional<std::string> echo_on_arrival = std::nullopt;  // the text whose echo comes as this post arrives
    std::optional<std::string> answer_after = std::nullopt;     // answered once this text has been posted too
    int turns = 0;                               // turns of the loop given before the answer
    bool lost = false;                           // its answer never comes: a time-out
  };
  using Pause = std::function<async::awaitable<void>()>;

  ScriptedSends() {
    fixture.app().me = app::testing::user("42", "me");
    rest::Seams seams;
    seams.base_url = "https://service.test/api/v10";
    seams.transport = [this](net::Request request) { return serve(std::move(request)); };
    seams.sleep = [this](std::chrono::steady_clock::duration wait) { return pause(wait); };
    fixture.session.rest = rest::Rest::create("tok", std::move(seams)).value();
  }

  void send(const std::string& text) {
    dispatch_to_app(fixture.app(), TaskStarter{fixture.session.rest, loop.first, key, io.get_executor()},
                    app::Action::SendMessage{"10", text, std::nullopt});
  }
  std::vector<AppEvent> run() { return run_started_tasks(io, loop.second, key); }

  // What the live connection brings once the service has made the post of `text`.
  void echo(const std::string& text) {
    types::Message made;
    made.id = ids.at(text);
    made.channel_id = "10";
    made.author = *fixture.app().me;
    made.content = text;
    made.timestamp = "2024-01-01T00:00:00+00:00";
    made.nonce = types::Nonce::string(nonces.at(text));
    fixture.gateway(gateway::GatewayEvent::MessageCreate{std::move(made)});
  }
  async::awaitable<void> until_posted(const std::string& text) {
    for (int turn = 0; turn < 2000 && std::find(posted.begin(), posted.end(), text) == posted.end(); ++turn) {
      co_await next_turn();
    }
  }
  const types::Message& copy_of(const std::string& text) {
    for (const auto& m : fixture.app().messages_by_channel.at("10")) {
      if (m.content == text) return m;
    }
    throw std::runtime_error("no copy of " + text);
  }

  SessionFixture fixture;
  boost::asio::io_context io;
  std::pair<LoopTx, LoopRx> loop = async::make_queue<LoopEvent>();
  std::string key = "42";
  std::map<std::string, Script> scripts;
  Pause on_pause;
  std::vector<std::string> posted;                  // texts, in the order their posts came
  std::vector<std::vector<std::string>> paused;     // what had been posted when each pause began
  std::vector<std::chrono::steady_clock::duration> pauses;
  std::map<std::string, std::string> nonces;
  std::map<std::string, std::string> ids;  // what the service made of each post
  int in_flight = 0;
  int most_in_flight = 0;

 private:
  static async::awaitable<void> next_turn() {
    co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
  }

  async::awaitable<Result<net::Response>> serve(net::Request request) {
    const bj::object body = bj::parse(*request.json_body).as_object();
    const std::string text(body.at("content").as_string());
    nonces[text] = std::string(body.at("nonce").as_string());
    posted.push_back(text);
    ids[text] = std::to_string(900 + posted.size());
    most_in_flight = std::max(most_in_flight, ++in_flight);
    const Script script = scripts[text];
    if (script.echo_on_arrival) echo(*script.echo_on_arrival);
    if (script.answer_after) co_await until_posted(*script.answer_after);
    for (int turn = 0; turn < script.turns; ++turn) co_await next_turn();
    --in_flight;
    if (script.lost) co_return net::lost_answer(request.url, Error("The socket was closed due to a timeout"));
    const bj::object made{{"id", ids.at(text)},
                          {"channel_id", "10"},
                          {"author", bj::object{{"id", "42"}, {"username", "me"}}},
                          {"content", text},
                          {"timestamp", "2024-01-01T00:00:00+00:00"},
                          {"nonce", body.at("nonce")}};
    co_return net::Response::with_body(200, {}, request.url, bj::serialize(made));
  }

  async::awaitable<void> pause(std::chrono::steady_clock::duration wait) {
    pauses.push_back(wait);
    paused.push_back(posted);
    if (on_pause) co_await on_pause();
  }
};

// A send's echo says the service has made it: the next send of the channel goes then, though
// the first one's answer is still on its way. An echo that comes after the answer lets nothing
// more go: the send behind the answered one still waits for its own turn.
TEST_F(ScriptedSends, TheEchoOrTheAnswerLetsTheNextSendGoWhicheverComesFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> sends;
    std::map<std::string, Script> scripts;
    int most_in_flight;
  };
  const std::vector<Case> cases{
      {"echo before the answer", {"first", "second"}, {{"first", {"first", "second"}}}, 2},
      {"answer before the echo", {"first", "second", "third"}, {{"second", {"first", std::nullopt, 200}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSends& rig = *this;
    rig.posted.clear();
    rig.most_in_flight = 0;
    rig.fixture.app().messages_by_channel.clear();
    rig.scripts = c.scripts;
    for (const auto& text : c.sends) rig.send(text);
    auto events = rig.run();
    EXPECT_EQ(rig.posted, c.sends) << "not made in the order of Enter";
    EXPECT_EQ(rig.most_in_flight, c.most_in_flight);
    for (auto& event : events) fixture.apply(std::move(event));
    for (const auto& text : c.sends) {
      SCOPED_TRACE(text);
      EXPECT_FALSE(copy_of(text).pending || copy_of(text).failed);
    }
  }
}

// A send whose answer was lost may still be being made: the next send of the channel waits for
// its echo, or for `echo_wait` when none comes, and meanwhile its row says why it waits.
TEST_F(ScriptedSends, ASendWhoseAnswerWasLostHoldsTheNextOneUntilItsEchoOrTheWait) {
  scripts["first"] = Script{.lost = true};
  bool echoed_in_the_wait = false;
  on_pause = [&]() -> async::awaitable<void> {
    echo("first");
    co_await until_posted("second");
    echoed_in_the_wait = posted.size() == 2;
  };
  send("first");
  send("second");
  auto events = run();
  EXPECT_EQ(paused, (std::vector<std::vector<std::string>>{{"first"}})) << "the next send went before the echo";
  EXPECT_TRUE(echoed_in_the_wait) << "the echo did not let the next send go";
  EXPECT_EQ(posted, (std::vector<std::string>{"first", "second"}));
  for (auto& event : events) fixture.apply(std::move(event));
  EXPECT_FALSE(copy_of("first").pending || copy_of("first").failed) << "the echo settles the first";
  EXPECT_FALSE(copy_of("second").pending || copy_of("second").failed);
}

TEST_F(ScriptedSends, WithoutAnEchoTheLineGoesOnAfterTheWaitAndTheRowsSaySoMeanwhile) {
  scripts["first"] = Script{.lost = true};
  send("first");
  send("second");
  auto events = run();
  EXPECT_EQ(paused, (std::vector<std::vector<std::string>>{{"first"}})) << "the next send went at once";
  EXPECT_EQ(pauses, (std::vector<std::chrono::steady_clock::duration>{echo_wait}));
  EXPECT_EQ(posted, (std::vector<std::string>{"first", "second"}));
  ASSERT_EQ(events.size(), 3u);

  const auto* lost = std::get_if<AppEvent::MessageSent>(&events[0].kind);
  ASSERT_TRUE(lost && lost->answer_lost);
  fixture.apply(std::move(events[0]));
  EXPECT_TRUE(copy_of("first").pending) << "a lost answer is no failure";
  EXPECT_TRUE(app::holds_line(fixture.app(), copy_of("first")));
  EXPECT_TRUE(app::waits_behind_held(fixture.app(), copy_of("second")));
  EXPECT_NE(fixture.app().status.find("send: no answer, next waits up to 30 s (The socket was closed due to a timeout)"), std::string::npos) << fixture.app().status;

  ASSERT_TRUE(std::holds_alternative<AppEvent::SendUnconfirmed>(events[1].kind));
  fixture.apply(std::move(events[1]));
  EXPECT_TRUE(copy_of("first").unconfirmed);
  EXPECT_FALSE(app::waits_behind_held(fixture.app(), copy_of("second")));
  fixture.apply(std::move(events[2]));
  EXPECT_FALSE(copy_of("second").pending || copy_of("second").failed);
}

}  // namespace
}  // namespace kestrel::main
