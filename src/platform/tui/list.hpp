#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/rect.hpp"
#include "platform/tui/styled_text.hpp"

namespace kestrel::tui {

// The first item shown by a list of `rows` visible rows over `items` items with `selected`
// highlighted: the selection stays in view with one row of look-ahead below it.
std::size_t first_visible_row(std::size_t items, std::size_t rows, std::size_t selected);

// One line per row, cut at the right edge. The selection is the caller's (kept in its own
// state); the list only highlights it and scrolls to keep it in view.
class List {
 public:
  explicit List(std::vector<Line> items) : items_(std::move(items)) {}

  List& style(Style s) & { style_ = s; return *this; }
  List&& style(Style s) && { return std::move(style(s)); }
  List& highlight_style(Style s) & { highlight_ = s; return *this; }
  List&& highlight_style(Style s) && { return std::move(highlight_style(s)); }
  List& selected(std::optional<std::size_t> i) & { selected_ = i; return *this; }
  List&& selected(std::optional<std::size_t> i) && { return std::move(selected(i)); }

  void render(Rect area, Buffer& buf) const;

 private:
  std::vector<Line> items_;
  Style style_;
  Style highlight_;
  std::optional<std::size_t> selected_;
};

}  // namespace kestrel::tui
