/*
 * Tests the dispatcher that turns app Actions into immediate changes to the App and into
 * background request tasks. The DispatchTest fixture's scripted transport records requests, and
 * its run() drives the started tasks and returns the events they send. Seen snapshots every App
 * field the dispatcher could touch, so one comparison shows that nothing else changed.
 * Dispatcher::reset builds a fixed layout before each case: two servers, a direct message, unread
 * counts and non-zero selections. Most cases check the App right after dispatch and the requests
 * only after run(). A last test covers the nonce text format.
 */
#include <gtest/gtest.h>

#include <set>

#include "main/dispatch/dispatch_fixture.hpp"
#include "main/dispatch/nonce.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;
using testing::DispatchTest;
using namespace app::testing;

// What of the App the dispatcher's own arms could touch.
struct Seen {
  // Plain copies of App fields; the loading sets and the unread ids become std::set, so
  // comparisons ignore order and unread counts.
  std::size_t guild, channel, member;
  std::uint16_t member_scroll, message_scroll;
  app::Pane focus;
  bool quit;
  std::uint32_t sending;
  std::string status;
  std::set<std::string> loading_guilds, loading_messages, unread;
  std::optional<std::string> selected_message;
  // A defaulted equality lets EXPECT_EQ compare the whole snapshot at once.
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const app::App& app) {
  // The initializer order must follow the field order; the three sets start empty because their
  // sources are containers of other types, filled below.
  Seen s{app.selected_guild, app.selected_channel, app.selected_member, app.member_scroll, app.message_scroll,
         app.focus, app.should_quit, app.sending, app.status, {}, {}, {}, app.selected_message};
  s.loading_guilds = {app.loading_guild_channels.begin(), app.loading_guild_channels.end()};
  s.loading_messages = {app.loading_messages.begin(), app.loading_messages.end()};
  // Only the ids are kept, so a count that changes without being erased is not seen here.
  for (const auto& [id, count] : app.unread) s.unread.insert(id);
  return s;
}

class Dispatcher : public DispatchTest {
 protected:
  // Calling reset here gives the first test the same layout as every case that resets itself.
  Dispatcher() { reset(); }
  // A fresh App: the Action keeps no copy of it, and App is move-only.
  void reset() {
    app = app::App();
    // Only the record of sent requests is cleared, so urls() lists this case's requests; a test's
    // script is left as it was.
    transport.sent.clear();
    app.guilds = {{"1", "one"}, {"2", "two"}};
    // Server "2" has channels "20" and "21" and is marked loaded; server "1" has no channels and
    // is not.
    app.channels_by_guild["2"] = {channel("20", 0), channel("21", 0)};
    app.loaded_guilds.insert("2");
    app.dm_channels = {dm("10", "5", {user("7", "ann")})};
    // Of all channels, only "21" has its messages loaded, so a jump to any other channel has to
    // ask for its page.
    app.loaded_channels.insert("21");
    app.unread = {{"21", 3}, {"20", 1}, {"10", 2}};
    // Row 0 is the direct-message row, as the jump cases show, so rows 1 and 2 are servers "1" and
    // "2"; row 2 is selected here.
    app.selected_guild = 2;
    app.selected_channel = 1;
    // Non-zero member, scroll and message selections let the jump cases see which of them a jump
    // resets.
    app.selected_member = 4;
    app.member_scroll = 2;
    app.message_scroll = 5;
    app.selected_message = "m1";
    app.focus = app::Pane::Members;
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    // The shared base address is cut off, leaving method and path, such as "GET
    // /channels/20/messages?limit=50".
    for (const auto& r : transport.sent) out.push_back(r.method + " " + r.url.substr(std::string(rest::testing::base).size()));
    return out;
  }
};

