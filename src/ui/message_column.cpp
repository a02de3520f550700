/*
 * Lays out and draws the message column: the message view on top, an optional one-row bar, and the
 * bordered composer at the bottom. The bar shows a pending reply or the end-to-end banner.
 * composer_line picks what the composer shows: a spinner while sending, a placeholder when not
 * inserting and empty, otherwise the tail of the typed text. In insert mode the mention and slash
 * popups are drawn last, placed from the composer's rectangle, so they cover what lies under them.
 */
#include "ui/message_column.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/channel_kind.hpp"
#include "platform/tui/block.hpp"
#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/layout.hpp"
#include "types/channel_types.hpp"
#include "ui/completion_popups.hpp"
#include "ui/glyphs.hpp"
#include "ui/message_view.hpp"
#include "ui/palette.hpp"
#include "ui/pgp_banner.hpp"
#include "ui/popup_parts.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {
namespace {

constexpr int composer_rows = 3;
constexpr std::size_t preview_chars = 50;

tui::Line reply_bar(const app::ReplyTo& reply) {
  const tui::Style muted = tui::fg(palette::muted);
  std::string preview = with_line_break_marks(reply.preview);
  // Previews longer than 50 scalar values are cut at the byte offset of the 50th, so no multi-byte
  // character is split, and end in "…". Counting is done after the line-break marks are added.
  if (text::scalar_count(preview) > preview_chars)
    preview = preview.substr(0, text::byte_offset_of_scalar(preview, preview_chars)) + "…";
  return tui::Line{tui::Span(" ↳ Replying to ", tui::fg(palette::accent).bold()),
                   tui::Span(fmt::format("@{}  ", reply.author), tui::fg(palette::white).bold()),
                   tui::Span(std::move(preview), muted), tui::Span("  · Esc to cancel", muted)};
}

tui::Line placeholder(const app::App& app) {
  const tui::Style muted = tui::fg(palette::muted);
  const types::Channel* channel = app.current_channel();
  if (channel == nullptr) return tui::Line(tui::Span(" no channel ", muted));
  // A channel that cannot take text says read-only instead of inviting a message.
  if (!types::is_text_capable(channel->type)) return tui::Line(tui::Span(" (read-only) ", muted));
  return tui::Line(
      tui::Span(fmt::format(" Message {} {}", app::channel_icon(channel->type), channel->display_name()), muted));
}

tui::Line composer_line(const app::App& app, int width) {
  if (app.sending)
    return tui::Line{tui::Span(fmt::format("{} ", spinner(app.tick)), tui::fg(palette::accent)),
                     tui::Span("sending…", tui::fg(palette::muted))};
  const bool insert = app.mode == app::Mode::Insert;
  // Outside insert mode an empty composer shows the placeholder; in insert mode even an empty one
  // goes through typed_line, which draws the cursor.
  if (!insert && app.composer.empty()) return placeholder(app);
  // Wider text shows its end, so what is being typed and the cursor stay in view.
  const std::string_view typed = app.composer;
  // Insert mode keeps one column for the cursor. Typed text wider than a 40-column composer in
  // insert mode shows only its tail that fits in 39, starting at the offset fitting_tail_start
  // returns.
  const auto room = static_cast<std::size_t>(std::max(insert ? width - 1 : width, 0));
  std::string shown = with_line_break_marks(typed.substr(text::fitting_tail_start(typed, room)));
  if (insert) return typed_line(shown, width);
  return tui::Line(tui::Span(std::move(shown), tui::fg(palette::text)));
}

}  // namespace

void draw_bar_row(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  // A pending reply takes the bar over the banner, painting the whole row's background first.
  if (app.reply_to) {
    buf.set_style(area, tui::bg(palette::selection_bg));
    buf.set_line(area.x, area.y, reply_bar(*app.reply_to), area.width);
    return;
  }
  if (const auto banner = pgp_banner(app))
    buf.set_string(area.x, area.y, fmt::format(" {} ", *banner),
                   tui::fg(palette::white).background(palette::green).bold(), area.width);
}

void draw_composer(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  const tui::Style border = app.mode == app::Mode::Insert ? tui::fg(palette::accent).bold() : tui::fg(palette::muted);
  const auto box = tui::Block::bordered().style(tui::bg(palette::composer_bg)).border_style(border);
  box.render(area, buf);
  const tui::Rect inner = box.inner(area);
  if (inner.empty()) return;
  buf.set_line(inner.x, inner.y, composer_line(app, inner.width), inner.width);
}

void draw_message_column(const app::App& app, tui::Rect area, tui::Frame& frame) {
  // Must agree with draw_bar_row's two cases, so the one-row part exists exactly when there is
  // something to put in it.
  const bool bar = app.reply_to.has_value() || pgp_banner(app).has_value();
  using tui::Constraint;
  const auto parts = bar ? tui::Layout::vertical({Constraint::min(1), Constraint::length(1),
                                                  Constraint::length(composer_rows)})
                               .split(area)
                         : tui::Layout::vertical({Constraint::min(1), Constraint::length(composer_rows)}).split(area);
  // The composer is the last part in either layout.
  const tui::Rect composer = parts.back();
  draw_messages(app, parts[0], frame);
  if (bar) draw_bar_row(app, parts[1], frame.buffer());
  draw_composer(app, composer, frame.buffer());
  // The popups are drawn only in insert mode, and after the composer so that they lie on top.
  if (app.mode != app::Mode::Insert) return;
  draw_mention_popup(app, composer, frame.buffer());
  draw_slash_popup(app, composer, frame.buffer());
}

}  // namespace kestrel::ui
