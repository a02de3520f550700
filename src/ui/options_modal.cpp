#include "ui/options_modal.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"
#include "platform/tui/layout.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

constexpr std::size_t label_column = 28;
constexpr std::size_t close_row = 5;

std::string on_off(bool on) { return on ? "ON" : "OFF"; }

std::string image_mode_text(app::ImageMode mode) {
  switch (mode) {
    case app::ImageMode::Auto: return "Auto (safe — falls back to halfblock)";
    case app::ImageMode::Halfblock: return "Halfblock (ASCII-style, works everywhere)";
    case app::ImageMode::Kitty: return "Kitty graphics (opt-in — only on Kitty)";
  }
  return {};
}

std::string ttl_text(std::uint64_t secs) {
  return secs < 60 ? fmt::format("{} sec", secs) : fmt::format("{} min", secs / 60);
}

tui::Span marker(bool selected) {
  return selected ? tui::Span("▎ ", tui::fg(palette::accent).bold()) : tui::Span("  ");
}

}  // namespace

tui::Line option_row(std::size_t selected, std::string_view label, std::string_view value, std::size_t index) {
  const bool on = selected == index;
  std::string padded(label);
  const std::size_t count = text::scalar_count(label);
  if (count < label_column) padded.append(label_column - count, ' ');
  return tui::Line{marker(on), tui::Span(std::move(padded), on ? tui::fg(palette::white).bold() : tui::fg(palette::text)),
                   tui::Span(value, tui::fg(palette::accent).bold())};
}

void draw_options_modal(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect inner =
      draw_popup_frame(popup_area(screen, 70, 18), " options · this session ", {palette::accent}, buf);
  if (inner.empty()) return;
  const std::size_t selected = *app.options_modal;
  const app::Settings& s = app.settings;
  using tui::Constraint;
  const auto rows = tui::Layout::vertical({Constraint::length(2), Constraint::length(1), Constraint::length(1),
                                           Constraint::length(1), Constraint::length(1), Constraint::length(1),
                                           Constraint::length(1), Constraint::length(1), Constraint::min(0),
                                           Constraint::length(1)})
                        .split(inner);
  buf.set_string(rows[0].x, rows[0].y,
                 "Settings are per-account; switching sessions swaps them. j/k to move, Space/Enter to toggle.",
                 tui::fg(palette::muted), rows[0].width);
  const std::array<std::pair<const char*, std::string>, 5> options{{
      {"Images enabled", on_off(s.images_enabled)},
      {"Image mode", image_mode_text(s.image_mode)},
      {"Opsec auto-delete", on_off(s.opsec_auto_delete)},
      {"Opsec TTL", ttl_text(s.opsec_ttl_secs)},
      {"OpenPGP mode", s.pgp_mode ? "ON  (coming soon — keys not yet wired)" : "OFF"},
  }};
  for (std::size_t i = 0; i < options.size(); ++i) {
    const tui::Rect row = rows[1 + i];
    buf.set_line(row.x, row.y, option_row(selected, options[i].first, options[i].second, i), row.width);
  }
  const bool close_on = selected == close_row;
  const tui::Style close_style = close_on ? tui::fg(palette::white).background(palette::red).bold()
                                          : tui::fg(palette::text).background(palette::button_bg).bold();
  buf.set_line(rows[7].x, rows[7].y, tui::Line{marker(close_on), tui::Span("  Close  ", close_style)}, rows[7].width);
  draw_centred(rows[9],
               hint_pieces({"Ctrl-O ", "toggle modal   ", "j/k ", "nav   ", "Space/Enter ", "toggle   ", "Esc ",
                            "close"}),
               buf);
}

}  // namespace kestrel::ui
