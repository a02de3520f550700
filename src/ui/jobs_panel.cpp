/*
 * Draws the background jobs panel with three lines per job (title, progress bar and state text),
 * oldest job first. The panel's height comes from the job count through jobs_panel_area, which the
 * panel also uses to place its own box.
 */
#include "ui/jobs_panel.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app/action.hpp"
#include "ui/job_parts.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

constexpr int panel_width = 70;
constexpr int min_height = 8;

std::string state_text(const app::Job& job) {
  // Unlike the progress popup, a failure is a single line of text here rather than wrapped rows,
  // and a finished job says only "done".
  return std::visit(app::Overloaded{
                        [&](const app::JobStatus::Running&) { return running_text(job, " "); },
                        [](const app::JobStatus::Done&) { return std::string("done"); },
                        [](const app::JobStatus::Failed& f) { return fmt::format("failed: {}", f.error); },
                        [](const app::JobStatus::Cancelled&) { return std::string("cancelled"); },
                    },
                    job.status.kind);
}

// The map has no order of its own; the oldest job comes first so the panel does not reshuffle.
std::vector<const app::Job*> jobs_in_order(const app::App& app) {
  std::vector<const app::Job*> jobs;
  jobs.reserve(app.jobs.size());
  for (const auto& [id, job] : app.jobs) jobs.push_back(&job);
  std::sort(jobs.begin(), jobs.end(), [](const app::Job* a, const app::Job* b) {
    // Jobs started at the same moment are ordered by id, so the order stays the same on every
    // draw.
    return a->started_at != b->started_at ? a->started_at < b->started_at : a->id < b->id;
  });
  return jobs;
}

}  // namespace

tui::Rect jobs_panel_area(tui::Rect screen, std::size_t jobs) {
  // Three rows per job plus four, so 2 jobs ask for 10 rows. The count is capped at 10 000 so the
  // int product cannot overflow.
  const int wanted = static_cast<int>(std::min<std::size_t>(jobs, 10'000)) * 3 + 4;
  // Below 12 rows the minimum of 8 no longer fits within the margin; the screen itself is the limit.
  return popup_area(screen, panel_width, {wanted, min_height});
}

void draw_jobs_panel(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const tui::Rect box = jobs_panel_area(screen, app.jobs.size());
  const tui::Rect inner = draw_popup_frame(box, " background jobs ", {palette::accent}, buf);
  if (inner.empty()) return;
  if (app.jobs.empty()) {
    buf.set_string(inner.x, inner.y, "no background jobs", tui::fg(palette::muted), inner.width);
    return;
  }
  // The bar is six cells narrower than the box, the same as in the progress popup.
  const int cells = std::max(box.width - 6, 0);
  std::vector<tui::Line> lines;
  for (const app::Job* job : jobs_in_order(app)) {
    lines.emplace_back(tui::Span(job_title(*job), tui::fg(palette::white).bold()));
    lines.emplace_back(tui::Span(progress_bar(job->done, job->total, cells), tui::fg(palette::accent)));
    lines.emplace_back(tui::Span(state_text(*job), tui::fg(palette::muted)));
  }
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
