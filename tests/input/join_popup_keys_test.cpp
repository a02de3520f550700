/*
 * Tests handle_join, the key handler of the join popup. Enter turns the typed link or code into a
 * JoinInvite action and marks the form busy, or else sets an error and sends nothing. Typing and
 * Backspace edit the input and clear any error. While the form is busy only Esc acts.
 */
#include <gtest/gtest.h>

#include "input/join.hpp"
#include "support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Builds a bare App with the join popup open, holding the given text and an empty form.
app::App with_join(std::string input) {
  app::App app;
  app.join_modal = app::JoinModal{std::move(input), {}};
  return app;
}

TEST(JoinKeys, EnterSendsOnlyAUsableCode) {
  struct Case {
    const char* input;
    const char* code;  // null: nothing is sent and the popup shows the error
  } cases[] = {
      {"https://discord.gg/AbC123", "AbC123"},
      {"  AbC123  ", "AbC123"},
      {"", nullptr},
      {"    ", nullptr},
      {"https://discord.gg/x/?a", nullptr},
      {".", nullptr},
      {"https://discord.gg/..", nullptr},
      {"../", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    app::App app = with_join(c.input);
    const app::Action action = handle_join(app, named_key(KeyCode::Enter));
    // The popup stays open in both outcomes: on success it waits for the answer, and on failure it
    // shows the error.
    ASSERT_TRUE(app.join_modal);
    if (c.code) {
      ASSERT_TRUE(action.is<app::Action::JoinInvite>());
      EXPECT_EQ(std::get<app::Action::JoinInvite>(action.kind).code, c.code);
      EXPECT_TRUE(app.join_modal->form.busy);
      EXPECT_FALSE(app.join_modal->form.error);
    } else {
      EXPECT_TRUE(action.is<app::Action::Noop>());
      EXPECT_EQ(app.join_modal->form.error, "paste a discord invite link or code");
      EXPECT_FALSE(app.join_modal->form.busy);
    }
  }
}

TEST(JoinKeys, TypingEditsAndClearsTheError) {
  app::App app = with_join("ab");
  app.join_modal->form.error = "paste a discord invite link or code";
  // Ctrl together with é still types é and clears the shown error.
  handle_join(app, ctrl(U'é'));
  EXPECT_EQ(app.join_modal->input, "abé") << "a character is typed whatever the modifiers";
  EXPECT_FALSE(app.join_modal->form.error);
  app.join_modal->form.error = "unknown invite";
  handle_join(app, named_key(KeyCode::Backspace));
  // Backspace removes all bytes of the last character, so "abé" goes back to "ab".
  EXPECT_EQ(app.join_modal->input, "ab") << "the whole two-byte character goes";
  EXPECT_FALSE(app.join_modal->form.error);
  handle_join(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.join_modal);
}

TEST(JoinKeys, WhileSubmittingOnlyEscActs) {
  app::App app = with_join("AbC");
  app.join_modal->form.busy = true;
  // While the form is busy, a typed x, Backspace and Enter all return Noop and leave the input
  // unchanged.
  for (const term::KeyEvent& k : {char_key(U'x'), named_key(KeyCode::Backspace), named_key(KeyCode::Enter)}) {
    EXPECT_TRUE(handle_join(app, k).is<app::Action::Noop>());
  }
  EXPECT_EQ(app.join_modal->input, "AbC");
  handle_join(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.join_modal);
}

}  // namespace
}  // namespace kestrel::input
