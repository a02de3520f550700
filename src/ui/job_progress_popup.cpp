#include "ui/job_progress_popup.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/action.hpp"
#include "ui/glyphs.hpp"
#include "ui/job_parts.hpp"
#include "ui/palette.hpp"
#include "ui/popup_geometry.hpp"
#include "ui/popup_parts.hpp"

namespace kestrel::ui {
namespace {

tui::Line state_line(const app::Job& job, std::size_t tick) {
  return std::visit(
      app::Overloaded{
          [&](const app::JobStatus::Running&) {
            return busy_line(tick, fmt::format("{}/{}  ({}%)", job.done, job.total, percent(job.done, job.total)));
          },
          [&](const app::JobStatus::Done&) {
            return tui::Line(
                tui::Span(fmt::format("✓ done — deleted {} messages", job.done), tui::fg(palette::green).bold()));
          },
          [](const app::JobStatus::Failed& f) {
            return tui::Line(tui::Span(fmt::format("✗ failed: {}", f.error), tui::fg(palette::red).bold()));
          },
          [](const app::JobStatus::Cancelled&) {
            return tui::Line(tui::Span("cancelled", tui::fg(palette::muted)));
          },
      },
      job.status.kind);
}

}  // namespace

void draw_job_progress_popup(const app::App& app, tui::Rect screen, tui::Buffer& buf) {
  const auto found = app.jobs.find(*app.foreground_job);
  if (found == app.jobs.end()) return;
  const app::Job& job = found->second;
  const tui::Rect box = popup_area(screen, 64, 9);
  const tui::Rect inner = draw_popup_frame(box, fmt::format(" {} ", job_title(job)), {palette::accent}, buf);
  if (inner.empty()) return;
  const std::vector<tui::Line> lines{
      state_line(job, app.tick),
      tui::Line{},
      tui::Line(tui::Span(progress_bar(job.done, job.total, std::max(box.width - 6, 0)), tui::fg(palette::accent))),
      tui::Line{},
      hint_pieces({"Ctrl-J ", "send to background  ", "Esc ", "dismiss"}),
  };
  draw_lines(lines, inner, buf);
}

}  // namespace kestrel::ui
