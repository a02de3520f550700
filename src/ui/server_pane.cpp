/*
 * Draws the servers column as a bordered pane. Its first row is Direct Messages and the rest are
 * the guilds in list order. Each row is styled by selection and unread state, and shows a spinner
 * while that guild's channels load. Unread state comes from app.unread, looked up through each
 * guild's channel list. Row 0 is Direct Messages, so guild i is selected when selected_guild
 * equals i + 1.
 */
#include "ui/server_pane.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/pane_box.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {
namespace {

constexpr std::size_t prefix_chars = 3;

// A channel counts as unread only when it has an entry in app.unread with a non-zero count; a
// channel missing from the map counts as read.
bool any_unread(const app::App& app, const std::vector<types::Channel>& channels) {
  return std::any_of(channels.begin(), channels.end(), [&](const types::Channel& channel) {
    const auto found = app.unread.find(channel.id);
    return found != app.unread.end() && found->second != 0;
  });
}

bool guild_unread(const app::App& app, const types::Guild& guild) {
  const auto channels = app.channels_by_guild.find(guild.id);
  return channels != app.channels_by_guild.end() && any_unread(app, channels->second);
}

}  // namespace

tui::Line make_guild_row(std::string_view name, bool selected, bool unread, bool loading, std::size_t tick,
                         std::size_t width) {
  std::string row = loading ? fmt::format(" {} ", spinner(tick)) : std::string(prefix_chars, ' ');
  // A width of three or less leaves no room for the name, so truncate gets 0 rather than a
  // subtraction that would wrap around below zero.
  row += truncate(name, width > prefix_chars ? width - prefix_chars : 0);
  tui::Style style = tui::fg(palette::muted);
  // Selection outranks unread: a selected row with unread messages still takes the selected-row
  // style.
  if (selected) style = palette::selected_row;
  else if (unread) style = tui::fg(palette::white).bold();
  return tui::Line(tui::Span(std::move(row), style));
}

void draw_servers(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  const std::string title = app.loading_guilds ? fmt::format(" {} servers ", spinner(app.tick)) : " servers ";
  const auto box = pane_box(pane_title(title, false), app.focus == app::Pane::Servers);
  box.render(area, buf);
  const tui::Rect inner = box.inner(area);
  if (inner.empty()) return;

  // This is the pane's width less its two border columns, clamped to zero for a pane narrower than
  // its borders.
  const auto width = static_cast<std::size_t>(std::max(area.width - 2, 0));
  std::vector<tui::Line> rows;
  rows.reserve(app.guilds.size() + 1);
  rows.push_back(make_guild_row("Direct Messages", app.selected_guild == 0, any_unread(app, app.dm_channels),
                                false, app.tick, width));
  for (std::size_t i = 0; i < app.guilds.size(); ++i) {
    const types::Guild& guild = app.guilds[i];
    rows.push_back(make_guild_row(guild.name, app.selected_guild == i + 1, guild_unread(app, guild),
                                  app.loading_guild_channels.contains(guild.id), app.tick, width));
  }
  draw_window(rows, app.selected_guild, inner, buf, tui::fg(palette::text));
}

}  // namespace kestrel::ui
