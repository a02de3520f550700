// One key press in a channel that holds a 10 MiB message, after the first frame has drawn it:
// what the frame costs must not grow with the length of the messages held.

#include <benchmark/benchmark.h>

#include <string>

#include "app/app.hpp"
#include "platform/tui/surface.hpp"
#include "ui/draw.hpp"

namespace {

using namespace kestrel;

class NullBackend : public tui::Backend {
 public:
  Status write(std::string_view) override { return {}; }
  Result<tui::Size> size() override { return tui::Size{160, 50}; }
  Status hide_cursor() override { return {}; }
  Status show_cursor() override { return {}; }
};

types::Message message(int i, std::string content) {
  types::Message m;
  m.id = std::to_string(5'000'000 + i);
  m.channel_id = "c1";
  m.author.id = std::to_string(7 + i % 2);
  m.author.username = i % 2 ? "reader" : "writer";
  m.timestamp = "2024-05-01T12:" + std::to_string(10 + i) + ":00.000+00:00";
  m.content = std::move(content);
  return m;
}

// Words of varied length with a mention now and then, and line breaks, as pasted prose.
std::string long_text(std::size_t bytes) {
  static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "<@8>",
                                      "adipiscing", "elit", "sed", "do", "eiusmod", "tempor", "incididunt"};
  std::string out;
  out.reserve(bytes + 16);
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += words[i % std::size(words)];
    out += i % 97 == 96 ? '\n' : ' ';
  }
  return out;
}

app::App channel_with_long_message(std::size_t bytes, bool scrolled_to_its_start) {
  app::App app;
  app.me = types::User{"7", "writer", std::nullopt, std::nullopt};
  app.remember_user(*app.me);
  app.remember_user(types::User{"8", "reader", std::nullopt, std::nullopt});
  app.guilds.push_back({"g0", "Server"});
  types::Channel channel;
  channel.id = "c1";
  channel.name = "long";
  channel.type = 0;
  app.channels_by_guild["g0"] = {channel};
  app.selected_guild = 1;
  auto& list = app.messages_by_channel["c1"];
  for (int i = 0; i < 20; ++i) list.push_back(message(i, i == 10 ? long_text(bytes) : "a short line " + std::to_string(i)));
  app.focus = app::Pane::Messages;
  app.mode = app::Mode::Insert;
  if (scrolled_to_its_start) app.message_scroll = 60000;
  return app;
}

void BM_KeyPressWithALongMessage(benchmark::State& state) {
  app::App app = channel_with_long_message(std::size_t(state.range(0)) << 20, state.range(1) != 0);
  NullBackend backend;
  auto surface = std::move(tui::Surface::create(backend)).value();
  (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });  // the first frame wraps it
  for (auto _ : state) {
    app.composer += 'x';
    if (app.composer.size() > 40) app.composer.clear();
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  }
}
// MiB of the long message; whether the view is scrolled up into it rather than at the newest.
BENCHMARK(BM_KeyPressWithALongMessage)->Args({10, 0})->Args({10, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

}  // namespace
