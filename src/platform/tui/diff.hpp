#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/picture.hpp"

namespace kestrel::tui {

// How write_cells_diff treats one cell.
enum class CellWrite : std::uint8_t {
  IfChanged,  // written when it differs from the one before
  Always,     // written even when equal
  Never,      // left as it is
};

// Appends to `out` the bytes that turn a screen showing `prev` into one showing `next`: only
// cells that differ are written, each run of them after one cursor move, with the attributes
// changed only where they change. Both buffers have the same area, placed at the screen's
// top-left. `marks` (one per cell, or empty for all IfChanged) can force or hold back cells.
void write_cells_diff(const Buffer& prev, const Buffer& next, const std::vector<CellWrite>& marks, std::string& out);

// The data of pictures that the terminal holds, by data id, with what frees each; kept from
// frame to frame by whoever writes the frames.
using HeldPictures = std::map<std::uint64_t, std::string>;

// The whole update of one frame, as one piece of output. `next_pictures` are the pictures the
// frame shows; `covered` those it drew and then drew over, whose data stays with the terminal
// for when they show again. With `repaint` (the first frame, after a size change or a failed
// write) nothing the terminal shows or holds is trusted: the data in `held` is freed, the screen
// cleared (which takes the pictures on it away too, and their data in some terminals) and
// every cell that is not blank is written; `prev` is then ignored. Otherwise: first the
// placements of the previous pictures that the new frame does not keep are hidden and the data
// of pictures it draws no more at all is freed, then the changed cells (cells freed by a hidden
// picture count as changed). Then the new pictures, each at its place with the cursor moved
// there explicitly, its data sent first when the terminal does not hold it, and last the cells
// under them, written again after the placement (a frame blanks them, so a picture never lies
// over stale text the terminal (or tmux) still holds). `held` follows what was sent and freed.
std::string frame_update(const Buffer& prev, const std::vector<Picture>& prev_pictures, const Buffer& next,
                         const std::vector<Picture>& next_pictures, const std::vector<Picture>& covered,
                         HeldPictures& held, bool repaint);

// The same when no picture data is held before the frame and none is kept after it.
std::string frame_update(const Buffer& prev, const std::vector<Picture>& prev_pictures, const Buffer& next,
                         const std::vector<Picture>& next_pictures, bool repaint);

}  // namespace kestrel::tui
