/*
 * Builds the help text from a fixed key table and draws it in a centred box that scrolls.
 * lay_out_help is the one place that wraps the text and sizes the box. Both draw_help and
 * help_scroll_max call it with the same screen, so the scroll limit the caller stores agrees with
 * the clamp applied while drawing.
 */
#include "ui/help_overlay.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "platform/tui/block.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// A key with an empty description is a section title; both empty make an empty line.
struct HelpEntry {
  std::string_view key;
  std::string_view description;
};

constexpr std::array<HelpEntry, 55> help_table{{
    {"MODES", ""},
    {"i / a", "enter insert mode"},
    {"Esc", "leave insert/command, dismiss popup/modal"},
    {":", "enter command mode"},
    {"", ""},
    {"PANE NAVIGATION", ""},
    {"h / l", "switch pane left / right"},
    {"Tab", "cycle panes forward"},
    {"j / k", "down / up in current pane"},
    {"gg / G", "top / bottom"},
    {"PgDn / PgUp", "page down / up"},
    {"Enter", "select / open / send"},
    {"", ""},
    {"MESSAGE / MENTION", ""},
    {"@text", "open mention popup"},
    {"Tab / Enter", "accept mention"},
    {"Ctrl-n / p", "next / prev mention"},
    {"", ""},
    {"MESSAGE ACTIONS (selected)", ""},
    {"r", "reply (banner above input)"},
    {"e", "edit (own messages)"},
    {"d", "delete (with confirm)"},
    {"v", "view image attachment"},
    {"Esc", "clear selection"},
    {"", ""},
    {"SERVERS PANE", ""},
    {"J", "join server (paste invite)"},
    {"D", "leave server (with confirm)"},
    {"", ""},
    {"CHANNELS PANE", ""},
    {"+", "create new channel"},
    {"", ""},
    {"MEMBERS", ""},
    {"Enter on member", "open profile"},
    {"d", "send message"},
    {"b", "block"},
    {"m", "mute (stub)"},
    {"n", "edit note"},
    {"h / l", "switch action button"},
    {"", ""},
    {"FUZZY FIND", ""},
    {"/", "open finder"},
    {"Alt + 1-9", "quick-jump to result"},
    {"Ctrl-n / p", "next / prev result"},
    {"", ""},
    {"OPTIONS / OPSEC / PGP", ""},
    {"Ctrl-O", "open options modal"},
    {"", ""},
    {"SESSIONS", ""},
    {"Ctrl-s  /  :sw", "session switcher"},
    {"", ""},
    {"COMMANDS", ""},
    {":q", "quit"},
    {":r", "reload current channel"},
    {":help  (or ?)", "this screen"},
}};

constexpr int box_width = 60;
constexpr int border_rows = 2;

}  // namespace

std::vector<tui::Line> help_lines() {
  std::vector<tui::Line> lines;
  lines.reserve(help_table.size());
  for (const HelpEntry& entry : help_table) {
    // An empty key makes an empty line even when a description is set, so this test must come
    // before the section-title test.
    if (entry.key.empty()) {
      lines.emplace_back();
    } else if (entry.description.empty()) {
      lines.emplace_back(tui::Span(fmt::format(" {} ", entry.key), tui::fg(palette::accent).bold()));
    } else {
      // Keys are left-aligned in a 20-wide column after two blanks, so the descriptions line up.
      lines.push_back(tui::Line{tui::Span(fmt::format("  {:<20}", entry.key), tui::fg(palette::white).bold()),
                                tui::Span(entry.description, tui::fg(palette::text))});
    }
  }
  return lines;
}

namespace {

// The box is as tall as its lines need, up to the screen's height; what still does not fit scrolls.
struct HelpLayout {
  tui::Paragraph text;
  tui::Rect box;
  int hidden = 0;  // lines that do not fit
};

HelpLayout lay_out_help(tui::Rect screen) {
  tui::Paragraph text = tui::Paragraph(tui::Text(help_lines())).wrap();
  // Lines are counted after wrapping at the width the box will get on this screen, less its two
  // border columns, so a description that wraps adds to the height.
  const int lines = text.line_count(fit_side(screen.width, box_width) - 2);
  const tui::Rect box = popup_area(screen, box_width, lines + border_rows);
  const int shown = std::max(box.height - border_rows, 0);
  // For example, 60 wrapped lines in a box only 30 rows tall leave 28 shown and 32 hidden. An
  // empty box hides nothing, so nothing can be scrolled.
  const int hidden = box.empty() ? 0 : std::max(lines - shown, 0);
  return {std::move(text), box, hidden};
}

}  // namespace

std::uint16_t help_scroll_max(tui::Rect screen) {
  // Clamped so that a huge count still fits the 16-bit scroll value.
  return static_cast<std::uint16_t>(std::min<int>(lay_out_help(screen).hidden, UINT16_MAX));
}

void draw_help(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  HelpLayout help = lay_out_help(screen);
  if (help.box.empty()) return;
  // A stored scroll larger than what is hidden now, as after the screen grew, is cut back to the
  // current limit.
  help.text.scroll(std::min(int{app.help_scroll}, help.hidden));
  draw_popup_frame(help.box, " kestrel · help · press any key ", {palette::accent}, buf);
  // The text is drawn one cell in from each side, inside the frame's border.
  help.text.render(help.box.shrunk(1, 1), buf);
}

}  // namespace kestrel::ui
