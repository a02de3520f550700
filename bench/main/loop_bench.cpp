// The main loop under bursts, as the program runs it: real key handling, event application and
// drawing, the real clock (so a pass ends after its time budget and draws), on an 80 × 24 test
// terminal. Each iteration starts a fresh loop (untimed) and times one burst from its arrival
// to the frame that shows all of it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/fixtures.hpp"
#include "gateway/frame_handling.hpp"
#include "input/handle_key.hpp"
#include "main/loop/loop_harness.hpp"
#include "main/shared/memory.hpp"
#include "platform/term/key_decoder.hpp"
#include "types/record_readers.hpp"
#include "ui/draw.hpp"

namespace {

using namespace kestrel;
using main::testing::LoopHarness;

constexpr std::string_view paste_end = "paste-end";

// Words and spaces (no line break, which typed would send) of about `bytes` bytes, with wide and
// four-byte characters among them, ending in `paste_end`.
std::string paste_text(std::size_t bytes) {
  static constexpr std::string_view words[] = {"the", "quick", "東京", "brown", "fox", "🎉", "jumps", "über",
                                               "lazy", "dogs"};
  std::string text;
  for (std::size_t i = 0; text.size() + paste_end.size() < bytes; ++i) {
    text += words[i % std::size(words)];
    text += ' ';
  }
  text += paste_end;
  return text;
}

// A server of `count` channels: "c1" first, the others in categories of 20.
std::vector<types::Channel> server_channels(int count) {
  std::vector<types::Channel> channels{app::testing::channel("c1", 0, 0)};
  for (int i = 1; i < count; ++i) {
    if (i % 20 == 1) channels.push_back(app::testing::channel(fmt::format("k{}", i / 20), 4, i));
    channels.push_back(app::testing::channel(fmt::format("x{}", i), 0, i, fmt::format("k{}", i / 20)));
  }
  return channels;
}

// A loop showing channel "c1" of a server of `channels` channels, typing into its composer, or
// into the edit box of an own message with `editing`.
std::unique_ptr<LoopHarness> shown_channel_loop(int channels = 1, bool editing = false) {
  auto h = std::make_unique<LoopHarness>(main::testing::accounts({"A"}));
  h->prepare = [channels, editing](main::Session& session) {
    session.app = app::testing::app_with_server(server_channels(channels));
    session.app.focus = app::Pane::Messages;
    session.app.mode = app::Mode::Insert;
    if (editing) session.app.editing = app::EditingMessage{"c1", "m1", ""};
  };
  h->keymap = [](app::App& app, const term::KeyEvent& key) { return input::handle_key(app, key); };
  h->draw = [](tui::Frame& frame, const app::App& app) { ui::draw(frame, app); };
  h->clock = [] { return std::chrono::steady_clock::now(); };
  h->record = false;
  h->start();
  return h;
}

// Times `bytes` from the terminal, decoded in reads of 4 KiB and queued as the reader thread
// queues them, until the loop waits, its last frame showing the end of `text`, whole in the
// composer (or in the edit box with `editing`).
void time_paste(benchmark::State& state, std::string_view bytes, const std::string& text, bool editing = false) {
  constexpr std::size_t read_size = 4096;
  std::size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = shown_channel_loop(1, editing);
    h->pastemap = [](app::App& app, const term::PasteEvent& paste) { input::handle_paste(app, paste); };
    const std::size_t frames_before = h->frames.size();
    std::size_t drawn_composer = 0;
    h->draw = [&drawn_composer](tui::Frame& frame, const app::App& app) {
      ui::draw(frame, app);
      drawn_composer = app.editing ? app.editing->text.size() : app.composer.size();
    };
    term::KeyDecoder decoder;
    std::vector<term::TermEvent> events;
    state.ResumeTiming();

    for (std::size_t at = 0; at < bytes.size(); at += read_size) {
      events.clear();
      decoder.feed(bytes.substr(at, read_size), events);
      for (term::TermEvent& event : events) h->queue_terminal(std::move(event));
    }
    h->settle();

    state.PauseTiming();
    frames += h->frames.size() - frames_before;
    const bool shown = drawn_composer == text.size() &&
                       main::testing::screen_text(*h).find(paste_end) != std::string::npos;
    h.reset();
    state.ResumeTiming();
    if (!shown) {
      state.SkipWithError("the last frame does not show the whole paste");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

// A paste without bracketed paste: one key event per character.
void BM_PasteIntoTheComposer(benchmark::State& state) {
  const std::string text = paste_text(static_cast<std::size_t>(state.range(0)));
  time_paste(state, text, text);
}
BENCHMARK(BM_PasteIntoTheComposer)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text as a bracketed paste, its lines ending in CR as a terminal sends them: one
// event, which the loop applies to the composer (or the edit box) at once.
void time_bracketed_paste(benchmark::State& state, bool editing) {
  std::string text = paste_text(static_cast<std::size_t>(state.range(0)));
  for (std::size_t at = 80; at < text.size() - paste_end.size(); at += 80)
    if (text[at] == ' ') text[at] = '\r';
  const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  for (char& c : text)
    if (c == '\r') c = '\n';  // as the field keeps it
  time_paste(state, bytes, text, editing);
}
void BM_BracketedPasteIntoTheComposer(benchmark::State& state) { time_bracketed_paste(state, false); }
void BM_BracketedPasteIntoTheEditBox(benchmark::State& state) { time_bracketed_paste(state, true); }
BENCHMARK(BM_BracketedPasteIntoTheComposer)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BracketedPasteIntoTheEditBox)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// MESSAGE_CREATE events for the shown channel, all queued before the loop runs: the rate at
// which the loop applies them, drawing once per pass; in a server of one channel, then of 300.
void BM_MessageCreateFloodInTheShownChannel(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = shown_channel_loop(static_cast<int>(state.range(1)));
    const std::size_t frames_before = h->frames.size();
    for (int i = 0; i < count; ++i)
      h->queue_event(main::testing::message_for("1", "c1", std::to_string(1'000'000'000 + i)));
    std::string drawn_last;
    h->draw = [&drawn_last](tui::Frame& frame, const app::App& app) {
      ui::draw(frame, app);
      const auto shown = app.messages_by_channel.find("c1");
      if (shown != app.messages_by_channel.end() && !shown->second.empty()) drawn_last = shown->second.back().id;
    };
    const std::string last = std::to_string(1'000'000'000 + count - 1);
    state.ResumeTiming();

    h->settle();

    state.PauseTiming();
    frames += h->frames.size() - frames_before;
    const bool caught_up = drawn_last == last;
    h.reset();
    state.ResumeTiming();
    if (!caught_up) {
      state.SkipWithError("the last frame does not show the newest message");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MessageCreateFloodInTheShownChannel)
    ->Args({20'000, 1})
    ->Args({20'000, 300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A READY frame with `presences` presences and a server for every hundred of them.
std::string ready_frame(int presences) {
  std::string guilds;
  std::string statuses;
  for (int n = 0; n < presences; ++n) {
    if (n % 100 == 0) {
      if (!guilds.empty()) guilds += ',';
      guilds += fmt::format(R"({{"id":"{0}00000000000","name":"server {0}",)"
                            R"("channels":[{{"id":"{0}1","type":0,"name":"general","position":0}}]}})",
                            n / 100 + 1);
    }
    if (!statuses.empty()) statuses += ',';
    statuses += fmt::format(R"({{"user":{{"id":"{}99"}},"status":"{}","activities":[{{"name":"x","type":0}}]}})",
                            n, n % 3 == 0 ? "online" : "idle");
  }
  return fmt::format(R"({{"op":0,"s":1,"t":"READY","d":{{"v":10,"session_id":"abc",)"
                     R"("user":{{"id":"1","username":"me"}},"guilds":[{}],"presences":[{}]}}}})",
                     guilds, statuses);
}

// The Gateway's events of a READY with 20,000 presences, all queued at once; the first frame
// drawn is the main screen appearing, and a key pressed then is timed until a frame shows it.
void BM_FirstKeyAfterAReadyWith20000Presences(benchmark::State& state) {
  gateway::FrameState frame_state;
  const std::vector<gateway::GatewayEvent> ready = gateway::handle_frame(ready_frame(20'000), frame_state).events;
  if (ready.size() < 20'000) {
    state.SkipWithError("the READY frame gave too few events");
    return;
  }
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto h = shown_channel_loop();
    for (const gateway::GatewayEvent& event : ready)
      h->queue_event(main::LoopEvent::Session{"1", main::AppEvent::Gateway{event}});
    std::optional<Clock::time_point> pressed;
    std::optional<Clock::time_point> answered;
    LoopHarness& harness = *h;
    h->draw = [&](tui::Frame& frame, const app::App& app) {
      ui::draw(frame, app);
      if (!pressed) {
        pressed = Clock::now();
        harness.queue_key(term::char_key('x'));
      } else if (!answered && app.composer == "x") {
        answered = Clock::now();
      }
    };
    h->settle();
    if (!answered) {
      state.SkipWithError("no frame showed the key");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*answered - *pressed).count());
    h.reset();
  }
}
BENCHMARK(BM_FirstKeyAfterAReadyWith20000Presences)->Unit(benchmark::kMillisecond)->UseManualTime();

// A latest page asked for 50 messages and answered with `count` (a broken or hostile server),
// applied as it lands in the shown channel; then one key typed there, timed from the press to
// the frame that shows it. "kept" is how many messages the channel holds afterwards.
void BM_KeyInAChannelAfterAnOversizedPage(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const types::User ann = app::testing::user("7", "ann");
  std::vector<types::Message> page;
  page.reserve(count);
  for (std::size_t i = count; i > 0; --i) {
    types::Message m = app::testing::message(std::to_string(1'000'000 + i), "c1", ann,
                                             fmt::format("2024-01-01T00:00:00.{:06}+00:00", i));
    m.content = fmt::format("message {} of the page", i);
    page.push_back(std::move(m));
  }
  auto h = shown_channel_loop();
  const app::App* shown = nullptr;
  h->draw = [&shown](tui::Frame& frame, const app::App& app) {
    ui::draw(frame, app);
    shown = &app;
  };
  h->send(main::LoopEvent::Session{"1", main::AppEvent::Messages{"c1", std::move(page)}});
  if (!shown || !shown->messages_by_channel.contains("c1")) {
    state.SkipWithError("the page did not land");
    return;
  }
  for (auto _ : state) h->key(term::char_key('x'));
  state.counters["kept"] = static_cast<double>(shown->messages_by_channel.at("c1").size());
}
BENCHMARK(BM_KeyInAChannelAfterAnOversizedPage)->Arg(50)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A latest page of `count` messages as the service's reply body holds it, newest first, by an
// author named `author`, each with one attachment named `file` (no content type, not a picture).
std::string page_text(std::size_t count, const std::string& author, const std::string& file) {
  std::string text = "[";
  for (std::size_t i = count; i > 0; --i) {
    if (i != count) text += ',';
    text += fmt::format(R"({{"id":"{0}","channel_id":"c1","author":{{"id":"7","username":"{1}"}},)"
                        R"("content":"message {0}","timestamp":"2024-01-01T00:00:00.{2:06}+00:00",)"
                        R"("attachments":[{{"id":"a{0}","filename":"{3}","url":"https://cdn.test/a{0}"}}]}})",
                        1'000'000 + i, author, i, file);
  }
  return text + "]";
}

// The page read by the reader the REST request uses and landed in the shown channel, as a page
// asked for that many messages; false when it did not read or land.
bool land_page(LoopHarness& h, const std::string& text, const app::App*& shown) {
  auto page = types::read_messages(text);
  if (!page) return false;
  const auto asked = static_cast<std::uint32_t>(page->size());
  h.send(main::LoopEvent::Session{"1", main::AppEvent::Messages{"c1", std::move(*page), asked}});
  return shown != nullptr && shown->messages_by_channel.contains("c1");
}

// A key typed in a channel of 20 messages, each with an attachment whose file name is
// `range(0)` bytes long (16, then 1 MiB), timed from the press to the frame that shows it.
void BM_KeyInAChannelWithLongFileNames(benchmark::State& state) {
  const std::string file = std::string(static_cast<std::size_t>(state.range(0)) - 4, 'f') + ".bin";
  auto h = shown_channel_loop();
  const app::App* shown = nullptr;
  h->draw = [&shown](tui::Frame& frame, const app::App& app) {
    ui::draw(frame, app);
    shown = &app;
  };
  if (!land_page(*h, page_text(20, "ann", file), shown)) {
    state.SkipWithError("the page did not land");
    return;
  }
  for (auto _ : state) h->key(term::char_key('x'));
}
BENCHMARK(BM_KeyInAChannelWithLongFileNames)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // the arenas' blocks and those mapped apart
}

// What 100 messages whose author's name is 1 MiB long keep once they have landed in the shown
// channel, the reply's text gone (heap_MB), malloc set up as the program sets it.
void BM_MemoryOfMessagesWithLongAuthorNames(benchmark::State& state) {
  main::tune_malloc();
  for (auto _ : state) {
    auto h = shown_channel_loop();
    const app::App* shown = nullptr;
    h->draw = [&shown](tui::Frame& frame, const app::App& app) {
      ui::draw(frame, app);
      shown = &app;
    };
    const std::size_t before = heap_in_use();
    if (!land_page(*h, page_text(100, std::string(std::size_t{1} << 20, 'n'), "f.bin"), shown)) {
      state.SkipWithError("the page did not land");
      break;
    }
    main::return_freed_memory();
    const double kept = static_cast<double>(heap_in_use()) - static_cast<double>(before);
    state.counters["heap_MB"] = kept / (1024.0 * 1024.0);
    state.counters["messages"] = static_cast<double>(shown->messages_by_channel.at("c1").size());
  }
}
BENCHMARK(BM_MemoryOfMessagesWithLongAuthorNames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
