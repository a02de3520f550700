/*
 * Builds what a pane shows when a list failed to load: the red reason wrapped to the width, then a
 * muted retry hint on its own unwrapped line.
 */
#include "ui/load_failure.hpp"

#include <fmt/format.h>

#include "ui/palette.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {

std::vector<tui::Line> load_failure_lines(std::string_view what, std::string_view reason, int width) {
  std::vector<tui::Line> lines =
      wrapped_lines(fmt::format("✗ couldn't load {} — {}", what, reason), tui::fg(palette::red), width);
  lines.emplace_back(tui::Span(":r to try again", tui::fg(palette::muted)));
  return lines;
}

}  // namespace kestrel::ui
