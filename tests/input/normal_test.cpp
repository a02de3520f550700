/*
 * Table-driven checks of normal-mode key handling. Each Case mutates a fresh sample_app, feeds its
 * keys through handle_key in order, compares the description of the action returned by the last
 * key, and runs a predicate over the final state. run applies one Case. Each TEST builds an array
 * of cases for one area (pane focus, Enter per pane, message keys, confirmations and forms) and
 * runs them in turn, so no state passes between cases. Actions from earlier keys are dropped, so
 * multi-key cases are judged by the resulting state plus the final action.
 */
#include <functional>

#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using app::Pane;
using term::KeyCode;

struct Case {
  const char* name;
  std::function<void(app::App&)> setup;
  std::vector<term::KeyEvent> keys;  // the action of the last one is checked
  // Compared with describe() of the last action, such as "Noop" or "LoadGuildChannels(g2)", so the
  // action's parameters must match as text too.
  std::string action;
  // Checks side effects the action string cannot show, such as focus, mode or an opened popup;
  // cases that care only about the action return true.
  std::function<bool(const app::App&)> after;
};

void run(const Case& c) {
  // The trace labels any failure with the case's name, since all cases of a TEST share one loop.
  SCOPED_TRACE(c.name);
  // A fresh sample for every case keeps one case's setup and key effects out of the next.
  app::App app = sample_app();
  c.setup(app);
  app::Action last;
  // Each returned action overwrites the previous one, so only the final key's action is compared;
  // earlier keys count only through the state they leave.
  for (const term::KeyEvent& k : c.keys) last = handle_key(app, k);
  EXPECT_EQ(describe(last), c.action);
  EXPECT_TRUE(c.after(app));
}

// Builds a setup that shows channel t1 and selects the message with the given id. The id is
// captured by value because the returned lambda runs after this call has returned. Cases that need
// more call on_messages(id)(a) first and then adjust the app.
const auto on_messages = [](std::string selected) {
  return [selected](app::App& a) {
    show_channel(a, "t1");
    // The id is not checked here: "m9" selects no message present in t1, and the delete case then
    // treats that selection as no message.
    a.selected_message = selected;
  };
};

// Tab cycles the panes and wraps from Members back to Servers, while l and h stop at the last and
// first pane; g pressed twice jumps to the top of the focused list.
TEST(NormalMode, PanesAndFocus) {
  // In "g j g", j moves the channel from 1 to 2 and the final g only sets pending_g again, so any
  // key between two g presses cancels the jump.
  const Case cases[] = {
      {"Tab cycles back to the servers", [](app::App& a) { a.focus = Pane::Members; }, {named_key(KeyCode::Tab)}, "Noop",
       [](const app::App& a) { return a.focus == Pane::Servers; }},
      {"Tab reaches the members pane, shown or not", [](app::App& a) { a.focus = Pane::Messages; },
       {named_key(KeyCode::Tab)}, "Noop", [](const app::App& a) { return a.focus == Pane::Members; }},
      {"l reaches the members pane and stays", [](app::App& a) { a.focus = Pane::Messages; }, {char_key('l'), char_key('l')},
       "Noop", [](const app::App& a) { return a.focus == Pane::Members; }},
      {"h stays on the servers", [](app::App&) {}, {char_key('h')}, "Noop",
       [](const app::App& a) { return a.focus == Pane::Servers; }},
      {"Enter on a hidden members pane opens a profile",
       [](app::App& a) {
         show_channel(a, "t1");
         a.focus = Pane::Members;
         // The members pane is hidden yet focused; member index 0 is expected to yield
         // OpenProfile(u2), while the next case's index 9 lies past the list and gives Noop.
         a.selected_member = 0;
       },
       {named_key(KeyCode::Enter)}, "OpenProfile(u2)", [](const app::App&) { return true; }},
      {"Enter on the members pane past the list", [](app::App& a) { show_channel(a, "t1"); a.focus = Pane::Members; a.selected_member = 9; },
       {named_key(KeyCode::Enter)}, "Noop", [](const app::App&) { return true; }},
      {"g j g does not jump",
       [](app::App& a) { a.focus = Pane::Channels; a.selected_guild = 1; a.loaded_channels.insert("t2"); a.selected_channel = 1; },
       {char_key('g'), char_key('j'), char_key('g')}, "Noop",
       [](const app::App& a) { return a.selected_channel == 2 && a.pending_g; }},
      {"gg on the channels goes to the top", [](app::App& a) { a.focus = Pane::Channels; a.selected_guild = 1; a.selected_channel = 2; },
       {char_key('g'), char_key('g')}, "Noop", [](const app::App& a) { return a.selected_channel == 0 && !a.pending_g; }},
      {"gg on the messages scrolls to the top and asks for nothing", on_messages("m2"), {char_key('g'), char_key('g')}, "Noop",
       [](const app::App& a) { return a.message_scroll == 32767 && a.loading_older.empty(); }},
      {"gg on the servers selects the direct-message row", [](app::App& a) { a.selected_guild = 2; a.selected_channel = 3; },
       {char_key('g'), char_key('g')}, "Noop", [](const app::App& a) { return a.selected_guild == 0 && a.selected_channel == 0; }},
      {"? opens help", [](app::App&) {}, {char_key('?')}, "Noop", [](const app::App& a) { return a.help_open; }},
      {": enters command mode with an empty line", [](app::App& a) { a.command_line = "old"; }, {char_key(':')}, "Noop",
       [](const app::App& a) { return a.mode == app::Mode::Command && a.command_line.empty(); }},
      {"/ opens the finder", [](app::App&) {}, {char_key('/')}, "Noop",
       [](const app::App& a) { return a.finder && !a.finder->items.empty(); }},
      {"J opens the join popup on any pane", [](app::App& a) { a.focus = Pane::Members; }, {char_key('J')}, "Noop",
       [](const app::App& a) { return a.join_modal && a.join_modal->input.empty(); }},
  };
  for (const Case& c : cases) run(c);
}

