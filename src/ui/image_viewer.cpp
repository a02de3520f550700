/*
 * Draws the full-screen image viewer for the picture at `viewer.index` among a message's pictures.
 * The box is the screen less a two-cell margin. Inside it go a title with the position and name,
 * the picture or a state note in the content area, and a footer row of keys. The picture comes
 * from the viewer's own download when that download matches the address; otherwise only a failure
 * recorded in the shared image store is shown.
 */
#include "ui/image_viewer.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "platform/tui/block.hpp"
#include "platform/tui/paragraph.hpp"
#include "ui/glyphs.hpp"
#include "ui/palette.hpp"
#include "ui/popup_parts.hpp"
#include "ui/render_image.hpp"

namespace kestrel::ui {
namespace {

constexpr int margin = 2;

tui::Rect viewer_box(tui::Rect screen) {
  // A 100 by 40 screen at the origin gives a box at (2, 2), 96 wide and 36 tall. A screen four
  // cells or fewer across gives a box of zero width.
  return {screen.x + margin, screen.y + margin, std::max(screen.width - 2 * margin, 0),
          std::max(screen.height - 2 * margin, 0)};
}

// Two columns in from the box's left edge and a row below its top, and four smaller than the
// box each way: the border and a blank on both sides, and room for the footer row.
tui::Rect content_area(tui::Rect screen, tui::Rect box) {
  return {box.x + std::min(2, box.width), box.y + std::min(1, box.height), std::max(screen.width - 8, 0),
          std::max(screen.height - 8, 0)};
}

void draw_centered(tui::Text text, tui::Rect area, tui::Buffer& buf) {
  tui::Paragraph(std::move(text)).alignment(tui::Alignment::Center).render(area, buf);
}

// The viewer's own picture of `url`; before it comes, the store's failure, which the viewer's
// download would only repeat. Nothing while it loads.
const app::ImageEntry::Kind* shown_entry(const app::App& app, std::string_view url) {
  // The viewer's picture counts only when it belongs to this very address, so after moving to
  // another picture an older download is ignored.
  if (app.viewer_picture && app.viewer_picture->url == url) return &app.viewer_picture->entry.kind;
  const auto entry = app.images.find(url);
  // A Ready or still-loading entry in the store is not used here, only a Failed one.
  if (entry != app.images.end() && std::holds_alternative<app::ImageEntry::Failed>(entry->second.kind))
    return &entry->second.kind;
  return nullptr;
}

void draw_content(const app::App& app, std::string_view url, tui::Rect area, tui::Frame& frame,
                  const image::ProcessHost& host) {
  tui::Buffer& buf = frame.buffer();
  // With images turned off, neither source is consulted; the address is shown so the user still
  // sees what was attached.
  if (!app.settings.images_enabled) {
    draw_centered(tui::Text({tui::Line(), tui::Line("images disabled in options (Ctrl-O)", tui::fg(palette::muted)),
                             tui::Line(), tui::Line(std::string(url), tui::fg(palette::text))}),
                  area, buf);
    return;
  }
  const app::ImageEntry::Kind* kind = shown_entry(app, url);
  if (const auto* ready = kind ? std::get_if<app::ImageEntry::Ready>(kind) : nullptr) {
    render_image_into(frame, area, *ready, app.settings.image_mode, app.encoded_pictures, host);
  } else if (const auto* failed = kind ? std::get_if<app::ImageEntry::Failed>(kind) : nullptr) {
    draw_centered(tui::Line(fmt::format("failed to load: {}", failed->error), tui::fg(palette::red)), area, buf);
  } else {
    // No entry, or one that is neither Ready nor Failed, is shown as loading.
    draw_centered(tui::Line(fmt::format("{} loading image…", spinner(app.tick)), tui::fg(palette::muted)), area, buf);
  }
}

void draw_footer(tui::Rect box, tui::Rect content, tui::Buffer& buf) {
  if (box.height < 3) return;  // no inner row left for it
  const tui::Style key = tui::fg(palette::white).bold();
  const tui::Style muted = tui::fg(palette::muted);
  const tui::Rect row{content.x, box.bottom() - 2, content.width, 1};
  draw_centered(tui::Line{tui::Span("h/l ", key), tui::Span("prev/next   ", muted), tui::Span("Esc ", key),
                          tui::Span("close", muted)},
                row, buf);
}

}  // namespace

std::string_view image_name(std::string_view url) {
  // For example "a/b/pic.png?w=1" becomes "pic.png". With no slash, the whole address before the
  // query is returned.
  url = url.substr(0, url.find_first_of("?#"));
  const auto slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

void draw_image_viewer(const app::App& app, tui::Rect screen, tui::Frame& frame) {
  draw_image_viewer(app, screen, frame, image::system_host());
}

void draw_image_viewer(const app::App& app, tui::Rect screen, tui::Frame& frame, const image::ProcessHost& host) {
  const app::ImageViewer& viewer = *app.image_viewer;
  if (viewer.urls.empty()) return;
  const tui::Rect box = viewer_box(screen);
  if (box.empty()) return;
  tui::Buffer& buf = frame.buffer();
  // An index past the end shows the last picture, so a stale index never reads out of range.
  const std::size_t index = std::min(viewer.index, viewer.urls.size() - 1);
  const std::string& url = viewer.urls[index];
  // A missing or empty name for this picture falls back to the name taken from its address.
  const bool named = index < viewer.names.size() && !viewer.names[index].empty();
  const std::string title = fmt::format(" image {}/{} · {} ", index + 1, viewer.urls.size(),
                                        named ? std::string_view(viewer.names[index]) : image_name(url));
  draw_popup_frame(box, title, {.border = palette::accent, .bold_border = false, .background = palette::composer_bg},
                   buf);
  const tui::Rect content = content_area(screen, box);
  draw_content(app, url, content, frame, host);
  draw_footer(box, content, buf);
}

}  // namespace kestrel::ui
