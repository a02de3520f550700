#include "platform/tui/paragraph.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/white_space.hpp"
#include "platform/text/wrap.hpp"

namespace kestrel::tui {
namespace {

struct Piece {
  std::string_view symbol;
  int width;
  Style style;
  bool blank;
};

using Row = std::vector<Piece>;

struct VisualLine {
  Row pieces;
  Alignment alignment;
};

int width_of(const Row& row) {
  int w = 0;
  for (const Piece& p : row) w += p.width;
  return w;
}

// The graphemes of one line, terminal-safe, each with its layered style, as far as they pass
// `limit` columns (an unwrapped line is cut there anyway). `storage` keeps the cleaned copies
// that the pieces point into.
Row pieces_of(const Line& line, const Style& base, int limit, std::deque<std::string>& storage) {
  Row row;
  row.reserve(64);
  int width = 0;
  const Style line_style = base.patched(line.style);
  for (const Span& span : line.spans) {
    if (width > limit) break;
    std::string_view s = span.content;
    if (!text::is_terminal_safe(s)) s = storage.emplace_back(text::terminal_safe(s));
    const Style style = line_style.patched(span.style);
    for (text::Grapheme g : text::graphemes(s)) {
      const bool blank = g.text.size() == 1 ? g.text[0] == ' ' : text::is_white_space(text::decode(g.text, 0).scalar);
      row.push_back({g.text, text::grapheme_width(g.text), style, blank});
      width += row.back().width;
      if (width > limit) break;
    }
  }
  return row;
}

// Greedy word wrap, dropping the blanks where a line breaks (text::Blanks::DropAtBreak). A piece
// wider than the whole width could never be drawn and is left out first.
void wrap_row(const Row& row, int width, std::vector<Row>& out) {
  Row drawable;
  drawable.reserve(row.size());
  for (const Piece& p : row)
    if (p.width <= width) drawable.push_back(p);
  std::vector<text::WrapCell> cells;
  cells.reserve(drawable.size());
  for (const Piece& p : drawable) cells.push_back({static_cast<std::size_t>(p.width), p.blank});
  const auto columns = static_cast<std::size_t>(std::max(width, 0));
  text::wrap_cells(cells, columns, text::Blanks::DropAtBreak, [&](std::size_t first, std::size_t last) {
    out.emplace_back(drawable.begin() + static_cast<std::ptrdiff_t>(first),
                     drawable.begin() + static_cast<std::ptrdiff_t>(last));
  });
}

// Lays out the text until `rows` visual lines are known (all of them when rows is npos).
std::vector<VisualLine> lay_out(const Text& text, const Style& base, Alignment alignment, bool wrap, int width,
                                std::size_t rows, std::deque<std::string>& storage) {
  std::vector<VisualLine> out;
  for (const Line& line : text.lines) {
    if (out.size() >= rows) break;
    const Alignment a = line.alignment.value_or(alignment);
    Row row = pieces_of(line, base, wrap ? std::numeric_limits<int>::max() : width, storage);
    if (!wrap) {
      out.push_back({std::move(row), a});
      continue;
    }
    std::vector<Row> rows;
    wrap_row(row, width, rows);
    for (Row& r : rows) out.push_back({std::move(r), a});
  }
  return out;
}

void draw_line(const VisualLine& line, Rect area, int y, Buffer& buf) {
  const int w = width_of(line.pieces);
  int x = area.x;
  if (w <= area.width) {
    if (line.alignment == Alignment::Center) x += (area.width - w) / 2;
    if (line.alignment == Alignment::Right) x += area.width - w;
  }
  for (const Piece& p : line.pieces) {
    if (p.width == 0) {  // a mark with nothing before it on the line
      buf.set_string(x, y, p.symbol, p.style, area.right() - x);
      continue;
    }
    if (x + p.width > area.right()) break;
    buf.set_cluster(x, y, p.symbol, p.width, p.style);
    x += p.width;
  }
}

}  // namespace

void Paragraph::render(Rect area, Buffer& buf) const {
  const Rect r = area.intersection(buf.area());
  if (r.empty()) return;
  buf.set_style(r, style_);
  std::deque<std::string> storage;
  const std::size_t needed = static_cast<std::size_t>(std::max(scroll_, 0)) + static_cast<std::size_t>(area.height);
  const std::vector<VisualLine> lines = lay_out(text_, style_, alignment_, wrap_, area.width, needed, storage);
  for (int row = 0; row < area.height; ++row) {
    const std::size_t i = static_cast<std::size_t>(row) + static_cast<std::size_t>(std::max(scroll_, 0));
    if (i >= lines.size()) break;
    if (area.y + row >= r.top() && area.y + row < r.bottom()) draw_line(lines[i], area, area.y + row, buf);
  }
}

int Paragraph::line_count(int width) const {
  std::deque<std::string> storage;
  return static_cast<int>(lay_out(text_, style_, alignment_, wrap_, width, std::string_view::npos, storage).size());
}

}  // namespace kestrel::tui
