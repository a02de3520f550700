/*
 * Checks the keys of the voice call popup. call_app opens the popup on channel v1 of guild g1,
 * with two participants listed. Each check sends keys through handle_voice_modal, then looks at
 * the popup's fields and the Action returned. One side moves over participants and toggles mute
 * and deafen, the other edits and scrolls the call chat, and Esc or q leaves the call.
 */
#include <gtest/gtest.h>

#include "input/voice_modal.hpp"
#include "support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

app::App call_app() {
  app::App app = sample_app();
  app.voice_modal = app::VoiceModal{};
  app.voice_modal->channel_id = "v1";
  app.voice_modal->guild_id = "g1";
  // Two participants, so the selection can only be 0 or 1.
  app.voice_participants["v1"] = {{"u2"}, {"me"}};
  return app;
}

TEST(CallKeys, ParticipantsSide) {
  app::App app = call_app();
  // k at 0 stays at 0, j goes to 1, Down stays at 1 (the last row), and Up returns to 0.
  for (const auto& [k, want] : std::vector<std::pair<term::KeyEvent, std::size_t>>{
           {char_key(U'k'), 0}, {char_key(U'j'), 1}, {named_key(KeyCode::Down), 1}, {named_key(KeyCode::Up), 0}}) {
    handle_voice_modal(app, k);
    EXPECT_EQ(app.voice_modal->selected, want);
  }
  // m both records self_mute in the popup and returns a SetSelfMute action for g1.
  const app::Action mute = handle_voice_modal(app, char_key(U'm'));
  ASSERT_TRUE(mute.is<app::Action::SetSelfMute>());
  EXPECT_TRUE(std::get<app::Action::SetSelfMute>(mute.kind).muted);
  EXPECT_EQ(std::get<app::Action::SetSelfMute>(mute.kind).guild_id, "g1");
  EXPECT_TRUE(app.voice_modal->self_mute);
  const app::Action deaf = handle_voice_modal(app, char_key(U'd'));
  ASSERT_TRUE(deaf.is<app::Action::SetSelfDeaf>());
  EXPECT_TRUE(std::get<app::Action::SetSelfDeaf>(deaf.kind).deafened);
  // A second d turns deafen back off.
  handle_voice_modal(app, char_key(U'd'));
  EXPECT_FALSE(app.voice_modal->self_deaf);

  // Focus is reset before each key, so Tab, a, c and i are each shown to move focus to the chat on
  // their own.
  for (const term::KeyEvent& k : {named_key(KeyCode::Tab), char_key(U'a'), char_key(U'c'), char_key(U'i')}) {
    app.voice_modal->chat_focus = false;
    handle_voice_modal(app, k);
    EXPECT_TRUE(app.voice_modal->chat_focus) << term::describe(k);
  }
}

TEST(CallKeys, ChatTypesSendsAndScrolls) {
  app::App app = call_app();
  handle_voice_modal(app, named_key(KeyCode::Tab));
  // In the chat, q and m are typed as text rather than acted on, and every key here returns Noop.
  for (const term::KeyEvent& k : {char_key(U'q'), char_key(U'm'), char_key(U' '), ctrl(U'x')}) {
    EXPECT_TRUE(handle_voice_modal(app, k).is<app::Action::Noop>());
  }
  EXPECT_EQ(app.voice_modal->chat_input, "qm ") << "q types in the chat; Ctrl characters do not";
  EXPECT_TRUE(app.voice_modal);

  const app::Action send = handle_voice_modal(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(send.is<app::Action::SendMessage>());
  EXPECT_EQ(std::get<app::Action::SendMessage>(send.kind).content, "qm ") << "sent untrimmed";
  EXPECT_EQ(std::get<app::Action::SendMessage>(send.kind).channel_id, "v1");
  EXPECT_EQ(app.voice_modal->chat_input, "");
  handle_voice_modal(app, char_key(U' '));
  // A line of only a space is not sent, but it is still cleared.
  EXPECT_TRUE(handle_voice_modal(app, named_key(KeyCode::Enter)).is<app::Action::Noop>()) << "blanks send nothing";
  EXPECT_EQ(app.voice_modal->chat_input, "");

  // Each Up raises the scroll by one. From 9, two PageDowns end at 0, not below it.
  for (int i = 0; i < 9; ++i) handle_voice_modal(app, named_key(KeyCode::Up));
  EXPECT_EQ(app.voice_modal->chat_scroll, 9);
  handle_voice_modal(app, named_key(KeyCode::PageDown));
  handle_voice_modal(app, named_key(KeyCode::PageDown));
  EXPECT_EQ(app.voice_modal->chat_scroll, 0);
  handle_voice_modal(app, named_key(KeyCode::Down));
  EXPECT_EQ(app.voice_modal->chat_scroll, 0) << "not below the newest";
  // Starting 2 below 65535, PageUp is expected to stop at 65535, not wrap past it.
  app.voice_modal->chat_scroll = 65533;
  handle_voice_modal(app, named_key(KeyCode::PageUp));
  EXPECT_EQ(app.voice_modal->chat_scroll, 65535);
}

TEST(CallKeys, EscTwiceFromTheChatHangsUp) {
  app::App app = call_app();
  handle_voice_modal(app, named_key(KeyCode::Tab));
  // The first Esc only takes focus away from the chat; the popup stays open.
  EXPECT_TRUE(handle_voice_modal(app, named_key(KeyCode::Esc)).is<app::Action::Noop>());
  ASSERT_TRUE(app.voice_modal);
  EXPECT_FALSE(app.voice_modal->chat_focus);
  const app::Action leave = handle_voice_modal(app, named_key(KeyCode::Esc));
  ASSERT_TRUE(leave.is<app::Action::LeaveVoice>());
  EXPECT_EQ(std::get<app::Action::LeaveVoice>(leave.kind).channel_id, "v1");
  EXPECT_EQ(std::get<app::Action::LeaveVoice>(leave.kind).guild_id, "g1");
  EXPECT_FALSE(app.voice_modal);
  // Once the popup is gone, hang_up has no call to end.
  EXPECT_TRUE(hang_up(app).is<app::Action::Noop>()) << "nothing left to hang up";

  // From the participant side, q leaves at once with no second key needed.
  app = call_app();
  EXPECT_TRUE(handle_voice_modal(app, char_key(U'q')).is<app::Action::LeaveVoice>());
}

}  // namespace
}  // namespace kestrel::input
