#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

// Base64 characters per graphics command: the protocol's own limit for one chunk.
constexpr std::size_t kitty_chunk_size = 4096;

// A picture as the terminal keeps it: its data is sent once under `id` and then shown, hidden
// and shown again by placements alone, which cost a few dozen bytes where the data costs
// hundreds of kilobytes.
struct KittyPicture {
  CellRect area;        // the cells the picture covers, from the target's top-left corner
  std::uint32_t id = 0; // 0 when nothing is drawn
  // Sends the picture's data under `id` without showing it. Shared by the copies of one
  // encoding: the same data is shown wherever the picture moves.
  std::shared_ptr<const std::string> transmit;
};

// The picture fitted into `target` and made ready to send as Kitty graphics under image `id`
// (non-zero), at the full size of its cells (the space right of and below the picture is
// transparent). Graphics commands are wrapped for tmux passthrough when `wrap_for_tmux` is
// set. The terminal is asked not to answer. An empty picture or target gives no data.
Result<KittyPicture> encode_kitty(const Image& picture, CellRect target, std::uint32_t id,
                                  bool wrap_for_tmux);

// Shows the sent image `id` over `area`, as a placement of its own at that corner: it saves the
// cursor, moves it to the corner, places the picture and puts the cursor back. Inside tmux the
// corner cell is also erased in the default colours, with the passthrough after it; so the
// cell must be written again after the placement.
std::string kitty_place(std::uint32_t id, CellRect area, bool wrap_for_tmux);

// Removes the placement that kitty_place made at `area`, keeping the image's data.
std::string kitty_hide(std::uint32_t id, CellRect area, bool wrap_for_tmux);

// Removes image `id` and every placement of it, freeing the terminal's copy.
std::string kitty_free(std::uint32_t id, bool wrap_for_tmux);

// Removes every picture on the screen and frees them: one command to clear the previous
// frame's pictures without remembering their ids.
std::string kitty_delete_all(bool wrap_for_tmux);

// `sequence` inside a tmux passthrough command: each ESC doubled, between "ESC P tmux;" and "ESC \".
std::string tmux_passthrough(std::string_view sequence);

}  // namespace kestrel::image
