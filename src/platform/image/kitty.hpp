#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::image {

// Base64 characters per graphics command: the protocol's own limit for one chunk.
constexpr std::size_t kitty_chunk_size = 4096;

struct KittyPicture {
  CellRect area;        // the cells the picture covers, from the target's top-left corner
  std::uint32_t id = 0; // 0 when nothing is drawn
  // Everything to write to the terminal as it stands: it saves the cursor, moves it to the
  // area's corner, sends and shows the picture, and puts the cursor back.
  std::string sequence;
};

// The picture fitted into `target` and sent as Kitty graphics under image `id` (non-zero),
// shown over exactly `area` (the space of the fitted cells right of and below the picture is
// transparent). Graphics commands are wrapped for tmux passthrough when `wrap_for_tmux` is
// set; cursor moves stay outside the wrapping, for tmux itself. The terminal is asked not to
// answer. An empty picture or target gives an empty sequence.
Result<KittyPicture> encode_kitty(const Image& picture, CellRect target, std::uint32_t id,
                                  bool wrap_for_tmux);

// Removes image `id` and every placement of it, freeing the terminal's copy.
std::string kitty_delete(std::uint32_t id, bool wrap_for_tmux);

// Removes every picture on the screen and frees them: one command to clear the previous
// frame's pictures without remembering their ids.
std::string kitty_delete_all(bool wrap_for_tmux);

// `sequence` inside a tmux passthrough command: each ESC doubled, between "ESC P tmux;" and "ESC \".
std::string tmux_passthrough(std::string_view sequence);

}  // namespace kestrel::image
