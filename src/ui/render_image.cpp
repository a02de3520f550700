#include "ui/render_image.hpp"

#include <algorithm>
#include <variant>

#include "platform/image/picture.hpp"

namespace kestrel::ui {
namespace {

tui::Color colour(image::Rgb c) { return tui::Color::rgb(c.r, c.g, c.b); }

void write_cells(const image::HalfBlockPicture& picture, tui::Buffer& buf) {
  for (const image::HalfBlockCell& cell : picture.cells) {
    tui::Style style = tui::fg(colour(cell.fg));
    if (cell.bg) style.background(colour(*cell.bg));
    buf.set_symbol(cell.x, cell.y, cell.symbol, style);
  }
}

void add_kitty(const image::KittyPicture& picture, bool in_tmux, tui::Frame& frame) {
  if (picture.id == 0 || !picture.transmit) return;
  const tui::Rect area{picture.area.x, picture.area.y, picture.area.width, picture.area.height};
  // The id follows the pixels and their fitted size: an unchanged picture is the same placement
  // of the same data as before, which the surface keeps; a moved one is placed again from the
  // data the terminal holds; a changed one is sent under another id. Inside tmux, a pane that
  // lost focus may not be shown, and the placement must not stay over what is shown instead.
  frame.add_picture({area, picture.id, picture.transmit, image::kitty_place(picture.id, picture.area, in_tmux),
                     image::kitty_hide(picture.id, picture.area, in_tmux), image::kitty_free(picture.id, in_tmux),
                     image::kitty_delete_all(in_tmux), in_tmux});
}

image::CellRect cell_rect(tui::Rect r) {
  return image::addressable({static_cast<std::uint16_t>(r.x), static_cast<std::uint16_t>(r.y),
                             static_cast<std::uint16_t>(std::min(r.width, 0xFFFF)),
                             static_cast<std::uint16_t>(std::min(r.height, 0xFFFF))});
}

}  // namespace

void render_image_into(tui::Frame& frame, tui::Rect area, const app::ImageEntry::Ready& picture, app::ImageMode mode,
                       image::PictureCache& cache, const image::ProcessHost& host) {
  const tui::Rect target = area.intersection(frame.area());
  if (target.empty() || target.x < 0 || target.y < 0 || picture.image.empty()) return;
  const auto protocol = mode == app::ImageMode::Kitty ? image::Protocol::Kitty : image::Protocol::HalfBlock;
  const Result<image::Picture>& encoded = cache.picture(picture.serial, picture.image, cell_rect(target), protocol, host);
  // A picture that cannot be scaled leaves its cells blank: drawing has no way to report.
  if (!encoded) return;
  if (const auto* cells = std::get_if<image::HalfBlockPicture>(&*encoded)) {
    write_cells(*cells, frame.buffer());
  } else {
    add_kitty(std::get<image::KittyPicture>(*encoded), image::inside_tmux(host), frame);
  }
}

}  // namespace kestrel::ui
