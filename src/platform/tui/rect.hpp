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

// A rectangle of the given size (cut to fit) centred in `area`, the space left over halved
// with the remainder dropped.
constexpr Rect centered(Rect area, int width, int height) {
  const int w = std::clamp(width, 0, std::max(area.width, 0));
  const int h = std::clamp(height, 0, std::max(area.height, 0));
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

// A popup's box: min(width − 4, width cap) by min(height − 4, height cap), each at least 0,
// centred on the screen.
constexpr Rect popup_area(Rect screen, int width_cap, int height_cap) {
  return centered(screen, std::min(std::max(screen.width - 4, 0), width_cap),
                  std::min(std::max(screen.height - 4, 0), height_cap));
}

// Where a popup's content goes: its box less the top and bottom border rows and two columns at
// each side (the border and one blank).
constexpr Rect popup_content(Rect box) {
  const int w = std::max(0, box.width - 4), h = std::max(0, box.height - 2);
  return {box.x + std::min(2, box.width), box.y + std::min(1, box.height), w, h};
}

}  // namespace kestrel::tui
