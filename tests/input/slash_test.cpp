/*
 * Drives the slash-command layer directly. slash_name_of_line turns a typed line into a command
 * name, execute_slash runs a named command against a sample app and returns an action, and
 * start_dm_call starts a ringing call. Each test builds its app with sample_app and moves the
 * selection with show_channel or show_dm. It then checks the returned action, as text from
 * describe, and the app fields the command changed: mode, composer, status and open dialogs.
 */
#include "input/slash.hpp"

#include <gtest/gtest.h>

#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;

// The name runs from after the leading slashes to the first space, and an ideographic space counts
// as one. /pgp alone or with start picks pgp-init, while off and pub pick pgp-stop and pgp-share.
// An unknown argument such as on leaves the bare pgp, and case stays as typed.
TEST(Slash, NamesOfLines) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/me", "me"},          {"//me", "me"},           {"/join abc", "join"},   {"/help\u3000x", "help"},
      {"/pgp", "pgp-init"},   {"/pgp  start ", "pgp-init"}, {"/pgp off", "pgp-stop"}, {"/pgp pub", "pgp-share"},
      {"/pgp on", "pgp"},     {"/PGP-INIT", "PGP-INIT"}, {"/", ""},
  };
  for (const auto& [line, name] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(slash_name_of_line(line), name);
  }
}

// Each command here answers Noop and only rewrites the composer. The unknown names nothing and
// PGP-INIT, which differs from a real one only by case, empty it and change nothing else.
TEST(Slash, ComposerTexts) {
  struct Case {
    std::string_view name;
    std::string composer;
    app::Mode mode;
  };
  const Case cases[] = {
      {"shrug", "¯\\_(ツ)_/¯", app::Mode::Insert},
      {"tableflip", "(╯°□°)╯︵ ┻━┻", app::Mode::Command},
      {"unflip", "┬─┬ ノ( ゜-゜ノ)", app::Mode::Command},
      {"me", "_", app::Mode::Command},
      {"nothing", "", app::Mode::Command},
      {"PGP-INIT", "", app::Mode::Command},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = sample_app();
    app.mode = app::Mode::Command;  // to see which commands change the mode
    app.composer = "old";
    // An open popup must be closed by every command, which the check below requires.
    app.slash_popup = app::SlashPopup{};
    EXPECT_EQ(describe(execute_slash(app, c.name)), "Noop");
    EXPECT_EQ(app.composer, c.composer);
    EXPECT_EQ(app.mode, c.mode);
    EXPECT_FALSE(app.slash_popup);
    // No command here may switch a channel to PGP, which matters for the upper-case PGP-INIT.
    EXPECT_TRUE(app.pgp_channels.empty());
    EXPECT_EQ(app.status, "");
  }
  // The shrug is 13 bytes: each ¯ takes two in UTF-8, ツ takes three, and the six ASCII characters,
  // the escaped backslash among them, take one each.
  EXPECT_EQ(std::string_view("¯\\_(ツ)_/¯").size(), 13u);
}

// Help opens and drops insert mode to normal. Join reopens its modal empty even over half-typed
// input with an error showing. Invite acts only in a group, where the picker targets that group.
TEST(Slash, PopupsAndHelp) {
  app::App app = sample_app();
  app.mode = app::Mode::Insert;
  execute_slash(app, "help");
  EXPECT_TRUE(app.help_open);
  EXPECT_EQ(app.mode, app::Mode::Normal);

  app.mode = app::Mode::Insert;
  app.join_modal = app::JoinModal{"half", {"bad", false}};
  execute_slash(app, "join");
  EXPECT_EQ(app.join_modal->input, "");
  EXPECT_FALSE(app.join_modal->form.error);

  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  execute_slash(app, "invite");
  EXPECT_FALSE(app.user_picker) << "not a group";
  EXPECT_EQ(app.mode, app::Mode::Insert);
  show_dm(app, "grp");
  execute_slash(app, "invite");
  ASSERT_TRUE(app.user_picker);
  EXPECT_EQ(app.user_picker->target_group, "grp");
}

