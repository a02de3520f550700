#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Types ":" and the line, then Enter, from normal mode on channel t1.
app::Action run_line(app::App& app, std::string_view line) {
  handle_key(app, char_key(':'));
  for (char32_t c : text::to_scalars(line)) handle_key(app, char_key(c));
  return handle_key(app, named_key(KeyCode::Enter));
}

TEST(CommandMode, Commands) {
  struct Case {
    std::string line;
    std::string action;
    std::string status;  // the status notice afterwards
  };
  const Case cases[] = {
      {"q", "Quit", ""},
      {" quit ", "Quit", ""},
      {"wq", "Quit", ""},
      {"Quit", "Noop", "unknown command: Quit"},
      {"", "Noop", "unknown command: "},
      {" nope ", "Noop", "unknown command:  nope "},
      {"session", "SwitchSession", ""},
      {"reload", "LoadMessages(t1)", ""},
      {"join ABC", "JoinInvite(ABC)", ""},
      {"joinABC", "JoinInvite(ABC)", ""},
      {"joinjoin https://discord.gg/xyz?ref=1#top", "JoinInvite(xyz)", ""},
      {"invite", "Noop", ":invite only works in a group DM"},
      {"call", "Noop", "/call only works in a DM or group DM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    app::App app = sample_app();
    show_channel(app, "t1");
    EXPECT_EQ(describe(run_line(app, c.line)), c.action);
    EXPECT_EQ(app.status, c.status);
    EXPECT_EQ(app.mode, app::Mode::Normal);
    EXPECT_EQ(app.command_line, "");
    EXPECT_FALSE(app.join_modal);
  }
}

TEST(CommandMode, ReloadForgetsTheLoadedMark) {
  app::App app = sample_app();
  show_channel(app, "t1");
  run_line(app, "r");
  EXPECT_FALSE(app.loaded_channels.contains("t1"));
  EXPECT_EQ(app.messages_by_channel["t1"].size(), 3u) << "the old messages stay until the reply";
}

// Where a server's channel list failed to load, its pane says so and ":r" asks for it again,
// once at a time; a server with a list held reloads the shown channel as ever.
TEST(CommandMode, ReloadAsksAgainForAChannelListThatFailed) {
  app::App app = sample_app();
  app.selected_guild = 2;  // g2: no list held
  EXPECT_EQ(describe(run_line(app, "r")), "Noop") << "no channel, nothing failed";
  app.channel_list_failures["g2"] = "500 Internal Server Error";
  EXPECT_EQ(describe(run_line(app, "r")), "LoadGuildChannels(g2)");
  app.loading_guild_channels.insert("g2");
  EXPECT_EQ(describe(run_line(app, "r")), "Noop") << "asked for already";
  app.channel_list_failures["g1"] = "500 Internal Server Error";  // a list held shows, whatever it said
  show_channel(app, "t1");
  EXPECT_EQ(describe(run_line(app, "r")), "LoadMessages(t1)");
}

// A code that reduces to nothing, or to a path step, must never reach a request.
TEST(CommandMode, JoinWithoutUsableCodeOpensThePopup) {
  for (std::string_view line : {"join", "join   ", "joinjoin", "join https://discord.gg/?x", "join .", "join ..",
                                "join a/..", "join ?x"}) {
    SCOPED_TRACE(line);
    app::App app = sample_app();
    EXPECT_EQ(describe(run_line(app, line)), "Noop");
    ASSERT_TRUE(app.join_modal);
    EXPECT_EQ(app.join_modal->input, "");
  }
}

TEST(CommandMode, GroupsAndInvites) {
  app::App app = sample_app();
  run_line(app, "g");
  ASSERT_TRUE(app.user_picker);
  EXPECT_FALSE(app.user_picker->target_group);

  app = sample_app();
  app.selected_guild = 2;  // a server whose channels are not loaded: no current channel
  run_line(app, "invite");
  EXPECT_EQ(app.status, "no channel selected");

  app = sample_app();
  show_dm(app, "grp");
  run_line(app, "invite");
  ASSERT_TRUE(app.user_picker);
  EXPECT_EQ(app.user_picker->target_group, "grp");
}

TEST(CommandMode, EditingTheLine) {
  app::App app = sample_app();
  handle_key(app, char_key(':'));
  handle_key(app, ctrl('w'));
  handle_key(app, char_key(U'é'));
  handle_key(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.command_line, "w");
  handle_key(app, named_key(KeyCode::Backspace));
  handle_key(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.mode, app::Mode::Command);
  handle_key(app, char_key('q'));
  handle_key(app, named_key(KeyCode::Esc));
  EXPECT_EQ(app.mode, app::Mode::Normal);
  EXPECT_EQ(app.command_line, "");
}

}  // namespace
}  // namespace kestrel::input
