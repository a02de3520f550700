#pragma once

#include <algorithm>

#include "platform/tui/rect.hpp"

// Where popups go on the screen: how big they are, where they sit, where their content starts.
namespace kestrel::ui {

// A rectangle of the given size (cut to fit) centred in `area`, the space left over halved
// with the remainder dropped.
constexpr tui::Rect centered(tui::Rect area, int width, int height) {
  const int w = std::clamp(width, 0, std::max(area.width, 0));
  const int h = std::clamp(height, 0, std::max(area.height, 0));
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

// How one side of a popup is sized against the screen's: `wanted` cells, less what would come
// within `margin` cells of either edge, but at least `min` (a minimum beats the margin) and
// never more than the screen. A plain number is a side with no minimum and the usual margin.
struct PopupSide {
  constexpr PopupSide(int wanted_cells, int min_cells = 0, int margin_cells = 2)
      : wanted(wanted_cells), min(min_cells), margin(margin_cells) {}

  int wanted;
  int min;
  int margin;
};

// The length of `side` on a screen side of `room` cells.
constexpr int fit_side(int room, PopupSide side) {
  const int within_margin = std::min(room - 2 * side.margin, side.wanted);
  return std::clamp(std::max(within_margin, side.min), 0, std::max(room, 0));
}

// A popup's box: both sides fitted to the screen, centred on it.
constexpr tui::Rect popup_area(tui::Rect screen, PopupSide width, PopupSide height) {
  return centered(screen, fit_side(screen.width, width), fit_side(screen.height, height));
}

// Where a popup's content goes: its box less the top and bottom border rows and two columns at
// each side (the border and one blank).
constexpr tui::Rect popup_content(tui::Rect box) {
  const int w = std::max(0, box.width - 4), h = std::max(0, box.height - 2);
  return {box.x + std::min(2, box.width), box.y + std::min(1, box.height), w, h};
}

}  // namespace kestrel::ui
