// A small full-screen program over the terminal platform: it takes the terminal's modes,
// draws a box with a title and coloured text, shows the keys it reads, ends on "q" and gives
// the terminal back. The tmux check runs it in a real terminal.
#include <cstdio>
#include <deque>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/term/event_source.hpp"
#include "platform/term/terminal.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "platform/tui/surface.hpp"
#include "ui/popup_geometry.hpp"

namespace {

using namespace kestrel;
namespace asio = boost::asio;

// The five colours are built once at namespace scope and shared by every call to draw.
const tui::Color text_colour = tui::Color::hex(0xDBDEE1);
const tui::Color muted = tui::Color::hex(0x949BA4);
const tui::Color accent = tui::Color::hex(0x5865F2);
const tui::Color green = tui::Color::hex(0x23A55A);
const tui::Color pane = tui::Color::hex(0x2B2D31);

// keys holds the described events in arrival order, oldest at the front, trimmed to the last four
// by run; size is read again before each frame; quit makes run leave its loop.
struct State {
  std::deque<std::string> keys;
  tui::Size size;
  bool quit = false;
};

// Centres a 44 by 10 box and clears it before drawing, so what was under it does not show through.
// The bordered block goes down first, then the paragraph inside the block's inner area shrunk by
// (1, 0). The paragraph holds three fixed lines, then one line per remembered key.
void draw(const State& state, tui::Frame& f) {
  const tui::Rect box = ui::centered(f.area(), 44, 10);
  f.render(tui::Clear{}, box);
  const auto block = tui::Block::bordered()
                         .title(tui::Line(" kestrel demo ", tui::fg(tui::Color::white()).bold()))
                         .style(tui::bg(pane))
                         .border_style(tui::fg(accent).bold());
  f.render(block, box);
  std::vector<tui::Line> lines = {
      tui::Line({tui::Span("Press keys; ", tui::fg(text_colour)), tui::Span("q", tui::fg(tui::Color::white()).bold()),
                 tui::Span(" quits.", tui::fg(muted))}),
      tui::Line(tui::Span("wide: 日本語 😀 🇫🇷", tui::fg(green).italic())),
      tui::Line(tui::Span("size " + std::to_string(state.size.width) + "x" + std::to_string(state.size.height),
                          tui::fg(muted))),
  };
  for (const auto& k : state.keys) lines.emplace_back(tui::Span("key: " + k, tui::fg(green)));
  f.render(tui::Paragraph(tui::Text(std::move(lines))), block.inner(box).shrunk(1, 0));
}

// Each turn redraws first and then awaits one event, so the size and key list shown always match
// the last event handled. A failed size read falls back to a default Size rather than ending the
// loop.
asio::awaitable<Status> run(tui::Surface& surface, term::Terminal& terminal, term::EventSource& events) {
  State state;
  while (!state.quit) {
    state.size = terminal.size().value_or(tui::Size{});
    // A failed draw ends the coroutine with that draw's error.
    if (auto drawn = surface.draw([&](tui::Frame& f) { draw(state, f); }); !drawn) co_return drawn;
    term::NextEvent step = co_await events.next();
    if (!step) co_return std::move(step).error();
    // A successful step with no event means the input has ended, which counts as a normal exit.
    if (!*step) co_return Status{};  // input ended
    const term::TermEvent& event = **step;
    if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
      // Repeats and releases are skipped whole: they neither quit nor join the list.
      if (key->kind != term::KeyKind::Press) continue;
      // The q press is still added to the list below, but the loop ends before another frame shows
      // it.
      if (*key == term::char_key(U'q')) state.quit = true;
    }
    state.keys.push_back(term::describe(event));
    // Keeps only the four newest entries.
    if (state.keys.size() > 4) state.keys.pop_front();
  }
  co_return Status{};
}

int fail(const Error& e) {
  std::fprintf(stderr, "Error: %s\n", e.chain().c_str());
  return 1;
}

}  // namespace

int main() {
  term::Terminal terminal;
  if (auto s = terminal.enable_raw_mode(); !s) return fail(s.error());
  if (auto s = terminal.enter_alternate_screen(); !s) return fail(s.error());
  if (auto s = terminal.enable_mouse_capture(); !s) return fail(s.error());
  // A push that fails and a push that reports false both leave this false, so the pop at the end
  // is only sent after a push that took.
  const bool keyboard_enhanced = terminal.push_keyboard_enhancement().value_or(false);
  auto surface = tui::Surface::create(terminal);
  if (!surface) return fail(surface.error());
  if (auto s = (*surface)->hide_cursor(); !s) return fail(s.error());

  Status result;
  {
    auto events = term::EventSource::start(terminal.input_fd());
    if (!events) {
      result = events.error();
    } else {
      asio::io_context io;
      // The completion handler turns an escaped exception into an error status; io.run returns
      // once this one coroutine finishes.
      asio::co_spawn(io, run(**surface, terminal, **events), [&](std::exception_ptr e, Status s) {
        result = e ? Status(Error("unexpected exception")) : std::move(s);
      });
      io.run();
    }
  }

  // The pop's own result is ignored; the remaining modes are undone one by one, and the first
  // failure stops with exit code 1.
  if (keyboard_enhanced) (void)terminal.pop_keyboard_enhancement();
  if (auto s = terminal.disable_raw_mode(); !s) return fail(s.error());
  if (auto s = terminal.leave_alternate_screen(); !s) return fail(s.error());
  if (auto s = terminal.disable_mouse_capture(); !s) return fail(s.error());
  if (auto s = (*surface)->show_cursor(); !s) return fail(s.error());
  // The loop's error is printed only after the terminal is given back, so it lands on the normal
  // screen; the exit code stays 0 here.
  if (!result) std::fprintf(stderr, "error: %s\n", result.error().chain().c_str());
  return 0;
}
