// One frame of the main screen, as the loop draws it after every key: a 200 × 60 terminal on a
// busy server channel with 500 loaded messages (the most a channel keeps), the members pane
// full of their authors and the message view focused on a selected message.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/app.hpp"
#include "platform/tui/surface.hpp"
#include "ui/draw.hpp"

namespace {

using namespace kestrel;

constexpr int screen_width = 200;
constexpr int screen_height = 60;
constexpr int message_count = 500;
constexpr int author_count = 40;

types::User author(int i) {
  types::User u;
  u.id = std::to_string(5'000'000 + i);
  u.username = "author_" + std::to_string(i);
  if (i % 3 != 0) u.global_name = "Author Number " + std::to_string(i);
  return u;
}

std::string timestamp(int i) {
  const int minute = i % 60, hour = (i / 60) % 24;
  return "2024-05-01T" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":" +
         std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00.000+02:00";
}

// Short lines, long paragraphs that wrap, mentions, line breaks, wide text and attachments, in
// a mix where the author changes every few messages.
types::Message message(int i) {
  types::Message m;
  m.id = std::to_string(9'000'000 + i);
  m.channel_id = "c1";
  m.author = author((i / 3) % author_count);
  m.timestamp = timestamp(i);
  switch (i % 5) {
    case 0: m.content = "short reply " + std::to_string(i); break;
    case 1:
      m.content = "a longer paragraph that goes on for a while so that it needs to wrap over several rows "
                  "of the message view, with a mention of <@5000003> and of someone unknown <@123456789>";
      break;
    case 2: m.content = "first line\nsecond line\n\nafter an empty one"; break;
    case 3: m.content = "日本語のテキストと English words mixed together in one message"; break;
    default: {
      m.content = "see the file";
      types::Attachment a;
      a.id = m.id;
      a.filename = i % 2 == 0 ? "report.pdf" : "screenshot.png";
      a.url = "https://cdn.example/" + m.id + "/" + a.filename;
      a.size = 48'000;
      m.attachments.push_back(a);
    }
  }
  if (i % 7 == 0) m.type = 7;
  return m;
}

app::App busy_account() {
  app::App app;
  app.me = author(0);
  for (int g = 0; g < 30; ++g) app.guilds.push_back({"g" + std::to_string(g), "Server number " + std::to_string(g)});
  std::vector<types::Channel> channels;
  for (int c = 0; c < 40; ++c) {
    types::Channel ch;
    ch.id = "c" + std::to_string(c + 1);
    ch.name = "channel-" + std::to_string(c + 1);
    ch.type = c % 10 == 9 ? 4 : (c % 10 == 8 ? 2 : 0);
    ch.position = c;
    channels.push_back(ch);
    app.unread[ch.id] = static_cast<std::uint32_t>(c * 7 % 120);
  }
  app.channels_by_guild["g0"] = channels;
  app.selected_guild = 1;
  for (int i = 0; i < message_count; ++i) app.messages_by_channel["c1"].push_back(message(i));
  for (int a = 0; a < author_count; ++a) {
    app.remember_user(author(a));
    app.presences[author(a).id] = static_cast<types::Presence::Value>(a % 4);
  }
  app.focus = app::Pane::Messages;
  app.selected_message = message(message_count - 40).id;
  app.status = "messages loaded";
  return app;
}

void BM_DrawFullScreen(benchmark::State& state) {
  const app::App app = busy_account();
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
  for (auto _ : state) {
    buffer.resize({0, 0, screen_width, screen_height});  // as each frame starts blank
    pictures.clear();
    tui::Frame frame(buffer, pictures);
    ui::draw(frame, app);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_DrawFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
