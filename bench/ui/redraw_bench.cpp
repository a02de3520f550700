// What one key press costs: a 200 × 60 terminal showing a channel with inline pictures, drawn
// through the real surface after each typed character. The counter is the bytes written per key
// press; the picture pass runs as it does outside tmux.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/app.hpp"
#include "platform/tui/surface.hpp"
#include "ui/draw.hpp"

namespace {

using namespace kestrel;

constexpr int screen_width = 200;
constexpr int screen_height = 60;

class CountingBackend : public tui::Backend {
 public:
  Status write(std::string_view bytes) override {
    written += bytes.size();
    return {};
  }
  Result<tui::Size> size() override { return tui::Size{screen_width, screen_height}; }
  Status hide_cursor() override { return {}; }
  Status show_cursor() override { return {}; }
  std::size_t written = 0;
};

image::Image gradient(std::uint32_t width, std::uint32_t height) {
  image::Image picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &picture.rgba[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = 128;
      p[3] = 255;
    }
  return picture;
}

// Message `i` of the channel, with a picture at `url` when one is given.
types::Message message(int i, const std::string& url) {
  types::Message m;
  m.id = std::to_string(9'000'000 + i);
  m.channel_id = "c1";
  m.author.id = "7";
  m.author.username = "painter";
  m.timestamp = "2024-05-01T12:0" + std::to_string(i) + ":00.000+00:00";
  m.content = "look at this";
  if (url.empty()) return m;
  types::Attachment a;
  a.id = m.id;
  a.filename = "gradient.png";
  a.url = url;
  a.content_type = "image/png";
  m.attachments.push_back(a);
  return m;
}

// Four messages, the first `pictures` of them with a 640 × 320 picture each.
app::App account_with_pictures(int pictures, app::ImageMode mode) {
  app::App app;
  app.me = types::User{"7", "painter", std::nullopt, std::nullopt};
  app.guilds.push_back({"g0", "Server"});
  types::Channel channel;
  channel.id = "c1";
  channel.name = "pictures";
  channel.type = 0;
  app.channels_by_guild["g0"] = {channel};
  app.selected_guild = 1;
  for (int i = 0; i < 4; ++i) {
    const std::string url = i < pictures ? "https://cdn.example/" + std::to_string(i) + "/gradient.png" : "";
    app.messages_by_channel["c1"].push_back(message(i, url));
    if (!url.empty()) app.images[url] = app::ImageEntry::Ready{gradient(640, 320)};
  }
  app.settings.image_mode = mode;
  app.focus = app::Pane::Messages;
  app.mode = app::Mode::Insert;
  return app;
}

void type_keys(benchmark::State& state, app::App app) {
  setenv("TERM", "xterm-kitty", 1);  // not inside tmux: no tmux command in the way
  unsetenv("TERM_PROGRAM");
  CountingBackend backend;
  auto surface = std::move(tui::Surface::create(backend)).value();
  (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  backend.written = 0;
  for (auto _ : state) {
    app.composer += 'x';  // one typed character
    if (app.composer.size() > 40) app.composer.clear();
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  }
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(backend.written), benchmark::Counter::kAvgIterations);
}

void BM_KeyPressWithTwoKittyPictures(benchmark::State& state) {
  type_keys(state, account_with_pictures(2, app::ImageMode::Kitty));
}
BENCHMARK(BM_KeyPressWithTwoKittyPictures)->Unit(benchmark::kMicrosecond);

// The same four messages with no picture and with four half-block pictures: what the pictures
// add to a key.
void BM_KeyPressWithHalfBlockPictures(benchmark::State& state) {
  type_keys(state, account_with_pictures(static_cast<int>(state.range(0)), app::ImageMode::Halfblock));
}
BENCHMARK(BM_KeyPressWithHalfBlockPictures)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
