#pragma once

#include <memory>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/tui/surface.hpp"

struct termios;

namespace kestrel::term {

// The real terminal: the modes a full-screen program takes and gives back, its size, and the
// writes of frames. Each mode is a step of its own with its own error, so the caller takes and
// gives back the modes in the order it needs and stops where one fails. Bracketed paste is
// never turned on: pasted text arrives as typed keys.
class Terminal : public tui::Backend {
 public:
  // `in` is the terminal's input (raw mode is set on it), `out` where sequences are written.
  explicit Terminal(int in = 0, int out = 1);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Saves the current settings and switches to raw mode; `disable_raw_mode` puts back exactly
  // the settings saved (and does nothing when raw mode was not enabled).
  Status enable_raw_mode();
  Status disable_raw_mode();
  bool raw_mode() const { return saved_ != nullptr; }

  Status enter_alternate_screen();
  Status leave_alternate_screen();
  Status enable_mouse_capture();
  Status disable_mouse_capture();
  // Asks for the kitty keyboard protocol's disambiguated keys (flag 1). True when the request
  // was sent; a terminal without the protocol ignores it, as it ignores the pop.
  Result<bool> push_keyboard_enhancement();
  Status pop_keyboard_enhancement();

  Status hide_cursor() override;
  Status show_cursor() override;
  Result<tui::Size> size() override;
  Status write(std::string_view bytes) override;

  int input_fd() const { return in_; }

 private:
  Status send(std::string_view bytes, const char* what);

  int in_;
  int out_;
  std::unique_ptr<termios> saved_;
};

// The terminal's size in cells, from the kernel (TIOCGWINSZ).
Result<tui::Size> terminal_size(int fd);

}  // namespace kestrel::term
