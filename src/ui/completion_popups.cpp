/*
 * Draws the @mention and /command completion lists in a small box standing directly above the
 * composer. Both go through popup_box, which sizes the box with completion_area, clears it and
 * frames it, and then each list's rows are written into its inside. Each loop also stops at the
 * inside's height, so a box cut short by the top of the screen shows only the rows that fit.
 */
#include "ui/completion_popups.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/tui/block.hpp"
#include "ui/palette.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// Caps the box's item rows, so a long candidate list still gives a box of at most 10 rows
// including its borders.
constexpr std::size_t max_items = 8;
constexpr int mention_width = 32;
constexpr int slash_width = 50;

// Places the popup above the composer, clears its rectangle and draws its box; returns the
// rows inside, of which the first `items` (at most 8) are its rows.
tui::Rect popup_box(tui::Rect composer, std::size_t items, int max_width, const char* title, tui::Buffer& buf) {
  const tui::Rect area = completion_area(composer, items, max_width);
  if (area.empty()) return {};
  draw_popup_frame(area, title, {.border = palette::accent, .bold_border = false, .title = palette::text}, buf);
  return area.shrunk(1, 1);
}

}  // namespace

// For example, a composer at x 30, y 40, width 60, with 12 items and max 32: width is min(59, 32)
// = 32, height is min(12, 8) + 2 = 10, and y is 40 - 10 = 30. Near the top, y clamps at 0, so the
// box then overlaps the composer.
tui::Rect completion_area(tui::Rect composer, std::size_t items, int max_width) {
  const int width = std::min(std::max(composer.width - 1, 0), max_width);
  const int height = static_cast<int>(std::min(items, max_items)) + 2;
  return {composer.x + 1, std::max(composer.y - height, 0), width, height};
}

void draw_mention_popup(const app::App& app, tui::Rect composer, tui::Buffer& buf) {
  if (!app.mention || app.mention->users.empty()) return;
  const auto& users = app.mention->users;
  const tui::Rect inner = popup_box(composer, users.size(), mention_width, " mention ", buf);
  for (std::size_t i = 0; i < users.size() && static_cast<int>(i) < inner.height; ++i) {
    const int y = inner.y + static_cast<int>(i);
    const bool selected = i == app.mention->selected;
    // Fills the whole row first, so the highlight spans the full width and not only the name's
    // text.
    if (selected) buf.set_style({inner.x, y, inner.width, 1}, palette::selected_row);
    buf.set_string(inner.x, y, fmt::format(" @{} ", users[i].display_name()),
                   selected ? palette::selected_row : tui::fg(palette::text), inner.width);
  }
}

void draw_slash_popup(const app::App& app, tui::Rect composer, tui::Buffer& buf) {
  if (!app.slash_popup || app.slash_popup->items.empty()) return;
  const auto& items = app.slash_popup->items;
  const tui::Rect inner = popup_box(composer, items.size(), slash_width, " /command ", buf);
  for (std::size_t i = 0; i < items.size() && static_cast<int>(i) < inner.height; ++i) {
    const tui::Style name = i == app.slash_popup->selected ? palette::selected_row : tui::fg(palette::text);
    // Names are left-aligned and padded to 10 characters, so the descriptions start in one column
    // for names up to that length.
    const tui::Line line{tui::Span(fmt::format(" /{:<10} ", items[i].name), name),
                         tui::Span(items[i].description, tui::fg(palette::muted))};
    buf.set_line(inner.x, inner.y + static_cast<int>(i), line, inner.width);
  }
}

}  // namespace kestrel::ui
