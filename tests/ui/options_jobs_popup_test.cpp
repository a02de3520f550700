/*
 * Tests the options popup, the progress bar helper, the foreground job popup and the jobs panel by
 * drawing each into a fixed-size buffer and reading back cell text and looks at fixed columns and
 * rows. Each test builds an app::App holding only the settings or jobs it needs, draws through
 * draw_on, and checks the result. The option tests select a row through options_modal, counted
 * from zero, so moving the index moves the marker. The job tests share one helper that makes
 * clear-messages jobs with chosen counts, status and start time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/option_rows_fixture.hpp"
#include "ui/job_parts.hpp"
#include "ui/job_progress_popup.hpp"
#include "ui/jobs_panel.hpp"
#include "ui/options_modal.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

TEST(OptionsPopup, RowsValuesAndTheSelectedMarker) {
  app::App app;
  // Index 3 is the fourth row, Opsec TTL, which is why the marker shows on its line (row 8) and
  // nowhere else.
  app.options_modal = 3;
  app.settings.opsec_ttl_secs = 45;
  app.settings.image_mode = app::ImageMode::Kitty;
  app.settings.pgp_mode = true;
  const tui::Buffer buf = draw_on(100, 22, app, draw_options_modal);
  // 70 × 18 at column 15, row 2.
  EXPECT_EQ(cells(buf, 15, 2, 26), "┌ options · this session ─");
  std::vector<std::string> rows;
  // Column 17 and width 66 are the popup's left edge at 15 plus two, and its width of 70 less
  // four: the content area inside the border.
  for (int y = 5; y < 12; ++y) rows.push_back(cells(buf, 17, y, 66));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "  Images enabled              ON                                  ",
                      "  Image mode                  Kitty graphics (opt-in — only on Kit",  // cut at the content width
                      "  Opsec auto-delete           OFF                                 ",
                      "▎ Opsec TTL                   45 sec                              ",
                      "  OpenPGP mode                ON  (coming soon — keys not yet wire",
                      "                                                                  ",
                      "    Close                                                         ",
                  }));
  EXPECT_EQ(test::look_at(buf, 17, 8), look(p::accent, p::pane_bg, bold)) << "marker";
  EXPECT_EQ(test::look_at(buf, 19, 8), look(p::white, p::pane_bg, bold)) << "selected label";
  EXPECT_EQ(test::look_at(buf, 19, 7), look(p::text, p::pane_bg));
  // Column 47 is where the value column starts, 30 cells past the content's left edge; the value
  // of an unselected row keeps the accent look.
  EXPECT_EQ(test::look_at(buf, 47, 7), look(p::accent, p::pane_bg, bold)) << "value";
  EXPECT_EQ(test::look_at(buf, 19, 11), look(p::text, p::button_bg, bold)) << "close, not selected";
  // Called with equal first and last arguments, the row's first span is the selection marker, the
  // same two cells drawn in the popup above.
  EXPECT_EQ(option_row(5, "x", "y", 5).spans[0].content, "▎ ");
}

TEST(OptionsPopup, TtlShownInMinutesFromSixtySeconds) {
  app::App app;
  // In the default table, index 5 is the Close button, past the five option rows, so Close takes
  // the selected look of white on red.
  app.options_modal = 5;
  app.settings.opsec_ttl_secs = 60;
  const tui::Buffer buf = draw_on(100, 22, app, draw_options_modal);
  // Sixty seconds is the point where the TTL switches from seconds to minutes, so 60 reads as "1
  // min" and 45 as "45 sec".
  EXPECT_EQ(cells(buf, 47, 8, 5), "1 min");
  EXPECT_EQ(test::look_at(buf, 19, 11), look(p::white, p::red, bold)) << "close, selected";
}

TEST(OptionsPopup, ARowAddedToTheTableIsDrawnAndSelected) {
  // The extra row pushes Close down a place, so index 5 now selects the extra row and index 6
  // selects Close.
  const std::vector<app::OptionRow> rows = app::testing::option_rows_with_extra();
  app::App app;
  app.options_modal = 5;
  const auto draw = [&](const app::App& a, tui::Rect screen, tui::Buffer& buf) {
    draw_options_popup(a, rows, screen, buf);
  };
  tui::Buffer buf = draw_on(100, 22, app, draw);
  std::vector<std::string> lines;
  for (int y = 9; y < 13; ++y) lines.push_back(cells(buf, 17, y, 40));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  OpenPGP mode                OFF       ",
                       "▎ Extra row                   no        ",
                       "                                        ",
                       "    Close                               ",
                   }));
  EXPECT_EQ(test::look_at(buf, 19, 12), look(p::text, p::button_bg, bold)) << "close, not selected";
  app.options_modal = 6;
  buf = draw_on(100, 22, app, draw);
  EXPECT_EQ(cells(buf, 17, 12, 2), "▎ ");
  EXPECT_EQ(test::look_at(buf, 19, 12), look(p::white, p::red, bold)) << "close, selected";
}

// Every job made here clears channel "c1", named "general", which is where the "clear messages ·
// general" titles come from; started counts seconds from the clock's epoch.
app::Job job(std::string id, std::uint32_t done, std::uint32_t total, app::JobStatus status, int started) {
  app::Job j;
  j.id = std::move(id);
  j.kind = app::JobKind::ClearMessages{"c1", "general"};
  j.status = std::move(status);
  j.done = done;
  j.total = total;
  j.started_at = std::chrono::system_clock::time_point(std::chrono::seconds(started));
  return j;
}

TEST(ProgressBar, NeverOverfills) {
  // 7 of 10 on 58 cells is 40.6 cells, drawn as 40 full cells and 18 empty ones, so a partly
  // filled cell is left empty.
  EXPECT_EQ(progress_bar(7, 10, 58), std::string() + [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "█";
    for (int i = 0; i < 18; ++i) s += "░";
    return s;
  }());
  // A total of zero draws every cell empty instead of dividing by zero.
  EXPECT_EQ(progress_bar(0, 0, 3), "░░░");
  EXPECT_EQ(progress_bar(50, 10, 3), "███") << "more done than found";
  // 4e9 still fits in 32 bits, but multiplying it by a width or by 100 would not, so the bar must
  // come out full here.
  EXPECT_EQ(progress_bar(4'000'000'000u, 4'000'000'000u, 2), "██") << "no overflow of the percentage";
  EXPECT_EQ(progress_bar(1, 2, 0), "");
}

TEST(JobProgressPopup, RunningDoneFailed) {
  app::App app;
  app.jobs["j1"] = job("j1", 7, 10, app::JobStatus::Running{}, 1);
  app.foreground_job = "j1";
  tui::Buffer buf = draw_on(68, 13, app, draw_job_progress_popup);
  const std::string side(2, ' ');
  std::string bar;
  // The same 40-of-58 split as progress_bar(7, 10, 58), because the popup's bar is 58 cells wide.
  for (int i = 0; i < 58; ++i) bar += i < 40 ? "█" : "░";
  EXPECT_EQ(rows_of(buf, 2, 7), (std::vector<std::string>{
                                    side + box_top(" clear messages · general ", 64) + side,
                                    side + box_row(" ⠋ 7/10  (70%)", 64) + side,
                                    side + box_row("", 64) + side,
                                    side + box_row(" " + bar, 64) + side,
                                    side + box_row("", 64) + side,
                                    side + box_row(" Ctrl-J send to background  Esc dismiss", 64) + side,
                                    side + box_row("", 64) + side,
                                }));
  EXPECT_EQ(test::look_at(buf, 4, 5), look(p::accent, p::pane_bg)) << "bar";

  app.jobs["j1"].status = app::JobStatus::Done{};
  buf = draw_on(68, 13, app, draw_job_progress_popup);
  EXPECT_EQ(cells(buf, 4, 3, 27), "✓ done — deleted 7 messages");
  EXPECT_EQ(test::look_at(buf, 4, 3), look(p::green, p::pane_bg, bold));

  app.jobs["j1"].status = app::JobStatus::Failed{"HTTP 403"};
  buf = draw_on(68, 13, app, draw_job_progress_popup);
  EXPECT_EQ(cells(buf, 4, 3, 18), "✗ failed: HTTP 403");
  EXPECT_EQ(test::look_at(buf, 4, 3), look(p::red, p::pane_bg, bold));

  // A foreground_job naming no entry in app.jobs draws nothing: the buffer equals one painted with
  // no drawing at all.
  app.foreground_job = "gone";
  EXPECT_EQ(test::rows(draw_on(68, 13, app, draw_job_progress_popup)), test::rows(paint(68, 13, [](tui::Frame&) {})));
}

// While its search waits for the service's index, a running job says so in both places, in
// place of counts that would read as an empty channel.
TEST(JobProgressPopupAndPanel, AJobWaitingForTheSearchIndexSaysSo) {
  app::App app;
  app.jobs["j1"] = job("j1", 0, 0, app::JobStatus::Running{}, 1);
  // With 0/0 counts, the index wait of 2 of 5 is what both the popup and the panel show in place
  // of the counts.
  app.jobs["j1"].index_wait = app::IndexWait{2, 5};
  app.foreground_job = "j1";
  tui::Buffer popup = draw_on(68, 13, app, draw_job_progress_popup);
  EXPECT_EQ(cells(popup, 4, 3, 39), "⠋ waiting for the search index (2 of 5)");
  tui::Buffer panel = draw_on(68, 12, app, draw_jobs_panel);
  EXPECT_EQ(cells(panel, 4, 5, 37), "waiting for the search index (2 of 5)");
}

TEST(JobsPanel, HeightsFollowTheJobs) {
  const tui::Rect screen{0, 0, 80, 30};
  // The expected heights fit two rows per job plus six, with eight as the floor: 0 and 1 job give
  // 8, 2 give 10, 10 give 26.
  EXPECT_EQ(jobs_panel_area(screen, 0).height, 8);
  EXPECT_EQ(jobs_panel_area(screen, 1).height, 8);
  EXPECT_EQ(jobs_panel_area(screen, 2).height, 10);
  EXPECT_EQ(jobs_panel_area(screen, 10).height, 26);
  EXPECT_EQ(jobs_panel_area(screen, 10).width, 70);
  // On a low screen the wanted height is cut back, and a 5-row screen caps the panel at its own
  // height.
  EXPECT_EQ(jobs_panel_area({0, 0, 40, 10}, 3), (tui::Rect{2, 1, 36, 8})) << "the minimum, on a low screen";
  EXPECT_EQ(jobs_panel_area({0, 0, 40, 5}, 3), (tui::Rect{2, 0, 36, 5})) << "never more than the screen";
}

TEST(JobsPanel, EveryStateAndTheEmptyPanel) {
  app::App app;
  // With no jobs, the panel's first content line is the empty notice.
  tui::Buffer buf = draw_on(40, 12, app, draw_jobs_panel);
  EXPECT_EQ(cells(buf, 4, 3, 18), "no background jobs");
  app.jobs["a"] = job("a", 0, 0, app::JobStatus::Running{}, 1);
  app.jobs["b"] = job("b", 3, 3, app::JobStatus::Done{}, 2);
  app.jobs["c"] = job("c", 1, 3, app::JobStatus::Failed{"HTTP 500"}, 3);
  app.jobs["d"] = job("d", 1, 3, app::JobStatus::Cancelled{}, 4);
  buf = draw_on(40, 20, app, draw_jobs_panel);
  // 36 × 16 at row 2: bars of 30 cells; the fourth job is cut at the bottom.
  std::vector<std::string> lines;
  for (int y = 3; y < 17; ++y) lines.push_back(cells(buf, 4, y, 30));
  const std::string empty_bar = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "░";
    return s;
  }();
  EXPECT_EQ(lines[0], "clear messages · general      ");
  EXPECT_EQ(lines[1], empty_bar) << "total 0";
  EXPECT_EQ(lines[2], "0/0 (0%)                      ");
  EXPECT_EQ(lines[5], "done                          ");
  EXPECT_EQ(lines[8], "failed: HTTP 500              ");
  EXPECT_EQ(lines[11], "cancelled                     ");
  EXPECT_EQ(lines[12].substr(0, 3), "   ") << "bottom border next";
  // The title at row 3 is white and bold; the status text at row 5 is muted.
  EXPECT_EQ(test::look_at(buf, 4, 3), look(p::white, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 4, 5), look(p::muted, p::pane_bg));
}

}  // namespace
}  // namespace kestrel::ui
