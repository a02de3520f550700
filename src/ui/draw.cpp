/*
 * Paints one frame of the main screen. The screen is split into a main area and a one-row status
 * bar at the bottom, and the main area is split into three or four columns by width. The panes are
 * drawn first, then the status bar, then each open popup in app::open_popups order, then the
 * encoded-picture cache is told the frame has ended. Popups get the whole screen and place
 * themselves; only the image viewer gets the frame instead of its buffer.
 */
#include "ui/draw.hpp"

#include <algorithm>

#include "app/popup_stack.hpp"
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

// Width at which the members column is added as a fourth column.
constexpr int members_from_width = 100;
constexpr int min_message_width = 20;

// Has one case for each Popup value, each drawing that overlay and returning.
void draw_popup(const app::App& app, app::Popup popup, tui::Rect screen, tui::Frame& frame) {
  tui::Buffer& buf = frame.buffer();
  switch (popup) {
    case app::Popup::Edit: draw_edit_modal(app, screen, buf); return;
    case app::Popup::Finder: draw_finder(app, screen, buf); return;
    case app::Popup::Profile: draw_profile_popup(app, screen, buf); return;
    case app::Popup::UserPicker: draw_user_picker(app, screen, buf); return;
    case app::Popup::Join: draw_join_modal(app, screen, buf); return;
    case app::Popup::CreateChannel: draw_create_channel_modal(app, screen, buf); return;
    case app::Popup::Call: draw_call_popup(app, screen, buf); return;
    case app::Popup::Forum: draw_forum_modal(app, screen, buf); return;
    case app::Popup::CloseQuestion: draw_close_channel_confirm(app, screen, buf); return;
    case app::Popup::ClearQuestion: draw_clear_confirm(app, screen, buf); return;
    case app::Popup::LeaveQuestion: draw_leave_confirm(app, screen, buf); return;
    case app::Popup::JobsPanel: draw_jobs_panel(app, screen, buf); return;
    case app::Popup::JobProgress: draw_job_progress_popup(app, screen, buf); return;
    // The only overlay handed the whole frame rather than its buffer.
    case app::Popup::ImageViewer: draw_image_viewer(app, screen, frame); return;
    case app::Popup::Options: draw_options_modal(app, screen, buf); return;
    case app::Popup::DeleteQuestion: draw_delete_confirm(app, screen, buf); return;
    case app::Popup::Help: draw_help(app, screen, buf); return;
    case app::Popup::QuitQuestion: draw_quit_confirm(app, screen, buf); return;
  }
}

}  // namespace

// At 120 wide, the fixed columns take 22 + 24 + 24 = 70, leaving 50 for messages. At 80 wide, the
// three-column form fixes 20 + 22, leaving 38.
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
  // The bottom row is kept for the status bar. A zero-height screen gives both areas zero height
  // rather than a negative one.
  const tui::Rect main_area{screen.x, screen.y, screen.width, std::max(screen.height - 1, 0)};
  const tui::Rect status{screen.x, main_area.bottom(), screen.width, std::min(screen.height, 1)};
  tui::Buffer& buf = frame.buffer();

  const std::vector<tui::Rect> columns = screen_columns(main_area);
  draw_servers(app, columns[0], buf);
  draw_channels(app, columns[1], buf);
  draw_message_column(app, columns[2], frame);
  // The members pane is drawn only when screen_columns returned the four-column layout.
  if (columns.size() > 3) draw_members(app, columns[3], buf);
  draw_status_bar(app, status, buf);
  // Bottom to top, so the one on top, which takes the keys, is the one seen.
  for (app::Popup popup : app::open_popups(app)) draw_popup(app, popup, screen, frame);
  // Called once, after every pane and popup, including the image viewer, has drawn this frame.
  app.encoded_pictures.end_frame();
}

}  // namespace kestrel::ui
