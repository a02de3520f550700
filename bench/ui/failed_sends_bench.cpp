// A channel whose last 20 sends were refused with long reasons (a service can answer a refusal
// with tens of kilobytes), one key press after another: what a key costs must follow what is
// drawn, not the length of the reasons held.

#include <benchmark/benchmark.h>

#include <string>

#include "app/app.hpp"
#include "app/notice.hpp"
#include "platform/tui/surface.hpp"
#include "ui/draw.hpp"
#include "null_backend.hpp"

namespace {

using namespace kestrel;

using bench::NullBackend;

// A service's reason of about `bytes` bytes: words with a line break now and then.
std::string reason(std::size_t bytes) {
  std::string out = "Error: You are missing the following permissions: ";
  for (int i = 0; out.size() < bytes; ++i) out += i % 40 == 39 ? "SEND_MESSAGES\n" : "SEND_MESSAGES ";
  out.resize(bytes);
  return out;
}

types::Message failed_send(int i, const std::string& why) {
  types::Message m;
  m.id = "nonce" + std::to_string(i);
  m.channel_id = "c1";
  m.author.id = "7";
  m.author.username = "writer";
  m.timestamp = "2024-05-01T12:" + std::to_string(10 + i) + ":00.000+00:00";
  m.content = "a short line " + std::to_string(i);
  m.nonce = types::Nonce::string(m.id);
  m.failed = true;
  m.failure = Error(why).context("send message");
  return m;
}

app::App channel_with_failed_sends(std::size_t reason_bytes, bool one_selected) {
  app::App app;
  app.me = types::User{"7", "writer", std::nullopt, std::nullopt};
  app.remember_user(*app.me);
  app.guilds.push_back({"g0", "Server"});
  types::Channel channel;
  channel.id = "c1";
  channel.name = "refused";
  channel.type = 0;
  app.channels_by_guild["g0"] = {channel};
  app.selected_guild = 1;
  const std::string why = reason(reason_bytes);
  auto& list = app.messages_by_channel["c1"];
  for (int i = 0; i < 20; ++i) list.push_back(failed_send(i, why));
  app.status = app::failure_notice("send", *list.back().failure);
  app.focus = app::Pane::Messages;
  if (one_selected) app.selected_message = list[15].id;
  app.mode = app::Mode::Insert;
  return app;
}

// Arguments: the bytes of each reason; whether one of the messages is selected (its row shows
// the whole chain).
void BM_KeyPressWithFailedSends(benchmark::State& state) {
  app::App app = channel_with_failed_sends(std::size_t(state.range(0)), state.range(1) != 0);
  NullBackend backend;
  auto surface = std::move(tui::Surface::create(backend)).value();
  (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  for (auto _ : state) {
    app.composer += 'x';
    if (app.composer.size() > 40) app.composer.clear();
    (void)surface->draw([&](tui::Frame& frame) { ui::draw(frame, app); });
  }
}
BENCHMARK(BM_KeyPressWithFailedSends)
    ->Args({60'000, 0})
    ->Args({60'000, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
