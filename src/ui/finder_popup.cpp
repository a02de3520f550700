/*
 * Draws the finder popup: a query field, the list of matching servers and channels, and a key hint
 * row. draw_finder sizes the box from the screen and splits its inside into three stacked parts,
 * each drawn by its own helper. The rows are rebuilt from `app.finder` on every draw, so the
 * highlight follows `finder.selected` with no state kept here.
 */
#include "ui/finder_popup.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

constexpr int width_cap = 70;
constexpr int height_cap = 24;
// Only rows with index 0 to 8 get a quick-key label, matching the nine digits of Alt+1 to Alt+9.
constexpr std::size_t quick_keys = 9;  // Alt+1 … Alt+9
constexpr tui::Color server_tag_bg = tui::Color::hex(0x4B5563);

constexpr std::string_view query_mark = " › ";

void draw_query(std::string_view query, tui::Rect area, tui::Buffer& buf) {
  // The typed text gets the field's width less two columns and the width of the mark; a 66-column
  // field, for example, leaves 66 - 2 - 3 = 61 columns for the query.
  tui::Line line = typed_line(query, area.width - 2 - static_cast<int>(text::display_width(query_mark)));
  // The mark is put in front of whatever spans typed_line produced, as its own bold accent span.
  line.spans.insert(line.spans.begin(), tui::Span(query_mark, tui::fg(palette::accent).bold()));
  draw_text_field(area, line, buf);
}

// A result row: its quick key (for the first nine of the whole list), its kind and its label.
tui::Line result_row(const app::FinderItem& item, std::size_t index, bool highlighted) {
  // Index 0 reads " ⌥1  ". From the tenth row on, five blanks of the same width keep the kind tags
  // in one column.
  const std::string quick = index < quick_keys ? fmt::format(" ⌥{}  ", index + 1) : std::string(5, ' ');
  const tui::Style tag = item.is_channel ? tui::Style{}.foreground(palette::white).background(palette::accent).bold()
                                         : tui::Style{}.foreground(palette::white).background(server_tag_bg).bold();
  const tui::Style quick_style = highlighted ? tui::fg(palette::white).background(palette::accent) : tui::fg(palette::muted);
  const tui::Style label_style = highlighted ? palette::selected_row : tui::fg(palette::text);
  return tui::Line{tui::Span(quick, quick_style), tui::Span(item.is_channel ? " channel " : " server  ", tag),
                   tui::Span("  "), tui::Span(item.label, label_style)};
}

void draw_results(const app::FinderState& finder, tui::Rect area, tui::Buffer& buf) {
  if (area.empty()) return;
  // An empty result list shows a muted note instead of rows, and the selection is not read then.
  if (finder.items.empty()) {
    buf.set_string(area.x, area.y, "  no matches", tui::fg(palette::muted), area.width);
    return;
  }
  std::vector<tui::Line> rows;
  rows.reserve(finder.items.size());
  for (std::size_t i = 0; i < finder.items.size(); ++i)
    rows.push_back(result_row(finder.items[i], i, i == finder.selected));
  draw_window(rows, finder.selected, area, buf);
}

}  // namespace

void draw_finder(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  if (!app.finder) return;
  const tui::Rect box = popup_area(screen, width_cap, height_cap);
  if (box.empty()) return;
  const tui::Rect inner = draw_popup_frame(box, " find · servers and channels ", {palette::accent}, buf);
  using tui::Constraint;
  const std::vector<tui::Rect> parts =
      tui::Layout::vertical({Constraint::length(3), Constraint::min(3), Constraint::length(1)})
          .split(inner);
  draw_query(app.finder->query, parts[0], buf);
  draw_results(*app.finder, parts[1], buf);
  draw_centred(parts[2], hint_pieces({"Ctrl-n/p ", "nav  ", "Alt+1-9 ", "quick  ", "Enter ", "jump  ", "Esc ", "close"}),
               buf);
}

}  // namespace kestrel::ui
