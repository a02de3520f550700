/*
 * Draws the member column. The visible members are grouped by presence into four sections in a
 * fixed order, and each non-empty section gets a header line followed by one line per member.
 * MemberLines numbers members in the order they are added and records which line shows each, so
 * the selection, a member number, maps to a line for the windowed draw. A pane with no members
 * shows a single muted dash.
 */
#include "ui/member_pane.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ui/list_window.hpp"
#include "ui/palette.hpp"
#include "ui/pane_box.hpp"
#include "ui/truncate.hpp"

namespace kestrel::ui {
namespace {

struct Section {
  const char* label;
  const char* glyph;
  tui::Color glyph_colour;
  tui::Color name_colour;
};

// In drawing order, indexed by presence value.
constexpr std::array<Section, 4> sections{{
    {"Online", "●", palette::green, palette::text},
    {"Idle", "◐", palette::amber, palette::text},
    {"Do Not Disturb", "●", palette::red, palette::text},
    {"Offline", "○", palette::muted, palette::muted},
}};

// Columns of the pane's width not given to a name: names are truncated to area.width minus this,
// floored at 0.
constexpr int name_margin = 7;

// A user with no presence entry falls in the Offline section. The cast to the presence value
// indexes `sections`, so the enumeration's order must match the array's.
std::size_t section_of(const app::App& app, const types::User& user) {
  const auto found = app.presences.find(user.id);
  const types::Presence presence = found == app.presences.end() ? types::Presence(types::Presence::Offline) : found->second;
  return static_cast<std::size_t>(static_cast<types::Presence::Value>(presence));
}

// The pane's lines, and for each line the number of the member it shows (none for a header).
class MemberLines {
 public:
  MemberLines(const app::App& app, std::size_t name_chars) : app_(app), name_chars_(name_chars) {}

  void add_header(const Section& section, std::size_t count) {
    lines_.emplace_back(tui::Span(fmt::format(" {} — {}", section.label, count), tui::fg(palette::muted).bold()));
    // A header gets an empty entry, so members_ stays index for index with lines_ and never
    // matches a member number.
    members_.emplace_back();
  }

  void add_member(const Section& section, const types::User& user) {
    // Numbers count only members, in the order they are added, so they follow the drawn
    // section-then-name order rather than the order of visible_members().
    const std::size_t number = next_number_++;
    // The name is highlighted only while the member pane has focus, as well as being the selected
    // number.
    const bool selected = number == app_.selected_member && app_.focus == app::Pane::Members;
    lines_.push_back(tui::Line{
        tui::Span("  "),
        tui::Span(fmt::format("{} ", section.glyph), tui::fg(section.glyph_colour)),
        tui::Span(truncate(user.display_name(), name_chars_),
                  selected ? palette::selected_row : tui::fg(section.name_colour)),
    });
    members_.push_back(number);
  }

  const std::vector<tui::Line>& lines() const { return lines_; }

  std::optional<std::size_t> line_of(std::size_t member) const {
    // A linear search; a number never added, such as one past the last member, gives nullopt, and
    // the window then starts at the top.
    const auto found = std::find(members_.begin(), members_.end(), std::optional(member));
    if (found == members_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - members_.begin());
  }

 private:
  const app::App& app_;
  std::size_t name_chars_;
  std::vector<tui::Line> lines_;
  std::vector<std::optional<std::size_t>> members_;
  std::size_t next_number_ = 0;
};

std::string members_title(const app::App& app, std::size_t shown) {
  // selected_guild counts from 1, so 0 or a value past the end means no guild and only the shown
  // count is written.
  if (app.selected_guild >= 1 && app.selected_guild <= app.guilds.size()) {
    const auto count = app.member_counts.find(app.guilds[app.selected_guild - 1].id);
    // A known, non-zero count that differs from the shown one gives both: 40 shown of 120 gives "
    // members · 40/120 ".
    if (count != app.member_counts.end() && count->second != 0 && count->second != shown)
      return fmt::format(" members · {}/{} ", shown, count->second);
  }
  return fmt::format(" members · {} ", shown);
}

}  // namespace

void draw_members(const app::App& app, tui::Rect area, tui::Buffer& buf) {
  const std::vector<types::User> members = app.visible_members();
  const bool focused = app.focus == app::Pane::Members;
  const auto box = pane_box(pane_title(members_title(app, members.size()), true), focused);
  box.render(area, buf);
  const tui::Rect inner = box.inner(area);
  if (inner.empty()) return;

  // visible_members() is already sorted by name within each presence; grouping keeps that order.
  std::array<std::vector<const types::User*>, sections.size()> grouped;
  for (const types::User& user : members) grouped[section_of(app, user)].push_back(&user);

  // Truncation width comes from the outer area, not from inner.
  MemberLines lines(app, static_cast<std::size_t>(std::max(area.width - name_margin, 0)));
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (grouped[s].empty()) continue;
    lines.add_header(sections[s], grouped[s].size());
    for (const types::User* user : grouped[s]) lines.add_member(sections[s], *user);
  }
  if (lines.lines().empty()) {
    draw_window({tui::Line(tui::Span("  —", tui::fg(palette::muted)))}, std::nullopt, inner, buf);
    return;
  }
  // Without focus there is no selection, and draw_window shows the list from its top.
  const std::optional<std::size_t> selected = focused ? lines.line_of(app.selected_member) : std::nullopt;
  draw_window(lines.lines(), selected, inner, buf);
}

}  // namespace kestrel::ui