// Enter acts by pane and row: it moves focus off the direct-message row, loads a server's channels
// unless a load is in flight, marks a loaded text channel read or loads a new one, and opens the
// matching popup for voice channels, forums and messages with images.
TEST(NormalMode, EnterByPane) {
  const Case cases[] = {
      {"on the direct-message row only the focus moves", [](app::App&) {}, {named_key(KeyCode::Enter)}, "Noop",
       [](const app::App& a) { return a.focus == Pane::Channels; }},
      {"on a new server", [](app::App& a) { a.selected_guild = 2; }, {named_key(KeyCode::Enter)}, "LoadGuildChannels(g2)",
       [](const app::App& a) { return a.focus == Pane::Channels; }},
      {"on a server in flight", [](app::App& a) { a.selected_guild = 2; a.loading_guild_channels.insert("g2"); },
       {named_key(KeyCode::Enter)}, "Noop", [](const app::App&) { return true; }},
      {"on a loaded text channel marks it read", [](app::App& a) { show_channel(a, "t1"); a.focus = Pane::Channels; a.message_scroll = 4; },
       {named_key(KeyCode::Enter)}, "MarkRead(t1)",
       [](const app::App& a) { return a.focus == Pane::Messages && a.message_scroll == 0; }},
      {"on a new text channel loads it", [](app::App& a) { show_channel(a, "t2"); a.focus = Pane::Channels; },
       {named_key(KeyCode::Enter)}, "LoadMessages(t2)", [](const app::App&) { return true; }},
      {"on a voice channel opens the call popup without ringing",
       [](app::App& a) { show_channel(a, "v1"); a.focus = Pane::Channels; }, {named_key(KeyCode::Enter)},
       "JoinVoice(v1,g1,quiet)",
       [](const app::App& a) {
         // Enter on a voice channel keeps focus on the channel list; the popup carries the channel
         // and guild ids, is not a direct-message call, and in the sample takes the channel's id
         // as its title.
         return a.focus == Pane::Channels && a.voice_modal && a.voice_modal->channel_id == "v1" &&
                a.voice_modal->guild_id == "g1" && !a.voice_modal->dm_call && a.voice_modal->title == "v1";
       }},
      {"on a forum lists its threads", [](app::App& a) { show_channel(a, "f1"); a.focus = Pane::Channels; },
       {named_key(KeyCode::Enter)}, "ListForumThreads(f1)",
       [](const app::App& a) { return a.forum_modal && a.forum_modal->loading && a.forum_modal->name == "f1"; }},
      {"on a message with images opens the viewer", on_messages("m1"), {named_key(KeyCode::Enter)},
       "FetchImage(https://cdn/cat.png)",
       [](const app::App& a) {
         // The viewer opens with one URL and the name cat.png, and the mode stays Normal, unlike
         // m2 without images, where Enter switches to Insert.
         return a.image_viewer && a.image_viewer->urls.size() == 1 &&
                a.image_viewer->names == std::vector<std::string>{"cat.png"} && a.mode == app::Mode::Normal;
       }},
      {"on a message without images starts writing", on_messages("m2"), {named_key(KeyCode::Enter)}, "Noop",
       [](const app::App& a) { return a.mode == app::Mode::Insert; }},
  };
  for (const Case& c : cases) run(c);
}

