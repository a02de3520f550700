#pragma once

#include <optional>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/style.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::tui {

// A box: optional plain single-line borders on all four sides, a title at the top left of the
// upper border, and a style laid over the whole area (borders included) before anything else.
class Block {
 public:
  static Block bordered() {
    Block b;
    b.borders_ = true;
    return b;
  }
  static Block plain() { return Block{}; }

  Block& title(Line t) & { title_ = std::move(t); return *this; }
  Block&& title(Line t) && { return std::move(title(std::move(t))); }
  Block& style(Style s) & { style_ = s; return *this; }
  Block&& style(Style s) && { return std::move(style(s)); }
  Block& border_style(Style s) & { border_style_ = s; return *this; }
  Block&& border_style(Style s) && { return std::move(border_style(s)); }

  // The area inside the borders (the whole area without them).
  Rect inner(Rect area) const { return borders_ ? area.shrunk(1, 1) : area; }

  void render(Rect area, Buffer& buf) const;

 private:
  bool borders_ = false;
  std::optional<Line> title_;
  Style style_;
  Style border_style_;
};

// Blanks a rectangle in the terminal's default colours, so a popup does not show what lies
// under it.
struct Clear {
  void render(Rect area, Buffer& buf) const { buf.reset(area); }
};

}  // namespace kestrel::tui
