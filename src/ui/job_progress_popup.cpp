/*
 * Draws the popup for the foreground job: its state, then a blank row, a progress bar, another
 * blank row and the key hint. The state lines are built first so the box can grow by the extra
 * rows that a wrapped failure needs.
 */
#include "ui/job_progress_popup.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app/notice.hpp"
#include "app/action.hpp"
#include "ui/glyphs.hpp"
#include "ui/job_parts.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

// The job's state: one row, or a failure wrapped whole within `width` columns.
std::vector<tui::Line> state_lines(const app::Job& job, std::size_t tick, int width) {
  const auto one = [](tui::Line line) { return std::vector<tui::Line>{std::move(line)}; };
  return std::visit(
      app::Overloaded{
          [&](const app::JobStatus::Running&) {
            // While running, the state is one busy line with the counts or the index wait.
            return one(busy_line(tick, running_text(job, "  ")));
          },
          [&](const app::JobStatus::Done& done) {
            // The count shown is job.done, followed by whatever note already_gone_note gives for
            // messages that were already gone.
            std::string text = fmt::format("✓ done — deleted {} messages", job.done);
            text += app::already_gone_note(done.already_gone);
            return one(tui::Line(tui::Span(std::move(text), tui::fg(palette::green).bold())));
          },
          [&](const app::JobStatus::Failed& f) {
            const tui::Style red = tui::fg(palette::red).bold();
            return wrapped_lines(f.error, red, width, tui::Span("✗ failed: ", red));
          },
          [&](const app::JobStatus::Cancelled&) { return one(tui::Line(tui::Span("cancelled", tui::fg(palette::muted)))); },
      },
      job.status.kind);
}

}  // namespace

void draw_job_progress_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const auto found = app.jobs.find(*app.foreground_job);
  // A foreground id with no job in the map draws nothing, not even the frame.
  if (found == app.jobs.end()) return;
  const app::Job& job = found->second;
  constexpr int width = 64;
  // Failures wrap at this screen's box width less four columns.
  std::vector<tui::Line> lines = state_lines(job, app.tick, fit_side(screen.width, width) - 4);
  // Each state row past the first adds one row to the base height of nine.
  const tui::Rect box = popup_area(screen, width, 9 + rows_past_first(lines));
  const tui::Rect inner = draw_popup_frame(box, fmt::format(" {} ", job_title(job)), {palette::accent}, buf);
  if (inner.empty()) return;
  lines.emplace_back();
  // The bar is six cells narrower than the box.
  lines.emplace_back(tui::Span(progress_bar(job.done, job.total, std::max(box.width - 6, 0)), tui::fg(palette::accent)));
  lines.emplace_back();
  lines.push_back(hint_pieces({"Ctrl-J ", "send to background  ", "Esc ", "dismiss"}));
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
