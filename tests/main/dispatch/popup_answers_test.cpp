/*
 * Tests that an answer arriving after its popup was closed with Esc leaves a newer popup of the
 * same kind alone, for join, group, invite, new channel and edit popups. The fixture drives the
 * app only through input::handle_key, so popups are opened, typed into and submitted with the same
 * keys a user presses. dispatch hands the resulting action to a scripted transport; run collects
 * the answers as AppEvents, which apply_answer feeds back through apply. Each kind is tried
 * refused and succeeded, with and without the newer popup asking too, giving 5 × 2 × 2 = 20 runs,
 * and fill resets app and transport before each run so none leaks into the next.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

#include "input/handle_key.hpp"
#include "input/popup_openers.hpp"
#include "main/dispatch/dispatch_fixture.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

using testing::DispatchTest;
using testing::own_message;
using namespace app::testing;
using term::KeyCode;

// A popup of each kind asks, through its keys and the dispatcher, and is closed with Esc while
// the request is under way; a second popup of the same kind is opened and typed into, and may
// ask in turn; then the first request's answer comes, and the second's after it.
class PopupAnswers : public DispatchTest {
 protected:
  // Fills the state once for tests that do not call fill themselves.
  PopupAnswers() { fill(); }
  // Replaces the whole App and clears what the transport sent. Then it sets up a known user "ann"
  // (id 7), one guild, and a DM channel "8" holding own message "2" for the edit popup.
  void fill() {
    app = app::App{};
    transport.sent.clear();
    app.me = user("42", "me");
    app.guilds = {{"2", "two"}};
    app.users["7"] = user("7", "ann");
    app.dm_channels = {dm("8", "2", {user("7", "ann")})};
    app.messages_by_channel["8"] = {own_message("2", "8", "two")};
    // A status other than "before" shows that an answer wrote to it.
    app.status = "before";
  }
  // Presses each character as a key, but returns only the action of the last key. An earlier key's
  // action, such as a Space picking a user, takes effect only through the app state it changes.
  app::Action type(std::string_view text) {
    app::Action last;
    for (const char c : text) last = input::handle_key(app, term::char_key(static_cast<char32_t>(c)));
    return last;
  }
  app::Action key(KeyCode code) { return input::handle_key(app, term::named_key(code)); }
  // Accepts only the answer kinds these popups ask for; any other kind fails the test.
  void apply_answer(AppEvent event) {
    std::visit(app::Overloaded{
                   [&](AppEvent::InviteJoined& e) { apply(app, std::move(e)); },
                   [&](AppEvent::GroupCreated& e) { apply(app, std::move(e)); },
                   [&](AppEvent::RecipientsAdded& e) { apply(app, std::move(e)); },
                   [&](AppEvent::ChannelCreated& e) { apply(app, std::move(e)); },
                   [&](AppEvent::MessageEdited& e) { apply(app, std::move(e)); },
                   [](auto&) { ADD_FAILURE() << "an answer of another kind"; },
               },
               event.kind);
  }
};

TEST_F(PopupAnswers, ALateAnswerLeavesANewerPopupOfItsKindAloneAndTellsTheStatus) {
  // One popup kind: how to open it, what to type into it, and how to read its form and its text
  // back from the app.
  struct Kind {
    const char* name;
    std::function<void(app::App&)> open;
    const char* first_typed;  // what the first popup asks with (a Space picks a user)
    std::function<const app::FormState*(const app::App&)> form;  // the open popup's form; null when none
    std::function<std::string(const app::App&)> field;         // the open popup's text
    rest::testing::Canned success;
    const char* succeeded;  // the status once the first request succeeded
    const char* refused;    // ... once it was refused
  };
  const std::string refusal = R"({"message": "Missing Access", "code": 50001})";
  const Kind kinds[] = {
      {"join", [](app::App& a) { input::open_join_modal(a); }, "abc",
       [](const app::App& a) { return a.join_modal ? &a.join_modal->form : nullptr; },
       [](const app::App& a) { return a.join_modal->input; },
       {200, {}, R"({"guild": {"id": "3", "name": "three"}})"}, "joined server", "join: Missing Access (50001)"},
      {"group", [](app::App& a) { input::open_user_picker(a, std::nullopt); }, "ann ",
       [](const app::App& a) { return a.user_picker ? &a.user_picker->form : nullptr; },
       [](const app::App& a) { return a.user_picker->query; },
       {200, {}, R"({"id": "g9", "type": 3, "recipients": [{"id": "7", "username": "ann"}]})"}, "group created",
       "group: Missing Access (50001)"},
      {"invite", [](app::App& a) { input::open_user_picker(a, "grp"); }, "ann ",
       [](const app::App& a) { return a.user_picker ? &a.user_picker->form : nullptr; },
       [](const app::App& a) { return a.user_picker->query; }, {204, {}, ""}, "invited to group",
       "invite: Missing Access (50001)"},
      {"new channel",
       [](app::App& a) {
         // The new-channel popup opens with '+' while the Channels pane is focused and a guild is
         // selected.
         a.focus = app::Pane::Channels;
         a.selected_guild = 1;
         input::handle_key(a, term::char_key(U'+'));
       },
       "lobby", [](const app::App& a) { return a.create_channel ? &a.create_channel->form : nullptr; },
       [](const app::App& a) { return a.create_channel->name; },
       {201, {}, R"({"id": "5000", "type": 0, "name": "lobby", "guild_id": "2"})"}, "channel created",
       "new channel: Missing Access (50001)"},
      {"edit, the same message again",
       [](app::App& a) {
         // An edit's echo on the Gateway settles the message before the answer comes, so it can
         // be edited again meanwhile.
         for (types::Message& m : a.messages_by_channel["8"]) m.pending = false;
         // The edit popup opens with 'e' in Normal mode on the selected message "2", the own
         // message that fill adds.
         a.focus = app::Pane::Messages;
         a.selected_message = "2";
         a.mode = app::Mode::Normal;
         input::handle_key(a, term::char_key(U'e'));
       },
       " first", [](const app::App& a) { return a.editing ? &a.editing->form : nullptr; },
       [](const app::App& a) { return a.editing->text; },
       {200, {}, R"({"id": "2", "channel_id": "8", "author": {"id": "42", "username": "me"}, "content": "two first",
                     "timestamp": "2024-01-01T00:00:00+00:00"})"},
       "edit saved", "edit: Missing Access (50001) · @ann"},
  };
  for (const Kind& kind : kinds) {
    for (const bool refused : {true, false}) {
      for (const bool newer_asked : {false, true}) {
        SCOPED_TRACE(fmt::format("{}, {}{}", kind.name, refused ? "refused" : "succeeded",
                                 newer_asked ? ", the newer popup asking too" : ""));
        fill();
        // The transport answers the single scripted request with the 403 refusal or with the
        // kind's success.
        transport.script = {refused ? rest::testing::Canned{403, {}, refusal} : kind.success};
        kind.open(app);
        ASSERT_TRUE(kind.form(app));
        type(kind.first_typed);
        const app::Action asked = key(KeyCode::Enter);
        // A Noop would mean the popup did not ask, so nothing would be under way for Esc to
        // abandon.
        ASSERT_FALSE(asked.is<app::Action::Noop>());
        dispatch(asked);
        EXPECT_TRUE(kind.form(app)->busy);
        key(KeyCode::Esc);
        ASSERT_FALSE(kind.form(app)) << "Esc closes the popup while its request is under way";

        kind.open(app);
        ASSERT_TRUE(kind.form(app));
        // The newer popup gets either the same input, so it can ask as well, or "zed", which only
        // sits in its field.
        type(newer_asked ? kind.first_typed : "zed");
        const std::string typed = kind.field(app);
        if (newer_asked) dispatch(key(KeyCode::Enter));
        // Answers come in dispatch order: the old popup's first, then the newer one's when it
        // asked.
        std::vector<AppEvent> answers = run();
        ASSERT_EQ(answers.size(), newer_asked ? 2u : 1u);

        apply_answer(std::move(answers[0]));
        const app::FormState* form = kind.form(app);
        // Continue instead of asserting, because reading the field below would dereference a
        // missing popup.
        if (!form) {
          ADD_FAILURE() << "the old request's answer closed the newer popup";
          continue;
        }
        EXPECT_EQ(kind.field(app), typed) << "what was typed into the newer popup is lost";
        EXPECT_FALSE(form->error) << "the old request's refusal filled the newer popup";
        // The newer popup is busy only if it asked; the old answer must not clear that.
        EXPECT_EQ(form->busy, newer_asked);
        // The old request's outcome is still reported, in the status line instead of the popup.
        EXPECT_EQ(app.status, refused ? kind.refused : kind.succeeded) << "the status does not tell";
        if (!newer_asked) continue;

        apply_answer(std::move(answers[1]));  // the newer popup's own answer reaches it
        // A refusal shows on the newer popup's own form and ends its busy state; a success closes
        // it.
        if (refused) {
          ASSERT_TRUE(kind.form(app));
          EXPECT_TRUE(kind.form(app)->error);
          EXPECT_FALSE(kind.form(app)->busy);
        } else {
          EXPECT_FALSE(kind.form(app)) << "its own success leaves it open";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::main
