#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/surface.hpp"
#include "support/screen_model.hpp"

namespace kestrel::test {

// An in-memory terminal for drawing tests: it keeps every write (and feeds them to a screen
// model, so tests can read what a real terminal would show), reports a size the test sets, and
// can be told to fail its next writes or cursor changes.
class TestBackend : public tui::Backend {
 public:
  TestBackend(int width, int height) : size_{width, height}, model_(width, height) {}

  Status write(std::string_view bytes) override;
  Result<tui::Size> size() override { return size_; }
  Status hide_cursor() override;
  Status show_cursor() override;

  // A new size; the screen model starts again blank, as after a resize the frame repaints.
  void resize(int width, int height);

  const std::vector<std::string>& writes() const { return writes_; }
  const std::string& last_write() const { return writes_.back(); }
  const ScreenModel& model() const { return model_; }
  bool cursor_visible() const { return cursor_visible_; }

  std::optional<std::string> fail_writes;        // error text for every write while set
  std::optional<std::string> fail_cursor_shows;  // error text for every show while set

 private:
  tui::Size size_;
  ScreenModel model_;
  std::vector<std::string> writes_;
  bool cursor_visible_ = true;
};

}  // namespace kestrel::test
