#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fixtures.hpp"
#include "async/run_until_done.hpp"
#include "fake_service/fake_service.hpp"
#include "main/events/apply_event.hpp"
#include "rest/messages.hpp"
#include "main/shared/session_fixture.hpp"
#include "support/buffer_view.hpp"
#include "ui/status_bar.hpp"

// The status notice of a failure: what it says, as the status bar shows it, and how long it
// holds against the notices of background work.
namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using fake::FakeService;
using fake::Reply;
using testing::SessionFixture;

// The status bar's row on a screen wide enough that nothing but the notice's own limit cuts it.
std::string status_row(const app::App& app) {
  tui::Buffer buf(tui::Rect{0, 0, 200, 1});
  ui::draw_status_bar(app, buf.area(), buf);
  return test::rows(buf).front();
}

struct Cause {
  const char* name;
  std::optional<Reply> reply;  // none: nobody listens on the port
  FakeService::Options options;
  bool load;  // the latest page, else a send
};

// The failure of a send or of a latest-page load, from the real request path: the fake's reply,
// a port nobody listens on, or a certificate the client refuses.
Error failure_of(const Cause& c) {
  std::optional<FakeService> service(std::in_place, c.options);
  const std::string origin = service->origin();
  const std::string ca = service->ca_pem();
  if (c.reply) {
    service->route("POST", "/api/v10/channels/c/messages", *c.reply);
    service->route("GET", "/api/v10/channels/c/messages", *c.reply);
  } else {
    service.reset();
  }
  boost::asio::io_context io;  // before the client, whose pooled connections live on it
  const rest::Rest rest =
      rest::Rest::create("tok", rest::Seams{origin + "/api/v10", net::TlsContext::with_roots(ca).value(), {}, {}, {}})
          .value();
  if (c.load) {
    auto page = kestrel::testing::run_until_done(io, rest::messages(rest, "c", 50));
    return page ? Error("it loaded") : std::move(page).error();
  }
  auto sent = kestrel::testing::run_until_done(io, rest::send_message(rest, "c", "hi", "n1", std::nullopt));
  return sent ? Error("it was sent") : std::move(sent).error();
}

