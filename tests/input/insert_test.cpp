/*
 * Tests insert mode through handle_key, starting from the sample app with channel t1 shown. The
 * tests cover what Enter does with the composer text and with slash commands, and that the
 * composer only appends and deletes whole characters. They also cover how a pending reply, a
 * message being edited, the slash popup and the mention popup take keys before the composer.
 * Several tests press keys in sequence on one App, so each step depends on the state left by the
 * one before.
 */
#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Builds a sample app that shows t1, in insert mode, with the given text already in the composer.
app::App writing_in_t1(std::string composer = {}) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  app.composer = std::move(composer);
  return app;
}

// Presses one char key for each Unicode scalar of the text and returns the describe() text of the
// last action. Empty text presses nothing and returns an empty string.
std::string type(app::App& app, std::string_view text) {
  std::string last;
  for (char32_t c : text::to_scalars(text)) last = describe(handle_key(app, char_key(c)));
  return last;
}

TEST(InsertMode, EnterInTheComposer) {
  struct Case {
    const char* name;
    std::string composer;
    std::string action;
    std::string composer_after;
  };
  const Case cases[] = {
      {"a blank line sends nothing and stays", "   ", "Noop", "   "},
      {"a word is sent untrimmed", " word ", "SendMessage(t1, word ,-)", ""},
      {"an unknown command is never sent", "/x", "Noop", ""},
      {"a command with blanks around it", "  /shrug  ", "Noop", "¯\\_(ツ)_/¯"},
      {"two slashes still name the command", "//me", "Noop", "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = writing_in_t1(c.composer);
    EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), c.action);
    EXPECT_EQ(app.composer, c.composer_after);
    // No Enter in the composer leaves insert mode, whether it sends, runs a command or does
    // nothing.
    EXPECT_EQ(app.mode, app::Mode::Insert);
  }
}

TEST(InsertMode, ComposerWithoutTextChannelKeepsTheText) {
  app::App app = writing_in_t1("hello");
  // Reselects to v1, a channel without text. Enter then sends nothing and keeps the draft.
  app.reselect_channel("v1");
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "Noop");
  EXPECT_EQ(app.composer, "hello");
}

TEST(InsertMode, PendingReplyGoesWithTheNextMessageOnly) {
  app::App app = writing_in_t1();
  app.reply_to = app::ReplyTo{"t1", "m1", "Bob", "look"};
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_TRUE(app.reply_to) << "Esc in insert mode keeps the reply";
  // The Esc above left insert mode, so the test switches back before typing.
  app.mode = app::Mode::Insert;
  type(app, "ok");
  // The reply shows up as t1/m1 in the action. After sending, reply_to is cleared, so the next
  // send shows "-".
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "SendMessage(t1,ok,t1/m1)");
  EXPECT_FALSE(app.reply_to);
  type(app, "again");
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "SendMessage(t1,again,-)");
}

TEST(InsertMode, TypingIsAppendOnly) {
  // The draft holds ñ, which takes two bytes in UTF-8, so the Backspace checks below count
  // characters, not bytes.
  app::App app = writing_in_t1("añ");
  // There is no cursor: arrows and Delete are swallowed, and all text goes on the end.
  for (KeyCode code : {KeyCode::Left, KeyCode::Right, KeyCode::Up, KeyCode::Down, KeyCode::Delete})
    EXPECT_EQ(describe(handle_key(app, named_key(code))), "Noop");
  handle_key(app, ctrl('b'));
  handle_key(app, ctrl(U'ツ'));  // Alt is Esc typed before the key: see the fast-escape tests
  EXPECT_EQ(app.composer, "añbツ");
  // Three Backspaces remove ツ, b and ñ one whole character at a time, turning "añbツ" into "a".
  for (int i = 0; i < 3; ++i) handle_key(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.composer, "a");
  // The second of these Backspaces acts on an empty composer and must leave it empty.
  handle_key(app, named_key(KeyCode::Backspace));
  handle_key(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.composer, "");
}

