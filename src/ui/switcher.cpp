/*
 * Draws the two account-switching overlays. One is a popup listing every account, with its number
 * key, liveness marker, label, username, unsaved tag, unread badge and active tag. The other is a
 * one-line strip near the top while Ctrl+Tab is held. Both read SwitcherRow entries: live points
 * at a running App or is null, and shown marks the account on screen. The selected or target index
 * is only compared with row positions, so an index past the end highlights nothing.
 */
#include "ui/switcher.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"
#include "platform/tui/block.hpp"
#include "platform/tui/layout.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/not_saved_tag.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

using tui::Span;
using tui::Style;

constexpr Style white_bold = Style{}.foreground(palette::white).bold();

// Adds up every entry of app.unread in 64 bits, giving the account one total for its badge.
std::uint64_t unread_sum(const app::App& app) {
  return std::accumulate(app.unread.begin(), app.unread.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const auto& entry) { return sum + entry.second; });
}

// Pads with spaces up to `width` scalars; a label already that long or longer is kept whole and
// not cut.
std::string padded(std::string_view label, std::size_t width) {
  const std::size_t count = text::scalar_count(label);
  std::string text(label);
  if (count < width) text.append(width - count, ' ');
  return text;
}

tui::Line account_row(const SwitcherRow& account, std::size_t index, bool selected) {
  const app::App* app = account.live;
  const bool shown = account.shown;
  tui::Line line;
  const Style muted = tui::fg(palette::muted);
  // Only the first nine rows get a number, matching the 1-9 quick keys: index 0 shows " 1  ".
  // Later rows get four blanks, so labels stay in one column.
  line.spans.emplace_back(index < 9 ? fmt::format(" {}  ", index + 1) : std::string(4, ' '), muted);
  // A green bold dot marks the account on screen, an accent dot one live in the background, and a
  // hollow circle one not running.
  if (shown) line.spans.emplace_back("●", Style{}.foreground(palette::green).bold());
  else if (app != nullptr) line.spans.emplace_back("●", tui::fg(palette::accent));
  else line.spans.emplace_back("○", muted);
  line.spans.emplace_back(" ");
  line.spans.emplace_back(padded(account.label, 24), selected ? palette::selected_row : tui::fg(palette::text));
  line.spans.emplace_back("@" + std::string(account.username), muted);
  if (account.unsaved) add_not_saved_tag(line);
  if (app != nullptr) {
    if (const std::uint64_t unread = unread_sum(*app); unread > 0) {
      line.spans.emplace_back("  ");
      // Counts above 99 are capped in the badge: 150 shows as " 99+ ".
      const std::string count = unread > 99 ? std::string("99+") : std::to_string(unread);
      line.spans.emplace_back(" " + count + " ", Style{}.foreground(palette::white).background(palette::red).bold());
    }
  }
  if (shown) {
    line.spans.emplace_back("  ");
    line.spans.emplace_back("active", tui::fg(palette::green));
  }
  return line;
}

}  // namespace

void draw_switcher(tui::Frame& frame, std::span<const SwitcherRow> accounts, std::size_t selected) {
  const tui::Rect screen = frame.area();
  const int n = static_cast<int>(accounts.size());
  // The height is the rows plus 8, at least 10: 3 accounts give 11, and 1 account gives 10.
  const tui::Rect box = popup_area(screen, 70, {std::max(n + 8, 10), 0, 1});
  const tui::Rect content = draw_popup_frame(box, " switch session ", {palette::accent}, frame.buffer());

  // Two rows of intro text, at least three for the account list, and one row of hints at the
  // bottom.
  const auto parts = tui::Layout::vertical({tui::Constraint::length(2), tui::Constraint::min(3),
                                            tui::Constraint::length(1)})
                         .split(content);
  frame.render(tui::Paragraph(tui::Text(tui::Line(Span("Pick an account · sessions stay live in the background.",
                                                       tui::fg(palette::muted))))),
               parts[0]);
  std::vector<tui::Line> rows;
  for (std::size_t i = 0; i < accounts.size(); ++i) rows.push_back(account_row(accounts[i], i, i == selected));
  frame.render(tui::Paragraph(tui::Text(std::move(rows))), parts[1]);
  const tui::Line hints = hint_pieces({"j/k ", "nav   ", "Enter ", "switch   ", "1-9 ", "quick   ", "a ", "add   ", "Esc ", "close"});
  frame.render(tui::Paragraph(tui::Text(hints)), parts[2]);
}

void draw_quick_switch(tui::Frame& frame, std::span<const SwitcherRow> accounts, std::size_t target) {
  const tui::Rect screen = frame.area();
  // Each label takes its scalar count plus 5: the marker's two columns, the blank on each side and
  // the separator. Labels of 4 and 6 scalars give 4 + 9 + 11 = 24.
  int length = 4;
  for (const auto& account : accounts) length += static_cast<int>(text::scalar_count(account.label)) + 5;
  // A strip near the top, centred across, so the screen below stays in view.
  tui::Rect box = popup_area(screen, {length, 20}, {5, 0, 0});
  // After centring, the 5-row box is moved to two rows below the screen's top.
  box.y = screen.y + 2;
  const tui::Rect content = draw_popup_frame(box, " Ctrl+Tab — release to switch ", {palette::accent}, frame.buffer());

  tui::Line line;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const SwitcherRow& account = accounts[i];
    const char* marker = account.live != nullptr ? "● " : "○ ";
    Style style = tui::fg(palette::text);
    // The target outranks shown, so the highlight follows the account the strip's title says
    // release switches to.
    if (i == target) style = palette::selected_row;
    else if (account.shown) style = white_bold;
    line.spans.emplace_back(fmt::format(" {}{} ", marker, account.label), style);
    line.spans.emplace_back(" ");
  }
  frame.render(tui::Paragraph(tui::Text(std::move(line))).alignment(tui::Alignment::Center), content);
}

}  // namespace kestrel::ui
