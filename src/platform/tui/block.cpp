#include "platform/tui/block.hpp"

namespace kestrel::tui {

void Block::render(Rect area, Buffer& buf) const {
  const Rect r = area.intersection(buf.area());
  if (r.empty()) return;
  buf.set_style(r, style_);
  if (!borders_) return;
  // Borders are drawn on the area as given; parts outside the buffer are clipped per cell.
  const Style border = style_.patched(border_style_);
  const int l = area.left(), t = area.top(), rt = area.right() - 1, b = area.bottom() - 1;
  for (int x = l + 1; x < rt; ++x) {
    buf.set_symbol(x, t, "─", border);
    buf.set_symbol(x, b, "─", border);
  }
  for (int y = t + 1; y < b; ++y) {
    buf.set_symbol(l, y, "│", border);
    buf.set_symbol(rt, y, "│", border);
  }
  buf.set_symbol(l, t, "┌", border);
  buf.set_symbol(rt, t, "┐", border);
  buf.set_symbol(l, b, "└", border);
  buf.set_symbol(rt, b, "┘", border);
  if (title_ && area.width > 2) buf.set_line(l + 1, t, *title_, area.width - 2, style_);
}

}  // namespace kestrel::tui
