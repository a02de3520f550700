#include "ui/status_bar.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/hints.hpp"
#include "ui/palette.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {
namespace {

constexpr std::size_t notice_columns = 40;

tui::Span mode_badge(app::Mode mode) {
  const auto badge = [](const char* text, tui::Color colour) {
    return tui::Span(text, tui::fg(palette::black).background(colour).bold());
  };
  switch (mode) {
    case app::Mode::Insert: return badge(" INSERT ", palette::accent);
    case app::Mode::Command: return badge(" COMMAND ", palette::orange);
    case app::Mode::Normal: break;
  }
  return badge(" NORMAL ", palette::green);
}

const char* pane_name(app::Pane pane) {
  switch (pane) {
    case app::Pane::Channels: return "channels";
    case app::Pane::Messages: return "messages";
    case app::Pane::Members: return "members";
    case app::Pane::Servers: break;
  }
  return "servers";
}

tui::Line left_half(const app::App& app) {
  tui::Line line;
  line.spans.push_back(mode_badge(app.mode));
  line.spans.emplace_back(" ");
  line.spans.emplace_back(pane_name(app.focus), tui::fg(palette::text).bold());
  line.spans.emplace_back("  ");
  if (is_busy(app)) line.spans.emplace_back(fmt::format("{} ", spinner(app.tick)), tui::fg(palette::accent));
  line.spans.emplace_back(truncate_columns(app.status, notice_columns), tui::fg(palette::muted));
  line.spans.emplace_back("    ");
  for (tui::Span& span : hints_for(app)) line.spans.push_back(std::move(span));
  return line;
}

tui::Line right_half(const app::App& app, int width) {
  const tui::Style muted = tui::fg(palette::muted);
  if (app.mode == app::Mode::Command) {
    // A command wider than its place shows its end: what is being typed stays in view.
    const std::string_view typed = app.command_line;
    const auto room = static_cast<std::size_t>(std::max(width - 1, 0));
    // append rather than ":" + …: g++ 12 at -O3 warns falsely (-Wstringop-overflow) on the insert
    // at the front that operator+ does.
    return tui::Line(tui::Span(std::string(":").append(typed.substr(text::fitting_tail_start(typed, room))), muted));
  }
  tui::Line line;
  // Shown for as long as the connection is down, since a later notice must not make the screen
  // look live; first, so that a long name is what gets cut.
  if (app.gateway_down) line.spans.emplace_back("offline ", tui::fg(palette::red).bold());
  line.spans.emplace_back(app.me ? app.me->display_name() : std::string(), muted);
  return line;
}

}  // namespace

bool is_busy(const app::App& app) {
  return !app.loading_messages.empty() || !app.loading_guild_channels.empty() || app.loading_guilds ||
         app.loading_dms || app.sending;
}

void draw_status_bar(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  const auto halves =
      tui::Layout::horizontal({tui::Constraint::percentage(75), tui::Constraint::percentage(25)}).split(area);
  const tui::Style base = tui::bg(palette::pane_bg);
  tui::Paragraph(tui::Text(left_half(app))).style(base).render(halves[0], buf);
  tui::Paragraph(tui::Text(right_half(app, halves[1].width)))
      .style(base)
      .alignment(tui::Alignment::Right)
      .render(halves[1], buf);
}

}  // namespace kestrel::ui