TEST_F(Dispatcher, LocalKindsChangeOnlyWhatTheyNameAndStartNothing) {
  struct Case {
    const char* name;
    A action;
    // Turns the snapshot taken before dispatch into the expected one.
    void (*expect)(Seen&);
  } cases[] = {
      {"noop", A::Noop{}, [](Seen&) {}},
      {"switch session", A::SwitchSession{}, [](Seen&) {}},
      {"quit", A::Quit{}, [](Seen& s) { s.quit = true; }},
      {"mark read", A::MarkRead{"21"}, [](Seen& s) { s.unread.erase("21"); }},
      {"mark read without count", A::MarkRead{"99"}, [](Seen&) {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    Seen expected = seen(app);
    c.expect(expected);
    dispatch(c.action);
    EXPECT_EQ(seen(app), expected);
    // No events from run() and no sent requests show that dispatch started no task.
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(transport.sent.empty());
  }
}

TEST_F(Dispatcher, JumpsSelectAndLoadOnlyWhatIsMissing) {
  struct Case {
    const char* name;
    A::JumpTo jump;
    std::size_t guild, channel;
    app::Pane focus;
    std::vector<std::string> requests;
    std::set<std::string> loading_guilds, loading_messages, unread;
  } cases[] = {
      {"direct messages", {"__dms__", std::nullopt}, 0, 0, app::Pane::Channels, {}, {}, {}, {"21", "20", "10"}},
      {"loaded channel of a loaded server", {"2", "21"}, 2, 1, app::Pane::Messages, {}, {}, {}, {"20", "10"}},
      {"unloaded channel of a loaded server", {"2", "20"}, 2, 0, app::Pane::Messages,
       {"GET /channels/20/messages?limit=50"}, {}, {"20"}, {"21", "20", "10"}},
      {"unloaded server, channel given", {"1", "30"}, 1, 0, app::Pane::Messages,
       {"GET /guilds/1/channels", "GET /channels/30/messages?limit=50"}, {"1"}, {"30"}, {"21", "20", "10"}},
      {"unknown server keeps its row", {"9", std::nullopt}, 2, 0, app::Pane::Channels, {"GET /guilds/9/channels"},
       {"9"}, {}, {"21", "20", "10"}},
      {"direct message not loaded", {"__dms__", "10"}, 0, 0, app::Pane::Messages,
       {"GET /channels/10/messages?limit=50"}, {}, {"10"}, {"21", "20", "10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Dispatch only; the started tasks have not run yet.
    dispatch(c.jump);
    EXPECT_EQ(app.selected_guild, c.guild);
    EXPECT_EQ(app.selected_channel, c.channel);
    EXPECT_EQ(app.selected_member, 0u);
    EXPECT_EQ(app.member_scroll, 0u);
    EXPECT_EQ(app.focus, c.focus);
    // A jump resets member selection and scroll but leaves the message scroll and selected message
    // as they were.
    EXPECT_EQ(app.message_scroll, 5u) << "the message view is left alone";
    EXPECT_EQ(app.selected_message, "m1");
    const auto s = seen(app);
    EXPECT_EQ(s.loading_guilds, c.loading_guilds) << "marked before the task starts";
    EXPECT_EQ(s.loading_messages, c.loading_messages);
    EXPECT_EQ(s.unread, c.unread);
    EXPECT_TRUE(transport.sent.empty()) << "the dispatcher itself sends nothing";
    // Runs the tasks; only now do requests reach the transport.
    run();
    EXPECT_EQ(urls(), c.requests);
  }
}

// A forum and a media channel hold threads, not messages: a jump there opens their list as
// entering them from the channel pane does.
TEST_F(Dispatcher, JumpsToAForumListItsThreads) {
  // Types 15 and 16 are the two channel types the comment above calls forum and media.
  for (const std::uint8_t type : {std::uint8_t{15}, std::uint8_t{16}}) {
    SCOPED_TRACE(int{type});
    reset();
    app.channels_by_guild["2"].push_back(channel("22", type, 5));
    dispatch(A::JumpTo{"2", "22"});
    EXPECT_EQ(app.selected_guild, 2u);
    ASSERT_NE(app.current_channel(), nullptr);
    EXPECT_EQ(app.current_channel()->id, "22");
    EXPECT_EQ(app.focus, app::Pane::Channels);
    ASSERT_TRUE(app.forum_modal);
    EXPECT_EQ(app.forum_modal->channel_id, "22");
    EXPECT_TRUE(app.forum_modal->loading);
    // No message page load is started for it.
    EXPECT_TRUE(app.loading_messages.empty());
    run();
    ASSERT_FALSE(urls().empty());
    // rfind at position 0 is a prefix check, so the query after "threads/" is left unchecked.
    EXPECT_EQ(urls().front().rfind("GET /channels/22/threads/", 0), 0u) << urls().front();
  }
}

// Server "1" is not loaded; the second jump finds it already in loading_guild_channels and starts
// nothing more, not even a second messages request.
TEST_F(Dispatcher, TwoQuickJumpsToOneServerAskOnce) {
  dispatch(A::JumpTo{"1", "30"});
  dispatch(A::JumpTo{"1", "30"});
  EXPECT_EQ(app.loading_guild_channels.size(), 1u);
  const auto events = run();
  EXPECT_EQ(urls(), (std::vector<std::string>{"GET /guilds/1/channels", "GET /channels/30/messages?limit=50"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<AppEvent::GuildChannels>(events[0].kind).guild_id, "1");
  EXPECT_EQ(std::get<AppEvent::Messages>(events[1].kind).channel_id, "30");
}

TEST_F(Dispatcher, LoadsAskEvenWhenLoadedOrInFlight) {
  // Answers go out in request order: the first load gets one channel, the second a 500.
  transport.script = {{200, {}, R"([{"id": "20", "type": 0, "name": "general"}])"}, {500, {}, ""}};
  // Unlike a jump, an explicit load asks again, for a server that is loaded and while a load of it
  // is still in flight.
  dispatch(A::LoadGuildChannels{"2"});
  dispatch(A::LoadGuildChannels{"2"});
  EXPECT_TRUE(app.loading_guild_channels.contains("2"));
  const auto events = run();
  ASSERT_EQ(events.size(), 2u);
  const auto& first = std::get<AppEvent::GuildChannels>(events[0].kind);
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.result->at(0).name, std::optional<std::string>("general"));
  const auto& second = std::get<AppEvent::GuildChannels>(events[1].kind);
  ASSERT_FALSE(second.result);
  EXPECT_EQ(second.result.error().chain(), "HTTP status server error (500 Internal Server Error) for url (" +
                                               std::string(rest::testing::base) + "/guilds/2/channels)")
      << "only the outermost message travels";
}

TEST_F(Dispatcher, OlderPagesAskBeforeTheOldestAndChangeNothing) {
  const Seen before = seen(app);
  // An older page sets no loading flag, so the App snapshot stays the same.
  dispatch(A::LoadOlder{"21", "500"});
  EXPECT_EQ(seen(app), before);
  const auto events = run();
  EXPECT_EQ(urls(), std::vector<std::string>{"GET /channels/21/messages?before=500&limit=50"});
  const auto& older = only<AppEvent::OlderMessages>(events);
  EXPECT_EQ(older.channel_id, "21");
  ASSERT_TRUE(older.result);
  // The page asked for comes back empty.
  EXPECT_TRUE(older.result->empty());
}

// Reloads asked while the channel's latest page is on its way ask nothing more, so that they
// never take the request permits that sends need; once it has landed, a reload asks again.
TEST_F(Dispatcher, AReloadWhileTheLatestPageIsOnItsWayAsksNothingMore) {
  // Only the first of the twelve reloads starts a request; the others see the flag set by it.
  for (int i = 0; i < 12; ++i) dispatch(A::LoadMessages{"21"});
  EXPECT_TRUE(app.loading_messages.contains("21"));
  auto events = run();
  EXPECT_EQ(urls(), std::vector<std::string>{"GET /channels/21/messages?limit=50"});
  ASSERT_EQ(events.size(), 1u);
  // Applying the landed page clears the loading flag, which lets the next reload ask again.
  apply(app, std::get<AppEvent::Messages>(std::move(events[0].kind)));
  EXPECT_FALSE(app.loading_messages.contains("21"));
  dispatch(A::LoadMessages{"21"});
  run();
  EXPECT_EQ(urls().size(), 2u) << "a reload after the page landed asked nothing";
}

TEST_F(Dispatcher, ATaskWhoseLoopHasEndedDropsItsEvent) {
  dispatch(A::LoadMessages{"21"});
  { auto gone = std::move(loop.second); }
  // io.run() drives the task directly, since no receiving end is left to collect events from.
  io.run();
  EXPECT_EQ(transport.sent.size(), 1u) << "the request still finishes";
}

TEST(Nonce, IsLowercaseHexWithoutLeadingZeros) {
  EXPECT_EQ(nonce_text(0), "0");
  EXPECT_EQ(nonce_text(255), "ff");
  EXPECT_EQ(nonce_text(0xffffffffffffffffULL), "ffffffffffffffff");
  EXPECT_EQ(nonce_text(0x0abcULL), "abc");
  std::set<std::string> seen_nonces;
  for (int i = 0; i < 64; ++i) {
    const auto nonce = generate_nonce();
    // Parsing the nonce as hex and printing it again must give the same text, so each generated
    // nonce is in nonce_text form.
    EXPECT_EQ(nonce, nonce_text(std::stoull(nonce, nullptr, 16)));
    seen_nonces.insert(nonce);
  }
  // More than 60 distinct values out of 64 is a loose check on spread that allows rare repeats.
  EXPECT_GT(seen_nonces.size(), 60u);
}

}  // namespace
}  // namespace kestrel::main
