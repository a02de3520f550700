/*
 * Tests the profile popup's keys through handle_profile: button focus, shortcuts and the note
 * editor. profile_app opens a still-loading profile of u2, and note_arrives simulates its note
 * loading. Each test then checks the focused button index, the variant index or payload of the
 * returned Action, and the note fields.
 */
#include <gtest/gtest.h>

#include "input/profile.hpp"
#include "support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// The note is not loaded yet, so the note editor stays shut until note_arrives runs.
app::App profile_app() {
  app::App app = sample_app();
  app.profile = app::ProfileView{};
  app.profile->user_id = "u2";
  app.profile->loading = true;
  return app;
}

void note_arrives(app::App& app, std::string note) {
  app.profile->note_input = std::move(note);
  app.profile->note_loaded = true;
}

TEST(ProfileKeys, ButtonsWrapAndShortcutsAct) {
  app::App app = profile_app();
  handle_profile(app, named_key(KeyCode::BackTab));
  EXPECT_EQ(app.profile->button, 4) << "Send Message back to Close";
  handle_profile(app, named_key(KeyCode::Tab));
  EXPECT_EQ(app.profile->button, 0) << "Close on to Send Message";
  // Traced from button 0, l, j and Right each step forward one button, ending on 3.
  for (const term::KeyEvent& k : {char_key(U'l'), char_key(U'j'), named_key(KeyCode::Right)}) handle_profile(app, k);
  EXPECT_EQ(app.profile->button, 3);
  // Four steps back from 3 pass through 2, 1 and 0 and then wrap to 4.
  for (const term::KeyEvent& k : {char_key(U'h'), char_key(U'k'), named_key(KeyCode::Left), named_key(KeyCode::Up)}) handle_profile(app, k);
  EXPECT_EQ(app.profile->button, 4);

  struct Case {
    term::KeyEvent key;
    // Only the variant's index is compared, so payloads such as the user id are ignored here.
    std::size_t action;  // index of the expected Action alternative
  } cases[] = {
      {char_key(U'd'), app::Action::Kind(app::Action::OpenDm{}).index()},
      {char_key(U'b'), app::Action::Kind(app::Action::BlockUser{}).index()},
      {char_key(U'm'), app::Action::Kind(app::Action::MuteUser{}).index()},
      {char_key(U'q'), app::Action::Kind(app::Action::CloseProfile{}).index()},
      {named_key(KeyCode::Esc), app::Action::Kind(app::Action::CloseProfile{}).index()},
      {named_key(KeyCode::Enter), app::Action::Kind(app::Action::CloseProfile{}).index()},
      {char_key(U'x'), app::Action::Kind(app::Action::Noop{}).index()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(term::describe(c.key));
    EXPECT_EQ(handle_profile(app, c.key).kind.index(), c.action);
  }
  app.profile->button = 0;
  // Space activates the focused button; button 0 is Send Message, and its action carries the
  // profile's user id.
  const app::Action dm = handle_profile(app, char_key(U' '));
  ASSERT_TRUE(dm.is<app::Action::OpenDm>());
  EXPECT_EQ(std::get<app::Action::OpenDm>(dm.kind).user_id, "u2");
}

TEST(ProfileKeys, NoteOpensOnlyOnceItLoaded) {
  app::App app = profile_app();
  handle_profile(app, char_key(U'n'));
  EXPECT_FALSE(app.profile->editing_note) << "nothing to edit before the note arrives";

  app.profile->note_loaded = true;
  app.profile->note_failed = true;
  // Button 3 with Enter is the note path in this test; a note that failed to load blocks it.
  app.profile->button = 3;
  handle_profile(app, named_key(KeyCode::Enter));
  EXPECT_FALSE(app.profile->editing_note) << "a note that failed to load is not replaced by typing";

  app = profile_app();
  note_arrives(app, "old");
  app.profile->status = "note saved";
  handle_profile(app, char_key(U'n'));
  EXPECT_TRUE(app.profile->editing_note);
  // Opening the editor clears the earlier status.
  EXPECT_FALSE(app.profile->status);
}

TEST(ProfileKeys, EditingTheNote) {
  app::App app = profile_app();
  note_arrives(app, "old");
  handle_profile(app, char_key(U'n'));
  // While editing, all four keys return Noop. Space, q and Ctrl-d append to "old", giving "old
  // qd", and Tab adds nothing; Backspace then removes the d.
  for (const term::KeyEvent& k : {char_key(U' '), char_key(U'q'), ctrl(U'd'), named_key(KeyCode::Tab)}) {
    EXPECT_TRUE(handle_profile(app, k).is<app::Action::Noop>());
  }
  EXPECT_EQ(app.profile->note_input, "old qd") << "q and d type while editing";
  handle_profile(app, named_key(KeyCode::Backspace));
  handle_profile(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.profile->editing_note);
  EXPECT_EQ(app.profile->note_input, "old q") << "Esc keeps what was typed";

  handle_profile(app, char_key(U'n'));
  // Enter while editing returns SetNote with the typed text and closes the editor, leaving the
  // input as typed.
  const app::Action save = handle_profile(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(save.is<app::Action::SetNote>());
  EXPECT_EQ(std::get<app::Action::SetNote>(save.kind).note, "old q");
  EXPECT_FALSE(app.profile->editing_note);
  EXPECT_EQ(app.profile->note_input, "old q");
}

}  // namespace
}  // namespace kestrel::input