TEST(InsertMode, EditBuffer) {
  app::App app = writing_in_t1("draft");
  // While a message is being edited, typed keys go to the edit text, which starts as "mine", and
  // not to the composer.
  app.editing = app::EditingMessage{"t1", "m2", "mine"};
  type(app, " too");
  handle_key(app, named_key(KeyCode::Tab));
  EXPECT_EQ(app.composer, "draft") << "the composer takes no keys while editing";
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "EditMessage(t1,m2,mine too)");
  ASSERT_TRUE(app.editing) << "open until the service has answered";
  // Saving marks the edit form busy until the service answers. While it is busy, typing and a
  // second Enter are ignored.
  EXPECT_TRUE(app.editing->form.busy);
  EXPECT_EQ(app.mode, app::Mode::Insert);
  type(app, "x");
  handle_key(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "Noop") << "saved once";
  EXPECT_EQ(app.editing->text, "mine too") << "no keys while saving";
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.editing);
  EXPECT_EQ(app.mode, app::Mode::Normal);

  app.mode = app::Mode::Insert;
  // The edit text "x" becomes " " after Backspace and a space. A blank edit is dropped with Noop
  // and is not saved.
  app.editing = app::EditingMessage{"t1", "m2", "x"};
  handle_key(app, named_key(KeyCode::Backspace));
  handle_key(app, char_key(' '));
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "Noop") << "a blank edit is dropped";
  EXPECT_FALSE(app.editing);
}

TEST(InsertMode, SlashPopup) {
  app::App app = writing_in_t1();
  type(app, "/");
  ASSERT_TRUE(app.slash_popup);
  EXPECT_EQ(app.slash_popup->items.front().name, "clear");
  handle_key(app, named_key(KeyCode::Up));
  EXPECT_EQ(app.slash_popup->selected, 0u) << "stops at the first entry";
  // Ctrl-n moves the highlight down. A plain n or p would be typed instead.
  handle_key(app, ctrl('n'));
  EXPECT_EQ(app.slash_popup->selected, 1u);
  type(app, "p");  // a plain "p" types and refills the popup
  EXPECT_EQ(app.composer, "/p");
  // The composer now reads "/pgp-in". Tab runs the command, which sends a message in t1, adds t1
  // to pgp_channels, closes the popup, empties the composer and leaves insert mode.
  type(app, "gp-in");
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Tab))).rfind("SendMessage(t1,", 0), 0u);
  EXPECT_EQ(app.mode, app::Mode::Normal);
  EXPECT_TRUE(app.pgp_channels.contains("t1"));
  EXPECT_FALSE(app.slash_popup);
  EXPECT_EQ(app.composer, "");

  app.mode = app::Mode::Insert;
  type(app, "/he");
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.slash_popup);
  EXPECT_EQ(app.mode, app::Mode::Insert) << "Esc closes only the popup";
}

TEST(InsertMode, MentionPopup) {
  // With "@bo" after "hi (", exactly one user matches. Tab replaces the typed mention with <@u2>
  // and a space.
  app::App app = writing_in_t1("hi (");
  type(app, "@bo");
  ASSERT_TRUE(app.mention);
  ASSERT_EQ(app.mention->users.size(), 1u);
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Tab))), "Noop");
  EXPECT_EQ(app.composer, "hi (<@u2> ");
  EXPECT_FALSE(app.mention);

  type(app, "@");
  ASSERT_TRUE(app.mention);
  // The first Esc closes only the mention popup. The second leaves insert mode and keeps the text
  // as it is.
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.mention);
  EXPECT_EQ(app.mode, app::Mode::Insert);
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_EQ(app.mode, app::Mode::Normal);
  EXPECT_EQ(app.composer, "hi (<@u2> @") << "Esc leaves the text";
}

TEST(InsertMode, MentionThatNoLongerMatchesTheComposerLeavesItAlone) {
  app::App app = writing_in_t1("é");
  // The mention's query no longer matches the end of the composer, so Enter drops the popup and
  // leaves the text alone.
  app.mention = app::Mention{"bob", {user("u2", "bob")}, 1, 0};
  handle_key(app, named_key(KeyCode::Enter));
  EXPECT_EQ(app.composer, "é");
  EXPECT_FALSE(app.mention);
}

}  // namespace
}  // namespace kestrel::input
