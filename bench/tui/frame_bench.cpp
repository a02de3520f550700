// A full 200x60 screen of styled text: drawing it with the widgets, writing the difference
// from the frame before, and the bytes of a full repaint.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/tui/block.hpp"
#include "platform/tui/diff.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "platform/tui/surface.hpp"

namespace {

using namespace kestrel::tui;

constexpr int width = 200;
constexpr int height = 60;

const Color palette[] = {Color::hex(0xDBDEE1), Color::hex(0x949BA4), Color::hex(0x5865F2), Color::hex(0xED4245),
                         Color::hex(0x23A55A), Color::hex(0xFAA61A)};

// Four bordered panes of message-like lines: every line has several spans of other colours,
// some bold or italic, some with wide characters.
void paint(Buffer& buf, int seed) {
  const auto columns = Layout::horizontal({Constraint::length(22), Constraint::length(24), Constraint::min(20),
                                           Constraint::length(24)})
                           .split(buf.area());
  int n = seed;
  for (const Rect& column : columns) {
    const Block block = Block::bordered()
                            .title(Line(" pane ", fg(Color::white()).bold()))
                            .style(bg(Color::hex(0x2B2D31)))
                            .border_style(fg(palette[2]).bold());
    block.render(column, buf);
    std::vector<Line> lines;
    for (int row = 0; row < height; ++row, ++n) {
      lines.push_back(Line({Span("12:" + std::to_string(10 + n % 50) + " ", fg(palette[1])),
                            Span("user" + std::to_string(n % 7), fg(palette[n % 6]).bold()),
                            Span(": the quick brown fox ", fg(palette[0])),
                            Span(n % 3 ? "jumps over " : "日本語のテキスト ", Style{}.italic()),
                            Span("the lazy dog " + std::to_string(n), fg(palette[(n + 3) % 6]))}));
    }
    Paragraph(Text(std::move(lines))).render(block.inner(column), buf);
  }
}

void BM_DrawFullFrame(benchmark::State& state) {
  Buffer buf(Rect{0, 0, width, height});
  int seed = 0;
  for (auto _ : state) {
    buf.reset();
    paint(buf, seed++);
    benchmark::DoNotOptimize(buf.cells().data());
  }
}
BENCHMARK(BM_DrawFullFrame);

// Times one frame update from `prev` to `next` and reports the bytes it writes.
void measure_diff(benchmark::State& state, const Buffer& prev, const Buffer& next, bool repaint) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = frame_update(prev, {}, next, {}, repaint);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}

Buffer painted(int seed) {
  Buffer buf(Rect{0, 0, width, height});
  paint(buf, seed);
  return buf;
}

void BM_DiffEveryCellChanged(benchmark::State& state) { measure_diff(state, painted(0), painted(1), false); }
BENCHMARK(BM_DiffEveryCellChanged);

void BM_DiffFullRepaint(benchmark::State& state) {
  measure_diff(state, Buffer(Rect{0, 0, width, height}), painted(0), true);
}
BENCHMARK(BM_DiffFullRepaint);

void BM_DiffOneCellChanged(benchmark::State& state) {
  Buffer changed = painted(0);
  changed.set_string(100, 30, "#", fg(palette[3]), 1);
  measure_diff(state, painted(0), changed, false);
}
BENCHMARK(BM_DiffOneCellChanged);

// The whole redraw as the main loop does it: paint a new frame and write its difference.
class CountingBackend : public Backend {
 public:
  kestrel::Status write(std::string_view bytes) override {
    written += bytes.size();
    return {};
  }
  kestrel::Result<Size> size() override { return Size{width, height}; }
  kestrel::Status hide_cursor() override { return {}; }
  kestrel::Status show_cursor() override { return {}; }
  std::size_t written = 0;
};

void BM_DrawAndDiffStyledFrame(benchmark::State& state) {
  CountingBackend backend;
  auto surface = std::move(Surface::create(backend)).value();
  int seed = 0;
  (void)surface->draw([&](Frame& f) { paint(f.buffer(), seed++); });
  backend.written = 0;
  for (auto _ : state) (void)surface->draw([&](Frame& f) { paint(f.buffer(), seed++); });
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(backend.written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawAndDiffStyledFrame);

}  // namespace
