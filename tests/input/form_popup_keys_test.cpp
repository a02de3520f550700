/*
 * Checks the keys of the form and question popups: the leave and close questions, the delete
 * question, the new-channel form, and the options list. Each check sets one popup field on an App
 * and sends keys to that popup's handler, or to handle_key. It then checks the returned Action and
 * what is left of the popup and of app.settings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/option_rows_fixture.hpp"
#include "input/close_channel_confirm.hpp"
#include "input/create_channel.hpp"
#include "input/handle_key.hpp"
#include "input/leave_confirm.hpp"
#include "input/options.hpp"
#include "support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Enter, y and Y confirm. Every other key, j included, closes the question with no action. Both
// questions close either way.
TEST(QuestionKeys, YesLeavesOrClosesAnyOtherKeyCancels) {
  struct Case {
    term::KeyEvent key;
    bool confirms;
  } cases[] = {{named_key(KeyCode::Enter), true}, {char_key(U'y'), true}, {char_key(U'Y'), true},
               {char_key(U'j'), false},           {char_key(U'n'), false}, {named_key(KeyCode::Esc), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(term::describe(c.key));
    app::App app;
    app.leave_confirm = app::LeaveConfirm{"g1", "Alpha"};
    app.close_confirm = app::CloseChannelConfirm{"d1", "bob", false};
    const app::Action leave = handle_leave_confirm(app, c.key);
    const app::Action close = handle_close_channel_confirm(app, c.key);
    EXPECT_FALSE(app.leave_confirm);
    EXPECT_FALSE(app.close_confirm);
    EXPECT_EQ(leave.is<app::Action::LeaveGuild>(), c.confirms);
    EXPECT_EQ(close.is<app::Action::CloseChannel>(), c.confirms);
    if (c.confirms) {
      EXPECT_EQ(std::get<app::Action::LeaveGuild>(leave.kind).guild_id, "g1");
      EXPECT_EQ(std::get<app::Action::CloseChannel>(close.kind).channel_id, "d1");
    }
  }
}

// Unlike the leave question, the delete question stays open on j; both go through handle_key here.
TEST(QuestionKeys, TheDeleteQuestionIgnoresWhatTheOthersTakeAsNo) {
  app::App app;
  app.pending_delete = app::ReplyTo{"c1", "m1", "bob", "hi"};
  EXPECT_TRUE(handle_key(app, char_key(U'j')).is<app::Action::Noop>());
  EXPECT_TRUE(app.pending_delete) << "j leaves the delete question open";
  app.leave_confirm = app::LeaveConfirm{"g1", "Alpha"};
  app.pending_delete.reset();
  EXPECT_TRUE(handle_key(app, char_key(U'j')).is<app::Action::Noop>());
  EXPECT_FALSE(app.leave_confirm) << "j cancels the leave question";
}

// Form for guild g1 with an empty name and kind 0.
app::App with_form() {
  app::App app;
  app.create_channel = app::CreateChannelModal{"g1", "", {}, 0};
  return app;
}

TEST(NewChannelKeys, NameKindAndSubmit) {
  app::App app = with_form();
  // The name is trimmed before checking, so two spaces count as empty.
  for (char32_t c : std::u32string(U"  ")) handle_create_channel(app, char_key(c));
  EXPECT_TRUE(handle_create_channel(app, named_key(KeyCode::Enter)).is<app::Action::Noop>());
  EXPECT_EQ(app.create_channel->form.error, "name can't be empty");
  handle_create_channel(app, char_key(U'x'));
  EXPECT_FALSE(app.create_channel->form.error) << "typing clears the message";
  // Backspace removes only the x, so the name becomes "  talk " once the loop has run.
  handle_create_channel(app, named_key(KeyCode::Backspace));
  for (char32_t c : std::u32string(U"talk ")) handle_create_channel(app, char_key(c));

  // Tab switches kind between 0 and 2.
  handle_create_channel(app, named_key(KeyCode::Tab));
  EXPECT_EQ(app.create_channel->kind, 2);
  handle_create_channel(app, named_key(KeyCode::Tab));
  EXPECT_EQ(app.create_channel->kind, 0) << "Tab twice is back to text";
  app.create_channel->kind = 13;
  handle_create_channel(app, named_key(KeyCode::Tab));
  EXPECT_EQ(app.create_channel->kind, 0) << "any other kind becomes text";

  const app::Action action = handle_create_channel(app, named_key(KeyCode::Enter));
  ASSERT_TRUE(action.is<app::Action::CreateChannel>());
  const auto& create = std::get<app::Action::CreateChannel>(action.kind);
  EXPECT_EQ(create.guild_id, "g1");
  EXPECT_EQ(create.name, "talk") << "trimmed";
  EXPECT_EQ(create.kind, 0);
  // While busy, further keys return Noop and leave the name as it was, but Esc still closes the
  // form.
  EXPECT_TRUE(app.create_channel->form.busy);

  EXPECT_TRUE(handle_create_channel(app, char_key(U'z')).is<app::Action::Noop>());
  EXPECT_EQ(app.create_channel->name, "  talk ") << "keys wait while submitting";
  handle_create_channel(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.create_channel);
}

// options_modal holds the selected row: rows 0 to 4 are options and row 5 is the close button. k
// at row 0 stays at 0.
TEST(OptionsKeys, RowsMoveAndChangeTheirOption) {
  app::App app;
  app.options_modal = 0;
  handle_options(app, char_key(U'k'));
  EXPECT_EQ(*app.options_modal, 0u);
  for (int i = 0; i < 7; ++i) handle_options(app, char_key(U'j'));
  EXPECT_EQ(*app.options_modal, 5u) << "not past the close button";

  // Row 3 steps through 60, 300, 600, 1800 and back to 60. Enter, l and space step forward. h from
  // 7, a value outside the steps, gives 300.
  app.options_modal = 3;
  app.settings.opsec_ttl_secs = 1800;
  handle_options(app, named_key(KeyCode::Enter));
  EXPECT_EQ(app.settings.opsec_ttl_secs, 60u);
  handle_options(app, char_key(U'l'));
  EXPECT_EQ(app.settings.opsec_ttl_secs, 300u);
  for (std::uint64_t want : {600u, 1800u, 60u}) {
    handle_options(app, char_key(U' '));
    EXPECT_EQ(app.settings.opsec_ttl_secs, want);
  }
  app.settings.opsec_ttl_secs = 7;
  handle_options(app, char_key(U'h'));
  EXPECT_EQ(app.settings.opsec_ttl_secs, 300u);

  // Row 1: Enter moves image_mode from Kitty to Auto.
  app.options_modal = 1;
  app.settings.image_mode = app::ImageMode::Kitty;
  handle_options(app, named_key(KeyCode::Enter));
  EXPECT_EQ(app.settings.image_mode, app::ImageMode::Auto);

  // Rows 0, 2 and 4 are on/off options flipped by space.
  app.options_modal = 0;
  handle_options(app, char_key(U' '));
  EXPECT_FALSE(app.settings.images_enabled);
  app.options_modal = 2;
  handle_options(app, char_key(U' '));
  EXPECT_TRUE(app.settings.opsec_auto_delete);
  app.options_modal = 4;
  handle_options(app, char_key(U' '));
  EXPECT_TRUE(app.settings.pgp_mode);

  // x is ignored, q closes the popup, and Enter on row 5 closes it too.
  handle_options(app, char_key(U'x'));
  EXPECT_TRUE(app.options_modal) << "other keys do nothing";
  handle_options(app, char_key(U'q'));
  EXPECT_FALSE(app.options_modal);
  app.options_modal = 5;
  handle_options(app, named_key(KeyCode::Enter));
  EXPECT_FALSE(app.options_modal) << "the close button";
}

// With one extra row in the table, the close button moves to row 6. Row 5 is now an option, which
// Enter changes instead of closing.
TEST(OptionsKeys, ARowAddedToTheTableIsReachedAndChanged) {
  const std::vector<app::OptionRow> rows = app::testing::option_rows_with_extra();
  app::App app;
  app.options_modal = 0;
  for (int i = 0; i < 5; ++i) handle_options(app, char_key(U'j'), rows);
  ASSERT_EQ(app.options_modal, 5u);
  handle_options(app, named_key(KeyCode::Enter), rows);
  EXPECT_TRUE(app.options_modal) << "the added row is no close button";
  EXPECT_TRUE(app.settings.opsec_auto_delete) << "Enter changed the added row's option";
  // Three Downs from row 5 stop at 6, the last row.
  for (int i = 0; i < 3; ++i) handle_options(app, named_key(KeyCode::Down), rows);
  EXPECT_EQ(app.options_modal, 6u) << "the close button follows it";
  // l on the close button closes the popup and changes no setting.
  handle_options(app, char_key(U'l'), rows);
  EXPECT_FALSE(app.options_modal);
  EXPECT_TRUE(app.settings.opsec_auto_delete) << "closing changed nothing";
}

}  // namespace
}  // namespace kestrel::input
