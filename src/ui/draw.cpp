#include "ui/draw.hpp"

#include <algorithm>

#include "platform/tui/layout.hpp"
#include "ui/call_popup.hpp"
#include "ui/channel_pane.hpp"
#include "ui/clear_confirm.hpp"
#include "ui/close_channel_confirm.hpp"
#include "ui/create_channel_modal.hpp"
#include "ui/delete_confirm.hpp"
#include "ui/edit_modal.hpp"
#include "ui/finder_popup.hpp"
#include "ui/forum_modal.hpp"
#include "ui/help_overlay.hpp"
#include "ui/image_viewer.hpp"
#include "ui/job_progress_popup.hpp"
#include "ui/jobs_panel.hpp"
#include "ui/join_modal.hpp"
#include "ui/leave_confirm.hpp"
#include "ui/member_pane.hpp"
#include "ui/message_column.hpp"
#include "ui/options_modal.hpp"
#include "ui/profile_popup.hpp"
#include "ui/quit_confirm.hpp"
#include "ui/server_pane.hpp"
#include "ui/status_bar.hpp"
#include "ui/user_picker.hpp"

namespace kestrel::ui {
namespace {

constexpr int members_from_width = 100;
constexpr int min_message_width = 20;

// Several overlays may be open at once; all are painted, in this order, so the later one is
// seen on top. Key handling has its own precedence, which differs.
void draw_overlays(const app::App& app, tui::Rect screen, tui::Frame& frame) {
  tui::Buffer& buf = frame.buffer();
  if (app.finder) draw_finder(app, screen, buf);
  if (app.profile) draw_profile_popup(app, screen, buf);
  if (app.editing) draw_edit_modal(app, screen, buf);
  if (app.pending_delete) draw_delete_confirm(app, screen, buf);
  if (app.join_modal) draw_join_modal(app, screen, buf);
  if (app.user_picker) draw_user_picker(app, screen, buf);
  if (app.leave_confirm) draw_leave_confirm(app, screen, buf);
  if (app.clear_confirm) draw_clear_confirm(app, screen, buf);
  if (app.create_channel) draw_create_channel_modal(app, screen, buf);
  if (app.image_viewer) draw_image_viewer(app, screen, frame);
  if (app.options_modal) draw_options_modal(app, screen, buf);
  if (app.close_confirm) draw_close_channel_confirm(app, screen, buf);
  if (app.forum_modal) draw_forum_modal(app, screen, buf);
  if (app.voice_modal) draw_call_popup(app, screen, buf);
  if (app.foreground_job && app.jobs.contains(*app.foreground_job)) draw_job_progress_popup(app, screen, buf);
  if (app.jobs_panel_open) draw_jobs_panel(app, screen, buf);
  if (app.help_open) draw_help(app, screen, buf);
  if (app.quit_confirm) draw_quit_confirm(app, screen, buf);
}

}  // namespace

std::vector<tui::Rect> screen_columns(tui::Rect main_area) {
  using tui::Constraint;
  if (main_area.width >= members_from_width)
    return tui::Layout::horizontal({Constraint::length(22), Constraint::length(24), Constraint::min(min_message_width),
                                    Constraint::length(24)})
        .split(main_area);
  return tui::Layout::horizontal({Constraint::length(20), Constraint::length(22), Constraint::min(min_message_width)})
      .split(main_area);
}

void draw(tui::Frame& frame, const app::App& app) {
  const tui::Rect screen = frame.area();
  const tui::Rect main_area{screen.x, screen.y, screen.width, std::max(screen.height - 1, 0)};
  const tui::Rect status{screen.x, main_area.bottom(), screen.width, std::min(screen.height, 1)};
  tui::Buffer& buf = frame.buffer();

  const std::vector<tui::Rect> columns = screen_columns(main_area);
  draw_servers(app, columns[0], buf);
  draw_channels(app, columns[1], buf);
  draw_message_column(app, columns[2], frame);
  if (columns.size() > 3) draw_members(app, columns[3], buf);
  draw_status_bar(app, status, buf);
  draw_overlays(app, screen, frame);
  app.encoded_pictures.end_frame();
}

}  // namespace kestrel::ui
