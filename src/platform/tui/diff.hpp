#pragma once

#include <string>
#include <vector>

#include "platform/tui/buffer.hpp"
#include "platform/tui/picture.hpp"

namespace kestrel::tui {

// Appends to `out` the bytes that turn a screen showing `prev` into one showing `next`: only
// cells that differ are written, each run of them after one cursor move, with the attributes
// changed only where they change. Both buffers have the same area, placed at the screen's
// top-left. Cells marked in `force` (same size as the cells, or empty) are written even when
// equal.
void write_cells_diff(const Buffer& prev, const Buffer& next, const std::vector<bool>& force, std::string& out);

// The whole update of one frame, as one piece of output. With `repaint` (the first frame, or
// after a size change) the screen is cleared and every cell that is not blank is written;
// `prev` is then ignored. Otherwise: first the erasures of the previous pictures that the new
// frame does not keep, then the changed cells (cells freed by an erased picture count as
// changed), then the new pictures, each at its place with the cursor moved there explicitly.
// The cells under a picture are written like any other, before it is placed: a frame blanks
// them, so a new picture never lies over stale text the terminal (or tmux) still holds.
std::string frame_update(const Buffer& prev, const std::vector<Picture>& prev_pictures, const Buffer& next,
                         const std::vector<Picture>& next_pictures, bool repaint);

}  // namespace kestrel::tui
