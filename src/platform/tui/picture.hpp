#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/tui/rect.hpp"

namespace kestrel::tui {

// A picture laid over cells by the terminal itself (Kitty graphics). Only the image layer
// makes these, as raw terminal sequences written as they are; the cells under the area are
// blank in the buffer. The terminal keeps a picture's data apart from where it shows it: `load`
// sends the data, once while the terminal holds it, `place` shows it over the area (with any
// cursor position; it may disturb the cells under it, which are written after it), `hide`
// takes that one placement away and keeps the data, `unload` frees the data and every placement
// of it. Pictures with the same `data` share it. `clear_all` takes away every picture of its
// kind with its data, whoever placed it: what the end of the program writes, since some
// terminals keep a picture over their text after the alternate screen is left (inside tmux,
// which has no alternate screen of the terminal's to leave). A picture `only_while_focused` is
// shown only while the terminal has focus: inside tmux, a pane that loses it may no longer be
// shown at all (another window, a detached client), and the terminal would keep the placement
// over whatever tmux draws there instead.
struct Picture {
  Rect area;
  std::uint64_t data = 0;
  std::shared_ptr<const std::string> load;
  std::string place;
  std::string hide;
  std::string unload;
  std::string clear_all;
  bool only_while_focused = false;

  // The same placement of the same data: what a frame keeps on the screen as it is.
  friend bool operator==(const Picture& a, const Picture& b) {
    return a.area == b.area && a.data == b.data && a.place == b.place;
  }
};

}  // namespace kestrel::tui
