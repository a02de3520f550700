/*
 * Checks the user actions behind the profile popup: opening a profile, opening a DM, blocking,
 * saving a note, muting, unfriending and closing. Dispatch changes only the popup, never the
 * shared status line. Any request goes out only when the started tasks run, through a routed
 * transport keyed by "METHOD target". open_popup fills every popup field with a non-default value,
 * so a reset or a kept field shows in the assertions. The DELETE relationship route answers 500 to
 * exercise the failure path.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main/dispatch/dispatch_fixture.hpp"
#include "main/dispatch/routed_transport.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;

// The routes cover every request these tests expect. A 204 with an empty body stands for a reply
// with no content.
class UserArms : public testing::DispatchTest {
 protected:
  UserArms() {
    rest = testing::make_rest(routed, time);
    routed.routes = {
        {"GET /users/7/profile?with_mutual_guilds=true", {200, {}, R"({"user": {"id": "7", "username": "ann"}})"}},
        {"GET /users/@me/notes/7", {200, {}, R"({"note": "tea"})"}},
        {"POST /users/@me/channels", {200, {}, R"({"id": "70", "type": 1})"}},
        {"PUT /users/@me/notes/7", {204, {}, ""}},
        {"PUT /users/@me/relationships/7", {204, {}, ""}},
        {"DELETE /users/@me/relationships/7", {500, {}, ""}},
    };
  }
  // A popup for user 8 in the middle of things.
  void open_popup() {
    // Each field gets a non-default value (user "8", a draft note, status "blocked", button 3) so
    // that any reset is visible.
    app.profile = app::ProfileView{};
    app.profile->user_id = "8";
    app.profile->note_input = "draft";
    app.profile->status = "blocked";
    app.profile->note_loaded = true;
    app.profile->editing_note = true;
    app.profile->button = 3;
  }
  testing::RoutedTransport routed;
};

// Checks that opening a profile replaces the old popup wholesale and sends two requests whose
// order is not fixed.
TEST_F(UserArms, OpeningAProfileReplacesThePopupAndAsksForProfileAndNoteSideBySide) {
  open_popup();
  app.status = "kept";
  dispatch(A::OpenProfile{"7"});
  ASSERT_TRUE(app.profile);
  const auto& view = *app.profile;
  EXPECT_EQ(view.user_id, "7");
  EXPECT_TRUE(view.loading);
  EXPECT_TRUE(view.note_input.empty());
  // Everything carried over from user 8's popup must be cleared, including the status left by
  // open_popup.
  EXPECT_FALSE(view.note_loaded || view.editing_note || view.busy || view.error || view.profile || view.status);
  EXPECT_EQ(view.button, 0);
  EXPECT_EQ(app.status, "kept");
  EXPECT_TRUE(routed.sent.empty()) << "the dispatcher itself sends nothing";

  const auto events = run();
  std::vector<std::string> sent = routed.sent;
  // Sorted because the two requests run side by side and may go out in either order.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"GET /users/7/profile?with_mutual_guilds=true", "GET /users/@me/notes/7"}));
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    // Events are told apart by variant type rather than position, since their order is not fixed
    // either.
    if (const auto* loaded = std::get_if<AppEvent::ProfileLoaded>(&event.kind)) {
      EXPECT_EQ(loaded->user_id, "7");
      ASSERT_TRUE(loaded->result);
      EXPECT_EQ(loaded->result->user.username, "ann");
    } else {
      const auto& note = std::get<AppEvent::NoteLoaded>(event.kind);
      EXPECT_EQ(note.user_id, "7");
      EXPECT_EQ(note.result, Result<std::string>("tea"));
    }
  }
}

TEST_F(UserArms, OpeningADirectMessageClosesThePopupAndAsksEveryTime) {
  open_popup();
  // A DM channel with user 7 is already known, yet the request is still sent.
  app.dm_channels = {app::testing::dm("70", "5", {app::testing::user("7", "ann")})};
  dispatch(A::OpenDm{"7"});
  EXPECT_FALSE(app.profile);
  EXPECT_EQ(app.status, "opening DM…");
  const auto events = run();
  const auto& opened = only<AppEvent::DmOpened>(events);
  ASSERT_TRUE(opened.result);
  EXPECT_EQ(opened.result->id, "70");
  EXPECT_EQ(routed.sent, std::vector<std::string>{R"(POST /users/@me/channels {"recipients":["7"]})"});
}

// Each action runs with the popup open and again with it closed. The request must be the same both
// times, and only the popup's notice and busy flag differ.
TEST_F(UserArms, PopupArmsShowTheirRequestOnlyWhenThePopupIsOpen) {
  struct Case {
    const char* name;
    A action;
    std::optional<std::string> notice;  // in the open popup
    bool busy;
    std::vector<std::string> sent;
  } cases[] = {
      {"block", A::BlockUser{"7"}, "blocking…", true, {R"(PUT /users/@me/relationships/7 {"type":2})"}},
      {"save note", A::SetNote{"7", "likes tea"}, "saving note…", true, {R"(PUT /users/@me/notes/7 {"note":"likes tea"})"}},
      {"save empty note", A::SetNote{"7", ""}, "saving note…", true, {R"(PUT /users/@me/notes/7 {"note":""})"}},
      {"mute", A::MuteUser{"7"}, "mute requires unstable Discord API — not yet wired", false, {}},
      {"unfriend", A::Unfriend{"7"}, "blocked", false, {"DELETE /users/@me/relationships/7"}},
  };
  for (const auto& c : cases) {
    for (const bool open : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (open ? ", popup open" : ", popup closed"));
      // The App is rebuilt for every run because the open variant changes the popup.
      app = app::App();
      routed.sent.clear();
      app.status = "kept";
      if (open) open_popup();
      dispatch(c.action);
      EXPECT_EQ(app.status, "kept");
      if (open) {
        ASSERT_TRUE(app.profile);
        EXPECT_EQ(app.profile->status, c.notice);
        EXPECT_EQ(app.profile->busy, c.busy);
        EXPECT_EQ(app.profile->note_input, "draft") << "the note being edited stays";
        EXPECT_TRUE(app.profile->editing_note);
      } else {
        EXPECT_FALSE(app.profile);
      }
      const auto events = run();
      EXPECT_EQ(routed.sent, c.sent) << "sent whether the popup is open or not";
      // Every request yields exactly one event, so the counts match; mute yields zero of each.
      EXPECT_EQ(events.size(), c.sent.size());
    }
  }
}

TEST_F(UserArms, OutcomesCarryTheUserAndOnlyTheOuterMessage) {
  dispatch(A::BlockUser{"7"});
  dispatch(A::Unfriend{"7"});
  const auto events = run();
  ASSERT_EQ(events.size(), 2u);
  // Indexed by position: the block event is expected first and the unfriend event second.
  const auto& blocked = std::get<AppEvent::UserBlocked>(events[0].kind);
  EXPECT_EQ(blocked.user_id, "7");
  EXPECT_TRUE(blocked.result);
  const auto& unfriended = std::get<AppEvent::Unfriended>(events[1].kind);
  EXPECT_EQ(unfriended.user_id, "7");
  ASSERT_FALSE(unfriended.result);
  // chain() is expected to be only the outer HTTP message for the 500, with no body text added.
  EXPECT_EQ(unfriended.result.error().chain(), "HTTP status server error (500 Internal Server Error) for url (" +
                                                   std::string(rest::testing::base) + "/users/@me/relationships/7)");
}

TEST_F(UserArms, ClosingTheProfileSendsNothing) {
  open_popup();
  dispatch(A::CloseProfile{});
  EXPECT_FALSE(app.profile);
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(routed.sent.empty());
}

}  // namespace
}  // namespace kestrel::main
