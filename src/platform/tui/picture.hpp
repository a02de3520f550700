#pragma once

#include <string>

#include "platform/tui/rect.hpp"

namespace kestrel::tui {

// A picture laid over cells by the terminal itself (Kitty graphics). Only the image layer
// makes these: `place` is written with the cursor at the area's top-left cell and draws the
// picture; `erase` removes it again. Both are raw terminal sequences and are written as they
// are; the cells under the area are blank in the buffer.
struct Picture {
  Rect area;
  std::string place;
  std::string erase;

  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace kestrel::tui