TEST(FailureNotice, LeadsWithTheInnermostCauseWithinFortyColumns) {
  const Reply bare{500, {}, "oops", {}, false, false, false, false};
  const struct Case {
    Cause cause;
    std::string notice;
    std::string shown;  // within 40 columns
  } cases[] = {
      {{"the service's message and code", Reply::json(403, R"({"message": "Missing Permissions", "code": 50013})"), {},
        false},
       "send: Missing Permissions (50013)", "send: Missing Permissions (50013)"},
      {{"a bare status", bare, {}, true}, "messages: 500 Internal Server Error", "messages: 500 Internal Server Error"},
      {{"the system's reason", std::nullopt, {}, false}, "send: connection refused", "send: connection refused"},
      {{"the TLS reason", Reply::json(200, "[]"), {{"localhost"}, {"127.0.0.1"}, 0, fake::CertFault::SelfSigned}, true},
       "messages: self-signed certificate", "messages: self-signed certificate"},
      {{"a reason in wide characters, cut by columns",
        Reply::json(403, R"({"message": "このチャンネルにメッセージを送信する権限がありません", "code": 50013})"), {}, false},
       "send: このチャンネルにメッセージを送信する権限がありません (50013)", "send: このチャンネルにメッセージを送信…"},
      {{"emoji in the reason", Reply::json(400, R"({"message": "slow down 🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢", "code": 20016})"), {},
        true},
       "messages: slow down 🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢🐢 (20016)", "messages: slow down 🐢🐢🐢🐢🐢🐢🐢🐢🐢…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause.name);
    SessionFixture f;
    Error error = failure_of(c.cause);
    if (c.cause.load) f.apply(AppEvent::Messages{"c", std::move(error)});
    else f.apply(AppEvent::MessageSent{std::move(error), "c", "n1"});
    EXPECT_EQ(f.app().status, c.notice);
    const std::string row = status_row(f.app());
    EXPECT_EQ(row.find(" NORMAL  servers  " + c.shown + "    "), 0u) << row;
  }
}

// A message's send, edit or delete that failed names its channel after the reason, so that the
// notice still says where once the person has moved to another server, and a cut row keeps the
// reason; a refused delete keeps its reason whole for the message's row.
TEST(FailureNotice, AMessagesFailureNamesItsChannelAfterTheReason) {
  const Error refusal = Error("Missing Permissions (50013)").context("HTTP status client error (403 Forbidden)");
  struct Case {
    const char* name;
    std::function<AppEvent(std::string channel)> failed;
    std::string notice;  // in channel "general" of a listed server
  };
  const Case cases[] = {
      {"send", [&](std::string c) { return AppEvent{AppEvent::MessageSent{refusal, std::move(c), "n1"}}; },
       "send: Missing Permissions (50013) · #general"},
      {"edit", [&](std::string c) { return AppEvent{AppEvent::MessageEdited{refusal, std::move(c), "m1"}}; },
       "edit: Missing Permissions (50013) · #general"},
      {"delete", [&](std::string c) { return AppEvent{AppEvent::MessageDeleted{refusal, std::move(c), "m1"}}; },
       "delete: Missing Permissions (50013) · #general"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f;
    f.app().channels_by_guild["g1"] = {app::testing::channel("general", 0, 0)};
    f.app().guilds.push_back({"g1", "Alpha"});
    f.apply(c.failed("general"));
    EXPECT_EQ(f.app().status, c.notice);
    EXPECT_EQ(status_row(f.app()).find(" NORMAL  servers  " + c.notice.substr(0, 33)), 0u) << "the reason within the cut";
    f.apply(c.failed("unlisted"));
    EXPECT_EQ(f.app().status, c.notice.substr(0, c.notice.find(" · "))) << "a channel the account does not list";
  }
  SessionFixture f;
  f.apply(AppEvent::MessageDeleted{refusal, "c", "m1"});
  ASSERT_TRUE(f.app().delete_refusals.contains("m1"));
  EXPECT_EQ(f.app().delete_refusals.at("m1").chain(), refusal.chain());
}

// Background work that went well does not cover a failure until it has stood 5 s; a failure
// covers a failure at once.
TEST(FailureNotice, HoldsAgainstBackgroundSuccessForFiveSeconds) {
  using gateway::GatewayEvent;
  const auto refused = [] { return Error("Missing Access (50001)").context("HTTP status client error (403 Forbidden)"); };
  SessionFixture f;
  const auto start = f.now;
  f.apply(AppEvent::Messages{"c1", refused()});
  ASSERT_EQ(f.app().status, "messages: Missing Access (50001)");

  f.now = start + 4999ms;
  f.apply(AppEvent::GuildsLoaded{std::vector<types::Guild>{{"g1", "one"}}});
  f.apply(AppEvent::GuildChannels{"g1", std::vector<types::Channel>{}});
  f.apply(AppEvent::Messages{"c2", std::vector<types::Message>{}});
  f.gateway(GatewayEvent::Ready{"s", "me"});
  EXPECT_EQ(f.app().status, "messages: Missing Access (50001)");
  EXPECT_EQ(f.app().guilds.size(), 1u) << "only the notice waits; the list is in";

  f.apply(AppEvent::MessageDeleted{Error("Unknown Message (10008)"), "c2", "m"});
  EXPECT_EQ(f.app().status, "delete: Unknown Message (10008)") << "a later failure is news";
  f.now = start + 4999ms + 5s;
  f.apply(AppEvent::Messages{"c2", std::vector<types::Message>{}});
  EXPECT_EQ(f.app().status, "messages loaded") << "5 s after the second failure";
}

// A Gateway that fails before the server list has come keeps its notice over the server count.
TEST(FailureNotice, AGatewayFailedAtStartIsNotCoveredByTheServerList) {
  SessionFixture f;
  f.app().status = "loading…";
  f.gateway(gateway::GatewayEvent::Failed{Error("connection refused").context("connect")});
  f.now += 1s;
  f.apply(AppEvent::GuildsLoaded{std::vector<types::Guild>{{"g1", "one"}, {"g2", "two"}, {"g3", "three"}}});
  EXPECT_EQ(f.app().status, "gateway: connection refused");
  EXPECT_TRUE(f.app().gateway_down);
}

}  // namespace
}  // namespace kestrel::main
