#pragma once

#include <algorithm>

namespace kestrel::tui {

// A rectangle of cells. Sizes are never negative; arithmetic on rectangles saturates at zero,
// so a tiny terminal gives empty rectangles instead of wrapping around.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr int left() const { return x; }
  constexpr int top() const { return y; }
  constexpr int right() const { return x + width; }    // one past the last column
  constexpr int bottom() const { return y + height; }  // one past the last row
  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr int area() const { return empty() ? 0 : width * height; }
  constexpr bool contains(int cx, int cy) const { return cx >= x && cx < right() && cy >= y && cy < bottom(); }

  constexpr Rect intersection(const Rect& o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
  }
  constexpr bool intersects(const Rect& o) const { return !intersection(o).empty(); }

  // The rectangle less `h` columns on each side and `v` rows at top and bottom.
  constexpr Rect shrunk(int h, int v) const {
    const int w = std::max(0, width - 2 * h), ht = std::max(0, height - 2 * v);
    return {x + std::min(h, width / 2), y + std::min(v, height / 2), w, ht};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kestrel::tui
