// A channel that holds a 10 MiB message: one key press after the first frame has drawn it (what
// the frame costs must not grow with the length of the messages held), the memory drawing it
// keeps, and a change of the terminal's width with it on screen.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "app/app.hpp"
#include "platform/tui/surface.hpp"
#include "ui/draw.hpp"
#include "null_backend.hpp"

namespace {

using namespace kestrel;

using bench::NullBackend;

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

// Words of varied length with a mention now and then, and line breaks unless `one_line`, as
// pasted prose.
std::string long_text(std::size_t bytes, bool one_line = false) {
  static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "<@8>",
                                      "adipiscing", "elit", "sed", "do", "eiusmod", "tempor", "incididunt"};
  std::string out;
  out.reserve(bytes + 16);
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += words[i % std::size(words)];
    out += i % 97 == 96 && !one_line ? '\n' : ' ';
  }
  return out;
}

app::App channel_with_long_message(std::size_t bytes, bool scrolled_to_its_start, bool one_line = false) {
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
  for (int i = 0; i < 20; ++i) list.push_back(message(i, i == 10 ? long_text(bytes, one_line) : "a short line " + std::to_string(i)));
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

// The process's anonymous resident memory (heap and mappings of no file), in MB.
double rss_anon_mb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kb = 0;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> kb;
      break;
    }
  }
  return kb / 1000.0;
}

// What drawing the 10 MiB message keeps once its first frame is drawn, above the text itself
// (above_text_MB), and what stays once the text is gone and a frame no longer shows it
// (after_leaving_MB). Large blocks are mapped apart as the program sets malloc up
// (main/shared/memory.cpp), so a block freed is given back at once and the figures follow what
// is held. The argument: the message is one line (no line break in 10 MiB).
void BM_LongMessageMemory(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
  for (auto _ : state) {
    app::App app = channel_with_long_message(std::size_t{10} << 20, false, state.range(0) != 0);
    NullBackend backend;
    auto surface = std::move(tui::Surface::create(backend)).value();
    malloc_trim(0);
    const double before = rss_anon_mb();
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
    malloc_trim(0);
    const double drawn = rss_anon_mb();
    std::string& text = app.messages_by_channel["c1"][10].content;
    const double text_mb = static_cast<double>(text.capacity()) / 1e6;
    std::string("gone").swap(text);
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
    malloc_trim(0);
    state.counters["above_text_MB"] = drawn - before;
    state.counters["after_leaving_MB"] = rss_anon_mb() - (before - text_mb);
  }
}
BENCHMARK(BM_LongMessageMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The terminal one column narrower or wider at each frame, the 10 MiB message on screen: its
// rows are made anew for the new width. Arguments: whether the view is scrolled up into the
// message; whether it is one line.
void BM_WidthChangeWithALongMessage(benchmark::State& state) {
  app::App app = channel_with_long_message(std::size_t{10} << 20, state.range(0) != 0, state.range(1) != 0);
  NullBackend backend;
  auto surface = std::move(tui::Surface::create(backend)).value();
  (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  for (auto _ : state) {
    backend.size_.width = backend.size_.width == 160 ? 159 : 160;
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  }
}
BENCHMARK(BM_WidthChangeWithALongMessage)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

}  // namespace