// In the sample, m1 is another user's message by Bob, m2 is the user's own with text "mine", and
// m3 has an edit on its way.
TEST(NormalMode, MessageKeys) {
  const Case cases[] = {
      {"r replies", on_messages("m1"), {char_key('r')}, "Noop",
       [](const app::App& a) {
         // A reply records the target's id and author and switches to Insert so the reply can be
         // typed at once.
         return a.reply_to && a.reply_to->message_id == "m1" && a.reply_to->author == "Bob" &&
                a.mode == app::Mode::Insert;
       }},
      {"d asks before deleting", on_messages("m2"), {char_key('d')}, "Noop",
       [](const app::App& a) { return a.pending_delete && a.pending_delete->preview == "mine" && a.mode == app::Mode::Normal; }},
      {"e edits an own message", on_messages("m2"), {char_key('e')}, "Noop",
       [](const app::App& a) { return a.editing && a.editing->text == "mine" && a.mode == app::Mode::Insert; }},
      {"e edits again a message whose edit is on its way", on_messages("m3"), {char_key('e')}, "Noop",
       [](const app::App& a) { return a.editing && a.editing->message_id == "m3" && a.mode == app::Mode::Insert; }},
      {"e refuses another user's message", on_messages("m1"), {char_key('e')}, "Noop",
       [](const app::App& a) { return !a.editing && a.status == "can't edit — not your message or still pending"; }},
      {"e refuses in an encrypted channel",
       [](app::App& a) { on_messages("m2")(a); a.pgp_channels.insert("t1"); }, {char_key('e')}, "Noop",
       [](const app::App& a) { return !a.editing && a.mode == app::Mode::Normal && a.status == "can't edit — encrypted channel"; }},
      {"e without a known own user does nothing", [](app::App& a) { on_messages("m2")(a); a.me.reset(); }, {char_key('e')},
       "Noop", [](const app::App& a) { return !a.editing && a.status.empty(); }},
      {"v on a message without images", on_messages("m2"), {char_key('v')}, "Noop",
       [](const app::App& a) { return !a.image_viewer; }},
      {"d asks for a copy still being sent too: the dispatcher refuses it if it is still sending",
       [](app::App& a) {
         on_messages("n1")(a);
         // n1 is selected before it exists; appending an unsent copy with that id, authored by the
         // current user, makes the selection resolve to it.
         a.messages_by_channel["t1"].push_back(app::testing::unsent_copy("n1", "t1", *a.me));
       },
       {char_key('d')}, "Noop",
       [](const app::App& a) { return a.pending_delete && a.pending_delete->message_id == "n1" && a.status.empty(); }},
      {"d on a failed copy asks, as its removal is the user's call",
       [](app::App& a) {
         on_messages("n1")(a);
         a.messages_by_channel["t1"].push_back(app::testing::unsent_copy("n1", "t1", *a.me));
         a.messages_by_channel["t1"].back().pending = false;
         // The same copy is switched from pending to failed; d must still ask rather than drop it.
         a.messages_by_channel["t1"].back().failed = true;
       },
       {char_key('d')}, "Noop", [](const app::App& a) { return a.pending_delete && a.pending_delete->message_id == "n1"; }},
      {"d on a message whose edit is pending asks", on_messages("m3"), {char_key('d')}, "Noop",
       [](const app::App& a) { return a.pending_delete && a.pending_delete->message_id == "m3"; }},
      {"a selection whose message is gone is no message", on_messages("m9"), {char_key('d')}, "Noop",
       [](const app::App& a) { return !a.pending_delete; }},
      {"Esc drops the reply first", [](app::App& a) { on_messages("m2")(a); a.reply_to = app::ReplyTo{}; },
       {named_key(KeyCode::Esc)}, "Noop", [](const app::App& a) { return !a.reply_to && a.selected_message; }},
      {"Esc then clears the selection", [](app::App& a) { on_messages("m2")(a); a.message_scroll = 5; },
       {named_key(KeyCode::Esc)}, "Noop", [](const app::App& a) { return !a.selected_message && a.message_scroll == 0; }},
      {"i on a voice channel does nothing", [](app::App& a) { show_channel(a, "v1"); }, {char_key('i')}, "Noop",
       [](const app::App& a) { return a.mode == app::Mode::Normal; }},
  };
  for (const Case& c : cases) run(c);
}

// D and + depend on the selection: D asks to leave a server or a group, and does nothing on the
// direct-message row or a server channel, while + opens the new-channel form only in a server's
// channel list.
TEST(NormalMode, QuestionsAndForms) {
  const Case cases[] = {
      {"D on a server asks to leave", [](app::App& a) { a.selected_guild = 2; }, {char_key('D')}, "Noop",
       [](const app::App& a) { return a.leave_confirm && a.leave_confirm->guild_id == "g2" && a.leave_confirm->name == "Beta"; }},
      {"D on the direct-message row does nothing", [](app::App&) {}, {char_key('D')}, "Noop",
       [](const app::App& a) { return !a.leave_confirm && !a.close_confirm; }},
      {"D on a group asks to leave it",
       [](app::App& a) { show_dm(a, "grp"); a.focus = Pane::Channels; }, {char_key('D')}, "Noop",
       [](const app::App& a) { return a.close_confirm && a.close_confirm->is_group && a.close_confirm->name == "team"; }},
      {"D on a server channel does nothing", [](app::App& a) { show_channel(a, "t1"); a.focus = Pane::Channels; },
       {char_key('D')}, "Noop", [](const app::App& a) { return !a.close_confirm; }},
      {"+ in a server's channels opens the form", [](app::App& a) { a.selected_guild = 3; a.focus = Pane::Channels; },
       {char_key('+')}, "Noop",
       [](const app::App& a) { return a.create_channel && a.create_channel->guild_id == "g3" && a.create_channel->kind == 0; }},
      {"+ on the direct-message list does nothing", [](app::App& a) { a.focus = Pane::Channels; }, {char_key('+')}, "Noop",
       [](const app::App& a) { return !a.create_channel; }},
  };
  for (const Case& c : cases) run(c);
}

}  // namespace
}  // namespace kestrel::input
