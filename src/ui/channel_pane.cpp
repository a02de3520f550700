/*
 * Draws the channel column: a bordered pane titled with the server's name (or Direct Messages),
 * with a spinner while that list loads. Inside it shows either the list's load failure or the
 * visible channels as rows. Categories become upper-case headings, with a blank row before each
 * one except the first row. Other channels show an icon, the name, a spinner while their messages
 * load, and an unread badge. Because headings and blank rows are inserted, the selected channel's
 * row index differs from app.selected_channel, so it is tracked separately for draw_window.
 */
#include "ui/channel_pane.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/channel_kind.hpp"
#include "app/stored_channels.hpp"
#include "platform/text/case.hpp"
#include "types/channel_types.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/load_failure.hpp"
#include "ui/palette.hpp"
#include "ui/pane_box.hpp"
#include "ui/popup_parts.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {
namespace {

constexpr std::size_t title_chars = 18;
constexpr std::uint32_t badge_limit = 99;

// selected_guild 0 means the direct-message list; any other value is a 1-based index into
// app.guilds, and a value past the end gives an empty name.
std::string list_name(const app::App& app) {
  if (app.selected_guild == 0) return "Direct Messages";
  if (app.selected_guild <= app.guilds.size()) return app.guilds[app.selected_guild - 1].name;
  return {};
}

// An empty key is never loading. The direct-message list has its own flag besides the per-guild
// loading set.
bool list_loading(const app::App& app, const std::string& key) {
  if (key.empty()) return false;
  return app.loading_guild_channels.contains(key) || (key == app::dms_key && app.loading_dms);
}

std::uint32_t unread_of(const app::App& app, const types::Channel& channel) {
  const auto found = app.unread.find(channel.id);
  return found == app.unread.end() ? 0 : found->second;
}

tui::Line category_row(const types::Channel& channel) {
  return tui::Line{tui::Span(" ▾ ", tui::fg(palette::muted)),
                   tui::Span(text::to_upper(channel.display_name()), tui::fg(palette::muted).bold())};
}

// Style precedence: a selected row in the focused pane gets the selection style, a selected or
// unread row is bold white, and a channel that cannot hold text is italic; anything else is muted.
tui::Line channel_row(const app::App& app, const types::Channel& channel, bool selected, bool focused) {
  const std::uint32_t unread = unread_of(app, channel);
  tui::Style style = tui::fg(palette::muted);
  if (selected && focused) style = palette::selected_row;
  else if (selected || unread != 0) style = tui::fg(palette::white).bold();
  else if (!types::is_text_capable(channel.type)) style.italic();

  tui::Line line;
  line.spans.emplace_back(fmt::format("{}{} {}", channel.parent_id ? "    " : "  ", app::channel_icon(channel.type),
                                      channel.display_name()),
                          style);
  if (app.loading_messages.contains(channel.id))
    line.spans.emplace_back(fmt::format("  {}", spinner(app.tick)), tui::fg(palette::accent));
  // The badge is hidden on the focused selection, whose style already marks it. Counts over 99
  // read "99+", for example 150 becomes "99+".
  if (unread != 0 && !(selected && focused)) {
    const std::string count = unread > badge_limit ? "99+" : std::to_string(unread);
    line.spans.emplace_back(fmt::format(" {} ", count), tui::fg(palette::white).background(palette::red).bold());
  }
  return line;
}

}  // namespace

void draw_channels(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  const std::string key = app.current_guild_id();
  const bool loading = list_loading(app, key);
  const std::string name = truncate(list_name(app), title_chars);
  const std::string title = loading ? fmt::format(" {} {} ", spinner(app.tick), name) : fmt::format(" {} ", name);
  const bool focused = app.focus == app::Pane::Channels;
  const auto box = pane_box(pane_title(title, true), focused);
  box.render(area, buf);
  const tui::Rect inner = box.inner(area);
  if (inner.empty()) return;

  // A server whose channel list could not be loaded says why in its place, as a channel whose
  // messages could not.
  if (const std::string* why = app::shown_channel_list_failure(app)) {
    const tui::Rect text = inner.shrunk(1, 0);
    draw_lines(load_failure_lines("channels", *why, text.width), text, buf);
    return;
  }
  const std::vector<const types::Channel*> channels = app.visible_channels();
  std::vector<tui::Line> rows;
  std::size_t selected_row = 0;
  // A placeholder row stands in only while the list is empty and still loading.
  if (channels.empty() && loading)
    rows.emplace_back(tui::Span(fmt::format(" {} loading…", spinner(app.tick)), tui::fg(palette::muted)));
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const types::Channel& channel = *channels[i];
    if (types::is_category(channel.type)) {
      // The blank separator goes before each heading except when the heading would be the first
      // row.
      if (!rows.empty()) rows.emplace_back();
      // Recorded before the push, so it is the index the heading is about to take in rows.
      if (i == app.selected_channel) selected_row = rows.size();
      rows.push_back(category_row(channel));
      continue;
    }
    if (i == app.selected_channel) selected_row = rows.size();
    rows.push_back(channel_row(app, channel, i == app.selected_channel, focused));
  }
  draw_window(rows, selected_row, inner, buf, tui::fg(palette::text));
}

}  // namespace kestrel::ui
