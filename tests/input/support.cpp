/*
 * Implements the shared input-test helpers. describe flattens an action into one line of text so
 * tables can compare strings. sample_app builds the fixture the input tests start from, which
 * show_channel, show_dm and writing then steer to a selected channel and mode.
 */
#include "input/support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kestrel::input::testing {

std::string describe(const app::Action& action) {
  using A = app::Action;
  // An absent optional id prints as a dash, so JumpTo(g1,-) means no channel.
  auto opt = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
  return std::visit(
      app::Overloaded{
          [](const A::Noop&) { return std::string("Noop"); },
          [](const A::Quit&) { return std::string("Quit"); },
          [](const A::SwitchSession&) { return std::string("SwitchSession"); },
          [](const A::LoadGuildChannels& a) { return fmt::format("LoadGuildChannels({})", a.guild_id); },
          [](const A::FetchGuildInfo& a) { return fmt::format("FetchGuildInfo({})", a.guild_id); },
          [](const A::LoadMessages& a) { return fmt::format("LoadMessages({})", a.channel_id); },
          [](const A::MarkRead& a) { return fmt::format("MarkRead({})", a.channel_id); },
          [](const A::LoadOlder& a) { return fmt::format("LoadOlder({},{})", a.channel_id, a.before_id); },
          [&](const A::SendMessage& a) {
            // A reply prints as channel/message and no reply as a dash, giving for example
            // SendMessage(t1,hi,-).
            return fmt::format("SendMessage({},{},{})", a.channel_id, a.content,
                               a.reply ? a.reply->channel_id + "/" + a.reply->message_id : "-");
          },
          [](const A::EditMessage& a) {
            return fmt::format("EditMessage({},{},{})", a.channel_id, a.message_id, a.content);
          },
          [](const A::DeleteMessage& a) { return fmt::format("DeleteMessage({},{})", a.channel_id, a.message_id); },
          [](const A::OpenProfile& a) { return fmt::format("OpenProfile({})", a.user_id); },
          [](const A::OpenDm& a) { return fmt::format("OpenDm({})", a.user_id); },
          [&](const A::JumpTo& a) { return fmt::format("JumpTo({},{})", a.guild_id, opt(a.channel_id)); },
          [](const A::JoinInvite& a) { return fmt::format("JoinInvite({})", a.code); },
          [](const A::FetchImage& a) {
            // Only the viewer use adds a suffix; any other use prints just the URL.
            return fmt::format("FetchImage({}{})", a.url, a.use == app::ImageUse::Viewer ? ",viewer" : "");
          },
          [](const A::ClearMessages& a) { return fmt::format("ClearMessages({})", a.channel_id); },
          [](const A::ListForumThreads& a) { return fmt::format("ListForumThreads({})", a.channel_id); },
          [&](const A::JoinVoice& a) {
            return fmt::format("JoinVoice({},{},{})", a.channel_id, opt(a.guild_id), a.ring ? "ring" : "quiet");
          },
          [&](const auto&) { return fmt::format("#{}", action.kind.index()); },
      },
      action.kind);
}

app::App sample_app() {
  app::App app;
  app.me = user("me", "me", "Me Myself");
  // Both users are registered so that lookups by id can find their names, such as the DM call
  // title Bob.
  app.remember_user(*app.me);
  const types::User other = user("u2", "bob", "Bob");
  app.remember_user(other);
  app.guilds = {guild("g1", "Alpha"), guild("g2", "Beta"), guild("g3", "Gamma")};
  types::Channel t1 = channel("t1", 0, 0), t2 = channel("t2", 0, 1), v1 = channel("v1", 2, 2),
                 f1 = channel("f1", 15, 3);
  // All four channels belong to g1, while d1 and the group go in the DM list instead.
  for (types::Channel* c : {&t1, &t2, &v1, &f1}) c->guild_id = "g1";
  app.channels_by_guild["g1"] = {t1, t2, v1, f1};
  types::Channel group = dm("grp", "5", {other, user("u3", "cy")});
  group.type = 3;
  group.name = "team";
  app.dm_channels = {dm("d1", "9", {other}), group};

  types::Message m1 = message("m1", "t1", other, "2024-01-01T00:00:01+00:00");
  m1.content = "look at this";
  types::Attachment picture;
  picture.filename = "cat.png";
  picture.url = "https://cdn/cat.png";
  types::Attachment notes;
  notes.filename = "notes.txt";
  notes.url = "https://cdn/notes.txt";
  // The text file comes first, so the image is the second attachment of m1.
  m1.attachments = {notes, picture};
  types::Message m2 = message("m2", "t1", *app.me, "2024-01-01T00:00:02+00:00");
  m2.content = "mine";
  types::Message m3 = message("m3", "t1", *app.me, "2024-01-01T00:00:03+00:00");
  m3.content = "on its way";
  m3.pending = true;
  app.messages_by_channel["t1"] = {m1, m2, m3};
  app.loaded_channels.insert("t1");
  // The status is emptied last so that tests can expect an exact string, or an empty one, after a
  // command.
  app.status.clear();
  return app;
}

void show_channel(app::App& app, const std::string& channel_id) {
  // Index 1 is g1, and index 0 is the DM list that show_dm picks.
  app.selected_guild = 1;
  app.reselect_channel(channel_id);
  // A failed ASSERT here returns only from this helper, so the calling test goes on but is marked
  // failed.
  ASSERT_EQ(app.current_channel()->id, channel_id);
  app.focus = app::Pane::Messages;
}

void show_dm(app::App& app, const std::string& channel_id) {
  app.selected_guild = 0;
  app.reselect_channel(channel_id);
  ASSERT_EQ(app.current_channel()->id, channel_id);
}

// Starts from t1 in insert mode, as when the user is composing a message.
app::App writing(std::string composer) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  app.composer = std::move(composer);
  return app;
}

}  // namespace kestrel::input::testing
