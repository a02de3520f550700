/*
 * Holds one frame's cells row by row over an absolute area and clips every write to it. A wide
 * cluster fills a lead cell plus a continuation cell with an empty symbol, and any write that cuts
 * such a pair turns the other half into a blank. Text flows from set_line through set_span and
 * set_string to set_cluster, each layering its style over the one it is given. Each write goes
 * through cell(), so every rectangle held for a picture learns when something is drawn over it;
 * resize forgets those holds.
 */
#include "platform/tui/buffer.hpp"

#include <algorithm>
#include <string>

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"

namespace kestrel::tui {
namespace {

const Cell blank_cell;

}  // namespace

void Cell::set_style(const Style& style) {
  if (style.fg) fg = *style.fg;
  if (style.bg) bg = *style.bg;
  // Removals go first, so a modifier in both `sub` and `add` ends up on.
  modifiers = without(modifiers, style.sub) | style.add;
}

Style Cell::style() const { return Style{fg, bg, modifiers, Modifier::None}; }

Buffer::Buffer(Rect area) { resize(area); }

void Buffer::resize(Rect area) {
  // Negative sizes become zero, so the cell count is never negative.
  area_ = Rect{area.x, area.y, std::max(area.width, 0), std::max(area.height, 0)};
  cells_.assign(static_cast<std::size_t>(area_.area()), blank_cell);
  holds_.clear();
}

void Buffer::hold_for_picture(Rect area) {
  // The blanking runs before the new hold is recorded, so it marks only earlier holds that it
  // overlaps, never this one.
  blank(area, true);  // a hold made over an earlier one overdraws it
  holds_.push_back({area.intersection(area_)});
}

void Buffer::note_write(int x, int y) {
  for (Hold& hold : holds_)
    if (hold.area.contains(x, y)) hold.overdrawn = true;
}

void Buffer::reset(Rect area) { blank(area, false); }

void Buffer::blank(Rect area, bool keep_background) {
  const Rect r = area.intersection(area_);
  for (int y = r.top(); y < r.bottom(); ++y) {
    blank_wide_around(r.left(), y);
    // Only the edge cells can belong to a wide pair that reaches outside the rectangle; the inner
    // cells are all overwritten anyway. The check skips a second call on a one-column rectangle.
    if (r.right() - 1 != r.left()) blank_wide_around(r.right() - 1, y);
    for (int x = r.left(); x < r.right(); ++x) {
      Cell& c = cell(x, y);
      const Color bg = c.bg;
      c = blank_cell;
      if (keep_background) c.bg = bg;
    }
  }
}

void Buffer::set_style(Rect area, const Style& style) {
  const Rect r = area.intersection(area_);
  for (int y = r.top(); y < r.bottom(); ++y)
    for (int x = r.left(); x < r.right(); ++x) cell(x, y).set_style(style);
}

// Before (x, y) is overwritten: a wide cluster of which it is one half loses its other half,
// which becomes a blank in the same style.
void Buffer::blank_wide_around(int x, int y) {
  const Cell& c = at(x, y);
  if (c.continuation()) {
    // The lead sits one cell to the left; it keeps its style and becomes a blank.
    if (x > area_.left()) cell(x - 1, y).symbol = " ";
  } else if (x + 1 < area_.right() && at(x + 1, y).continuation()) {
    cell(x + 1, y).symbol = " ";
  }
}

void Buffer::join_previous(int x, int y, std::string_view mark) {
  if (x <= area_.left()) return;  // nothing to join: the mark is dropped
  int lead = x - 1;
  // If the cell before is a continuation, the mark goes to its lead. For a wide cluster at 4–5 and
  // x = 6, the mark is appended to cell 4.
  if (at(lead, y).continuation() && lead > area_.left()) --lead;
  cell(lead, y).symbol.append(mark);
}

void Buffer::set_symbol(int x, int y, std::string_view symbol, const Style& style) {
  // Writes outside the area are dropped silently.
  if (!area_.contains(x, y)) return;
  blank_wide_around(x, y);
  Cell& c = cell(x, y);
  c.symbol.assign(symbol);
  c.set_style(style);
}

int Buffer::set_string(int x, int y, std::string_view raw, const Style& style, int max_width) {
  if (y < area_.top() || y >= area_.bottom() || max_width <= 0) return x;
  std::string cleaned;
  std::string_view s = raw;
  if (!text::is_terminal_safe(raw)) {
    cleaned = text::terminal_safe(raw);
    s = cleaned;
  }
  // For x = 10, max_width = 5 and a right edge of 12, the limit is 12.
  const int limit = std::min(area_.right(), x + max_width);
  for (text::Grapheme g : text::graphemes(s)) {
    const int w = text::grapheme_width(g.text);
    if (w == 0) {
      // x may equal the right edge because the last cell written is then right − 1.
      if (x > area_.left() && x <= area_.right()) join_previous(x, y, g.text);
      continue;
    }
    // With a limit of 12, a wide cluster at 11 would need 13, so it is dropped and so is all that
    // follows.
    if (x + w > limit) break;
    set_cluster(x, y, g.text, w, style);
    x += w;
  }
  return x;
}

void Buffer::set_cluster(int x, int y, std::string_view cluster, int width, const Style& style) {
  if (x < area_.left() || x + width > area_.right() || y < area_.top() || y >= area_.bottom()) return;
  blank_wide_around(x, y);
  if (width == 2) blank_wide_around(x + 1, y);
  Cell& c = cell(x, y);
  c.symbol.assign(cluster);
  c.set_style(style);
  if (width == 2) {
    // The continuation copies its lead's colours and attributes, so both cells of a pair compare
    // and diff alike.
    Cell& rest = cell(x + 1, y);
    rest.symbol.clear();
    rest.fg = c.fg;
    rest.bg = c.bg;
    rest.modifiers = c.modifiers;
  }
}

int Buffer::set_span(int x, int y, const Span& span, int max_width, const Style& base) {
  return set_string(x, y, span.content, base.patched(span.style), max_width);
}

int Buffer::set_line(int x, int y, const Line& line, int max_width, const Style& base) {
  const Style line_style = base.patched(line.style);
  const int end = x + max_width;
  for (const Span& span : line.spans) {
    if (x >= end) break;
    // Each span gets only the width left before the fixed end.
    x = set_span(x, y, span, end - x, line_style);
  }
  return x;
}

}  // namespace kestrel::tui
