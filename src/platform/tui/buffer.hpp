#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/rect.hpp"
#include "platform/tui/style.hpp"
#include "platform/tui/styled_text.hpp"
#include "platform/tui/symbol.hpp"

namespace kestrel::tui {

// One screen cell: one grapheme cluster and how it looks. A wide cluster sits in its left cell;
// the cell to its right is its continuation, holding an empty symbol.
struct Cell {
  Symbol symbol{" "};
  Color fg;
  Color bg;
  Modifier modifiers = Modifier::None;

  bool continuation() const { return symbol.empty(); }
  void set_style(const Style& style);
  Style style() const;

  // The diff compares every cell of the screen each frame: two cells whose symbols are both
  // inline are equal exactly when their bytes are, a compare of two words.
  friend bool operator==(const Cell& a, const Cell& b) noexcept {
    if (a.symbol.on_heap() || b.symbol.on_heap())
      return a.symbol == b.symbol && a.fg == b.fg && a.bg == b.bg && a.modifiers == b.modifiers;
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
  }
};
// Two buffers of cells cover the screen: keep them small, and without padding, whose bytes the
// compare above would read.
static_assert(sizeof(Cell) == 32);
static_assert(sizeof(Cell) == sizeof(Symbol) + 2 * sizeof(Color) + sizeof(Modifier));

// The cells of a frame. Coordinates are absolute (the buffer's area may start anywhere);
// every write is clipped to the area, so widgets can be handed any rectangle.
class Buffer {
 public:
  explicit Buffer(Rect area = {});

  Rect area() const { return area_; }
  const Cell& at(int x, int y) const { return cells_[index(x, y)]; }
  std::span<const Cell> cells() const { return cells_; }

  // Writes a text from (x, y), at most `max_width` columns and never past the buffer's right
  // edge; a wide cluster that would not fit whole is left out, and so is the rest. Control
  // characters and invalid UTF-8 are replaced first. A cluster of zero width joins the cell
  // before it. Returns the column after the last cell written.
  int set_string(int x, int y, std::string_view text, const Style& style, int max_width);
  int set_span(int x, int y, const Span& span, int max_width, const Style& base = {});
  int set_line(int x, int y, const Line& line, int max_width, const Style& base = {});

  // One grapheme cluster, already terminal-safe, of a width of 1 or 2 measured by the caller
  // (widgets that measured text while laying it out). Clipped like `set_string`.
  void set_cluster(int x, int y, std::string_view cluster, int width, const Style& style);

  // Lays `style` over every cell of the area, keeping the symbols.
  void set_style(Rect area, const Style& style);
  // One cell: a narrow symbol (one grapheme of width 1, already terminal-safe) and its style.
  void set_symbol(int x, int y, std::string_view symbol, const Style& style);
  // Blank cells in the terminal's default colours.
  void reset(Rect area);
  void reset() { reset(area_); }
  // Also forgets the areas held for pictures.
  void resize(Rect area);

  // Holds `area` for a picture the terminal draws over the cells: they are blanked, keeping
  // the background they had (it shows where the picture does not fill its box), and any later
  // write into one of them, something drawn over the picture, is remembered. Holds are
  // numbered from 0 in the order they are made.
  void hold_for_picture(Rect area);
  // Whether a cell of the hold numbered `hold` was written after it was made.
  bool overdrawn(std::size_t hold) const { return holds_[hold].overdrawn; }
  std::size_t holds() const { return holds_.size(); }

  // Equal when they show the same cells; holds are not compared.
  friend bool operator==(const Buffer& a, const Buffer& b) { return a.area_ == b.area_ && a.cells_ == b.cells_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>((y - area_.y) * area_.width + (x - area_.x));
  }
  // Every write goes through here, which is how holds see what is drawn over them.
  Cell& cell(int x, int y) {
    if (!holds_.empty()) note_write(x, y);
    return cells_[index(x, y)];
  }
  void note_write(int x, int y);
  void blank_wide_around(int x, int y);
  void blank(Rect area, bool keep_background);
  void join_previous(int x, int y, std::string_view mark);

  struct Hold {
    Rect area;
    bool overdrawn = false;
  };

  Rect area_;
  std::vector<Cell> cells_;
  std::vector<Hold> holds_;
};

}  // namespace kestrel::tui