// pgp-init turns the PGP setting on and creates an identity even with no channel selected. Only
// with a channel does it also send the armored public key there, enable the channel and return to
// normal mode. Repeating it reuses the same identity.
TEST(Slash, PgpCommands) {
  app::App app = sample_app();
  // Index 2 is g2, which has no channels in the sample app, so nothing is current.
  app.selected_guild = 2;  // no current channel
  app.mode = app::Mode::Insert;
  EXPECT_EQ(describe(execute_slash(app, "pgp-init")), "Noop");
  EXPECT_TRUE(app.settings.pgp_mode);
  EXPECT_EQ(app.status, "no channel selected");
  EXPECT_EQ(app.mode, app::Mode::Insert);
  ASSERT_TRUE(app.identity);
  const std::string block = app.identity->armored_pubkey();

  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  EXPECT_EQ(describe(execute_slash(app, "pgp-init")), "SendMessage(t1," + block + ",-)")
      << "the first identity is kept";
  EXPECT_TRUE(app.pgp_channels.contains("t1"));
  EXPECT_EQ(app.status, "PGP enabled — sharing your pubkey…");
  EXPECT_EQ(app.mode, app::Mode::Normal);
  EXPECT_EQ(describe(execute_slash(app, "pgp-init")), "SendMessage(t1," + block + ",-)") << "twice, one key";

  // pgp-share only sends the key, so the status, the global setting and the channel's PGP state
  // stay as they were.
  app.status = "kept";
  app.settings.pgp_mode = false;
  show_channel(app, "t2");
  EXPECT_EQ(describe(execute_slash(app, "pgp-share")), "SendMessage(t2," + block + ",-)");
  EXPECT_EQ(app.status, "kept");
  EXPECT_FALSE(app.settings.pgp_mode);
  EXPECT_FALSE(app.pgp_channels.contains("t2"));

  show_channel(app, "t1");
  EXPECT_EQ(describe(execute_slash(app, "pgp-stop")), "Noop");
  EXPECT_FALSE(app.pgp_channels.contains("t1"));
  EXPECT_EQ(app.status, "PGP disabled for this channel");
}

// /call in a text channel only reports in the status; it clears the composer but keeps insert
// mode. Clear does not clear yet but opens a confirmation naming the channel. A DM call rings and
// titles its modal with the other user's name.
TEST(Slash, CallAndClear) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  app.composer = "/call";
  EXPECT_EQ(describe(execute_slash(app, "call")), "Noop");
  EXPECT_EQ(app.status, "/call only works in a DM or group DM");
  EXPECT_EQ(app.composer, "");
  EXPECT_EQ(app.mode, app::Mode::Insert);
  EXPECT_FALSE(app.voice_modal);

  EXPECT_EQ(describe(execute_slash(app, "clear")), "Noop") << "asks first";
  ASSERT_TRUE(app.clear_confirm);
  EXPECT_EQ(app.clear_confirm->channel_id, "t1");
  EXPECT_EQ(app.clear_confirm->name, "t1");

  show_dm(app, "d1");
  EXPECT_EQ(describe(start_dm_call(app)), "JoinVoice(d1,-,ring)");
  ASSERT_TRUE(app.voice_modal);
  EXPECT_TRUE(app.voice_modal->dm_call);
  EXPECT_FALSE(app.voice_modal->guild_id);
  EXPECT_EQ(app.voice_modal->title, "Bob");
  EXPECT_EQ(app.mode, app::Mode::Normal);

  // With no channel selected, the call refuses with a status and clear opens no confirmation.
  app::App nothing = sample_app();
  nothing.selected_guild = 2;
  EXPECT_EQ(describe(start_dm_call(nothing)), "Noop");
  EXPECT_EQ(nothing.status, "no DM selected");
  execute_slash(nothing, "clear");
  EXPECT_FALSE(nothing.clear_confirm);
}

}  // namespace
}  // namespace kestrel::input
