#pragma once

#include "platform/tui/surface.hpp"

namespace kestrel::bench {

// A terminal that takes every write and draws nothing: the frames' cost without the terminal's.
class NullBackend : public tui::Backend {
 public:
  Status write(std::string_view) override { return {}; }
  Result<tui::Size> size() override { return size_; }
  Status hide_cursor() override { return {}; }
  Status show_cursor() override { return {}; }
  tui::Size size_{160, 50};
};

}  // namespace kestrel::bench
