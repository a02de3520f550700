#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/fixtures.hpp"
#include "platform/text/graphemes.hpp"
#include "platform/tui/buffer.hpp"
#include "platform/tui/surface.hpp"
#include "support/buffer_view.hpp"
#include "ui/palette.hpp"

namespace kestrel::ui::testing {

using namespace app::testing;

// A fresh buffer of the given size, painted by `paint(frame)` as the surface would.
template <class Paint>
tui::Buffer paint(int width, int height, Paint&& paint_frame) {
  tui::Buffer buf(tui::Rect{0, 0, width, height});
  std::vector<tui::Picture> pictures;
  tui::Frame frame(buf, pictures);
  paint_frame(frame);
  return buf;
}

// A buffer of the given size with one overlay drawn over the whole of it by `draw(app, area, buf)`.
template <class Draw>
tui::Buffer draw_on(int width, int height, const app::App& app, Draw draw) {
  return paint(width, height, [&](tui::Frame& f) { draw(app, f.area(), f.buffer()); });
}

// The rows of one buffer row range [first, first + count), as text.
inline std::vector<std::string> rows_of(const tui::Buffer& buf, int first, int count) {
  const std::vector<std::string> all = test::rows(buf);
  return {all.begin() + first, all.begin() + first + count};
}

// Pictures of a pane box, by display width: its top border with a title, one inside row padded
// with blanks, and its bottom border.
inline std::string box_top(std::string_view title, int width) {
  const int dashes = width - 2 - static_cast<int>(text::display_width(title));
  std::string out = "┌" + std::string(title);
  for (int i = 0; i < dashes; ++i) out += "─";
  return out + "┐";
}
inline std::string box_row(std::string_view content, int width) {
  const int pad = width - 2 - static_cast<int>(text::display_width(content));
  return "│" + std::string(content) + std::string(static_cast<std::size_t>(std::max(pad, 0)), ' ') + "│";
}
inline std::string box_bottom(int width) {
  std::string out = "└";
  for (int i = 0; i < width - 2; ++i) out += "─";
  return out + "┘";
}

// The symbols of `width` cells of one row from column x.
inline std::string cells(const tui::Buffer& buf, int x, int y, int width) {
  std::string out;
  for (int i = x; i < x + width; ++i) out += buf.at(i, y).symbol;
  return out;
}

inline test::Look look(tui::Color fg, tui::Color bg = tui::Color::reset(),
                       tui::Modifier modifiers = tui::Modifier::None) {
  return {fg, bg, modifiers};
}

inline constexpr tui::Modifier bold = tui::Modifier::Bold;
inline constexpr tui::Modifier italic = tui::Modifier::Italic;

// A server "g1" named "Guild" with these channels, its first channel selected.
inline app::App server_app(std::vector<types::Channel> channels) {
  app::App app = app_with_server(std::move(channels));
  app.status = "";
  return app;
}

}  // namespace kestrel::ui::testing
