/*
 * Draws the message pane: a titled box holding a read-only notice, a centred loading line, a load
 * failure, an empty-state line, or the message list. For the list, lay_out_messages measures every
 * message. message_window then picks the rows in view from the scroll offset, counted up from the
 * bottom, and the selected message's rows. Only those rows are built, and each is drawn after a
 * two-column mark. Image slots that overlap the window are drawn into their reserved rows last,
 * over the blank rows held for them.
 */
#include "ui/message_view.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/channel_kind.hpp"
#include "platform/text/utf8.hpp"
#include "types/channel_types.hpp"
#include "ui/channel_words.hpp"
#include "ui/glyphs.hpp"
#include "ui/load_failure.hpp"
#include "ui/message_rows.hpp"
#include "ui/palette.hpp"
#include "ui/pane_box.hpp"
#include "ui/popup_parts.hpp"
#include "ui/render_image.hpp"

namespace kestrel::ui {
namespace {

// Columns before each row's text; the selected row shows its bar, "▎ ", there.
constexpr int mark_width = 2;

// Clamps widths and heights from small rectangles to 0.
int saturating(int v) { return std::max(v, 0); }

std::string title_of(const app::App& app, const types::Channel* channel) {
  if (channel == nullptr) return " — ";
  const std::string_view icon = app::channel_icon(channel->type);
  if (!types::is_text_capable(channel->type))
    return fmt::format(" {} {} ({}) ", icon, channel->display_name(), channel_kind_word(channel->type));
  // The title spins while a load is running, even when messages are already shown.
  if (app.loading_messages.contains(channel->id))
    return fmt::format(" {} {} {} ", spinner(app.tick), icon, channel->display_name());
  return fmt::format(" {} {} ", icon, channel->display_name());
}

// The row halfway down the inner area where a channel that shows no messages says why.
int notice_row(tui::Rect area, tui::Rect inner) { return inner.y + saturating(area.height - 4) / 2; }

// A one-line notice on that row.
void draw_notice(tui::Rect area, tui::Rect inner, std::string_view notice, tui::Buffer& buf) {
  // The row comes from the outer area's height. In an area too short for the inner rectangle, y
  // lands at or past the bottom and nothing is drawn.
  const int y = notice_row(area, inner);
  if (y >= inner.bottom()) return;
  buf.set_string(inner.x, y, notice, tui::fg(palette::muted), inner.width);
}

// A channel whose messages could not be loaded, in place of the list it never got, in the
// column of the messages' text.
void draw_load_failure(tui::Rect area, tui::Rect inner, std::string_view reason, tui::Buffer& buf) {
  const int y = notice_row(area, inner);
  // The failure text starts after the mark column and may run down to the inner bottom.
  const tui::Rect text{inner.x + mark_width, y, saturating(inner.width - mark_width), saturating(inner.bottom() - y)};
  draw_lines(load_failure_lines("messages", reason, text.width), text, buf);
}

void draw_row(const MessageRow& row, int y, tui::Rect inner, tui::Buffer& buf) {
  if (row.selected) {
    // A selected row gets the selection background across the whole inner width and the bar in the
    // mark columns.
    buf.set_style({inner.x, y, inner.width, 1}, tui::bg(palette::selection_bg));
    buf.set_string(inner.x, y, "▎ ", tui::fg(palette::accent).bold(), inner.width);
  }
  // The row's text is drawn only when some column is left after the mark.
  if (inner.width > mark_width) buf.set_line(inner.x + mark_width, y, row.line, inner.width - mark_width);
}

void draw_image_slot(tui::Frame& frame, const app::App& app, const ImageSlot& slot, tui::Rect into) {
  tui::Buffer& buf = frame.buffer();
  // Images are looked up by attachment URL. A missing entry, or one neither ready nor failed,
  // shows the loading spinner.
  const auto entry = app.images.find(slot.attachment->url);
  if (entry != app.images.end()) {
    if (const auto* ready = std::get_if<app::ImageEntry::Ready>(&entry->second.kind)) {
      render_image_into(frame, into, *ready, app.settings.image_mode, app.encoded_pictures);
      return;
    }
    if (const auto* failed = std::get_if<app::ImageEntry::Failed>(&entry->second.kind)) {
      buf.set_string(into.x, into.y, fmt::format("✗ {}", failed->error), tui::fg(palette::red), into.width);
      return;
    }
  }
  buf.set_string(into.x, into.y, fmt::format("{} loading image…", spinner(app.tick)), tui::fg(palette::muted),
                 into.width);
}

void draw_message_list(tui::Frame& frame, const app::App& app, tui::Rect area, tui::Rect inner) {
  const auto sorted = app.current_messages_sorted();
  const bool focused = app.focus == app::Pane::Messages;
  const std::optional<std::size_t> selected = focused ? app.selected_message_index(sorted) : std::nullopt;
  // Text wraps 4 columns narrower than the pane, the same width the image slots get.
  const auto wrap_width = static_cast<std::size_t>(saturating(area.width - 4));
  const MessageLayout layout = lay_out_messages(app, sorted, wrap_width, selected);

  SelectedRows selected_rows;
  // The selected message's row range, so the window can be moved to keep it in view.
  if (selected) selected_rows = {layout.extents[*selected].first, layout.extents[*selected].end};
  const RowWindow window = message_window(layout.total, static_cast<std::size_t>(inner.height), app.message_scroll,
                                          selected ? &selected_rows : nullptr);
  const std::vector<MessageRow> rows =
      build_message_rows(app, sorted, layout, wrap_width, selected, window.top, window.end);
  for (std::size_t i = 0; i < rows.size(); ++i) draw_row(rows[i], inner.y + static_cast<int>(i), inner, frame.buffer());

  for (const ImageSlot& slot : layout.images) {
    // Each slot is clipped to the window. A slot from row 20 with the window at [24, 40) draws
    // rows 24 to 27, placed at inner.y and four rows high.
    const std::size_t first = std::max(slot.first, window.top);
    const std::size_t end = std::min(slot.first + image_rows, window.end);
    if (first >= end) continue;
    const tui::Rect into{area.x + 1 + mark_width, inner.y + static_cast<int>(first - window.top),
                         saturating(area.width - 4), static_cast<int>(end - first)};
    if (!into.empty()) draw_image_slot(frame, app, slot, into);
  }
}

}  // namespace

// above is how many rows stay hidden when the view is at the bottom; the scroll, counted up from
// the bottom, is clamped to it. With 100 rows and 20 visible, above is 80, and a scroll of 0 gives
// the window [80, 100).
RowWindow message_window(std::size_t total, std::size_t visible, std::size_t scroll, const SelectedRows* selected) {
  const std::size_t above = total > visible ? total - visible : 0;
  std::size_t s = std::min(scroll, above);
  if (selected != nullptr) {
    const std::size_t top = above - s;
    // A selection ending below the window moves the view so its end is the last row shown; one
    // starting above moves the top to its first row. With 100 rows, 20 visible and a selection at
    // [50, 55), top becomes 50. A selection taller than the window is shown by its end.
    if (selected->end > top + visible) s = std::min(total - selected->end, above);
    else if (selected->first < top) s = above - selected->first;
  }
  const std::size_t top = above - s;
  return {top, std::min(top + visible, total)};
}

void draw_messages(const app::App& app, tui::Rect area, tui::Frame& frame) {
  tui::Buffer& buf = frame.buffer();
  const types::Channel* channel = app.current_channel();
  const auto box = pane_box(pane_title(title_of(app, channel), true), app.focus == app::Pane::Messages);
  box.render(area, buf);
  const tui::Rect inner = box.inner(area);
  if (inner.empty()) return;

  if (channel == nullptr || !types::is_text_capable(channel->type)) {
    // No channel leaves the kind word empty.
    const std::string_view word = channel == nullptr ? std::string_view() : channel_kind_word(channel->type);
    draw_notice(area, inner, fmt::format("    this is a {} channel — read-only here", word), buf);
    return;
  }
  const types::MessageList* messages = app.current_messages();
  // The loading notice shows only while nothing is loaded yet; messages already held stay on
  // screen during a reload.
  if (app.loading_messages.contains(channel->id) && (messages == nullptr || messages->empty())) {
    const std::string notice = fmt::format("{} loading messages…", spinner(app.tick));
    const auto n = static_cast<int>(text::scalar_count(notice));
    // Centred by scalar count, not columns: a 42-wide area and a 20-scalar notice give 10 leading
    // blanks.
    draw_notice(area, inner, std::string(static_cast<std::size_t>(saturating(area.width - 2 - n) / 2), ' ') + notice,
                buf);
    return;
  }
  // No list at all is either a failed load, shown with its reason, or a channel never loaded.
  if (messages == nullptr) {
    if (const auto failed = app.load_failures.find(channel->id); failed != app.load_failures.end()) {
      draw_load_failure(area, inner, failed->second, buf);
      return;
    }
    buf.set_string(inner.x, inner.y, "no messages — select a channel", tui::fg(palette::muted), inner.width);
    return;
  }
  draw_message_list(frame, app, area, inner);
}

}  // namespace kestrel::ui
