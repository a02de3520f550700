/*
 * Draws the forum popup: a fixed instruction row, then the thread list or a state note, then a
 * hint row. The list area shows exactly one of four things, checked in this order: a spinner while
 * loading, the error, a note when no threads came back, and otherwise the threads with
 * `forum.selected` highlighted.
 */
#include "ui/forum_modal.hpp"

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/tui/layout.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// The highlighted row is padded to the list's width so its background fills the row.
std::vector<tui::Line> thread_rows(const app::ForumModal& forum, int width) {
  std::vector<tui::Line> rows;
  rows.reserve(forum.threads.size());
  for (std::size_t i = 0; i < forum.threads.size(); ++i) {
    std::string text = fmt::format(" ↳ {}", forum.threads[i].display_name());
    if (i == forum.selected) {
      // Padding counts display columns, not bytes, so wide or multi-byte names still end at the
      // list's edge. A text already as wide as the list is left as it is.
      const std::size_t count = text::display_width(text);
      if (count < static_cast<std::size_t>(width)) text.append(static_cast<std::size_t>(width) - count, ' ');
      rows.emplace_back(tui::Span(std::move(text), palette::selected_row));
    } else {
      rows.emplace_back(tui::Span(std::move(text), tui::fg(palette::text)));
    }
  }
  return rows;
}

}  // namespace

void draw_forum_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  // Expects `app.forum_modal` to be set; it is dereferenced without a check.
  const app::ForumModal& forum = *app.forum_modal;
  const tui::Rect inner =
      draw_popup_frame(popup_area(screen, 80, 24), fmt::format(" forum · {} ", forum.name), {palette::accent}, buf);
  if (inner.empty()) return;
  using tui::Constraint;
  const auto rows =
      tui::Layout::vertical({Constraint::length(1), Constraint::min(3), Constraint::length(1)}).split(inner);
  buf.set_string(rows[0].x, rows[0].y, "threads (most-recent first) — Enter to open, Esc to close",
                 tui::fg(palette::muted), rows[0].width);
  const tui::Rect list = rows[1];
  if (forum.loading) {
    buf.set_string(list.x, list.y, fmt::format("{} loading threads…", spinner(app.tick)), tui::fg(palette::muted),
                   list.width);
  } else if (forum.error) {
    draw_lines(error_rows(forum.error, tui::fg(palette::red), list.width), list, buf);
  } else if (forum.threads.empty()) {
    buf.set_string(list.x, list.y, "no threads found in this forum", tui::fg(palette::muted), list.width);
  } else {
    draw_window(thread_rows(forum, list.width), forum.selected, list, buf);
  }
  draw_centred(rows[2], hint_pieces({"j/k ", "nav   ", "Enter ", "open   ", "Esc ", "close"}), buf);
}

}  // namespace kestrel::ui
