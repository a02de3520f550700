/*
 * Draws the user-picker popup over the screen from the App's picker state: a query field, a
 * scrolling list of matching users with a check mark on each picked one, a count of picked users,
 * an error area and a hint row. draw_user_picker sizes the box, splits its inside into five rows
 * and fills each from a helper: query_line for the field, and result_rows for the list, which
 * draw_window scrolls around the selected row. It dereferences app.user_picker, so it may run only
 * while that is set.
 */
#include "ui/user_picker.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/layout.hpp"
#include "ui/glyphs.hpp"
#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// Counted in Unicode scalar values, the same unit padded_name measures with, not in drawn columns.
constexpr std::size_t name_column = 24;

// Padded to 24 characters; a longer name is shown whole and pushes the user name right.
std::string padded_name(const std::string& name) {
  std::string out = name;
  // For example, "Ann" is 3 scalars and gets 21 spaces; a 30-scalar name gets none and keeps all
  // 30.
  const std::size_t count = text::scalar_count(name);
  if (count < name_column) out.append(name_column - count, ' ');
  return out;
}

// One row per user in the order given, so picker.selected must index the same results list that
// draw_window is handed.
std::vector<tui::Line> result_rows(const app::UserPicker& picker, const std::vector<const types::User*>& users) {
  std::vector<tui::Line> rows;
  rows.reserve(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    const types::User& user = *users[i];
    // Both branches take three columns, so names line up whether or not a user is picked.
    const tui::Span check = picker.picked.contains(user.id) ? tui::Span(" ✓ ", tui::fg(palette::green).bold())
                                                            : tui::Span("   ");
    const tui::Style name = i == picker.selected ? palette::selected_row : tui::fg(palette::text);
    rows.push_back(tui::Line{check, tui::Span(padded_name(user.display_name()), name),
                             tui::Span(fmt::format("@{}", user.username), tui::fg(palette::muted))});
  }
  return rows;
}

constexpr std::string_view query_mark = " › ";

// The query field's line for a field `width` columns wide, borders included.
tui::Line query_line(const app::App& app, int width) {
  const app::UserPicker& picker = *app.user_picker;
  // While the form submits, a spinner driven by app.tick replaces the typed query.
  if (picker.form.busy) return busy_line(app.tick, "submitting…");
  // The typed text gets what is left after the two border columns and the mark, so a 40-column
  // field leaves 38 columns less the mark's width.
  tui::Line line = typed_line(picker.query, width - 2 - static_cast<int>(text::display_width(query_mark)));
  line.spans.insert(line.spans.begin(), tui::Span(query_mark, tui::fg(palette::accent).bold()));
  return line;
}

}  // namespace

void draw_user_picker(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const app::UserPicker& picker = *app.user_picker;
  const char* title = picker.target_group ? " invite to group · pick users (Space toggle) "
                                          : " create group · pick users (Space toggle) ";
  constexpr int width = 70;
  const auto error = error_rows(picker.form.error, tui::fg(palette::red).bold(), fit_side(screen.width, width) - 4);
  // The result list gives up its rows to a long error before the box grows.
  const int height = 22 + std::max(rows_past_first(error) - 3, 0);
  const tui::Rect inner = draw_popup_frame(popup_area(screen, width, height), title, {palette::accent}, buf);
  // A screen too small for any inside keeps only the frame.
  if (inner.empty()) return;
  using tui::Constraint;
  // The rows are the bordered query field, the list (the rest, at least 3), the count, the error
  // (one row plus any more) and the hints.
  const auto rows = tui::Layout::vertical({Constraint::length(3), Constraint::min(3), Constraint::length(1),
                                           Constraint::length(1 + rows_past_first(error)), Constraint::length(1)})
                        .split(inner);
  draw_text_field(rows[0], query_line(app, rows[0].width), buf);
  const std::vector<const types::User*> users = app.picker_results();
  if (users.empty()) {
    buf.set_string(rows[1].x, rows[1].y, "  no matches — type to filter known users", tui::fg(palette::muted),
                   rows[1].width);
  } else {
    draw_window(result_rows(picker, users), picker.selected, rows[1], buf);
  }
  // The count is of all picked ids, including users that the current filter hides.
  buf.set_string(rows[2].x, rows[2].y, fmt::format("  {} selected", picker.picked.size()), tui::fg(palette::muted),
                 rows[2].width);
  draw_lines(error, rows[3], buf);
  draw_centred(rows[4],
               hint_pieces({"Space ", "toggle  ", "Ctrl-n/p ", "nav  ", "Enter ", "submit  ", "Esc ", "cancel"}),
               buf);
}

}  // namespace kestrel::ui
