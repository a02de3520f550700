#pragma once

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::tui {

// Lines of styled text in a rectangle: aligned left, centre or right (a line's own alignment
// wins), either cut at the right edge or word-wrapped at the area's width, keeping leading
// blanks; rows past the bottom are not drawn. A line wider than the area starts at its left
// edge whatever its alignment, so its beginning stays readable.
class Paragraph {
 public:
  explicit Paragraph(Text text) : text_(std::move(text)) {}

  Paragraph& style(Style s) & { style_ = s; return *this; }
  Paragraph&& style(Style s) && { return std::move(style(s)); }
  Paragraph& alignment(Alignment a) & { alignment_ = a; return *this; }
  Paragraph&& alignment(Alignment a) && { return std::move(alignment(a)); }
  Paragraph& wrap(bool on = true) & { wrap_ = on; return *this; }
  Paragraph&& wrap(bool on = true) && { return std::move(wrap(on)); }
  // Rows of the laid-out text skipped at the top.
  Paragraph& scroll(int rows) & { scroll_ = rows; return *this; }
  Paragraph&& scroll(int rows) && { return std::move(scroll(rows)); }

  void render(Rect area, Buffer& buf) const;

  // Rows the text takes at this width once laid out (wrapped or not).
  int line_count(int width) const;

 private:
  Text text_;
  Style style_;
  Alignment alignment_ = Alignment::Left;
  bool wrap_ = false;
  int scroll_ = 0;
};

}  // namespace kestrel::tui
