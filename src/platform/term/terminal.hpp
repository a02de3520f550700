#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"
#include "platform/tui/surface.hpp"

struct termios;

namespace kestrel::term {

// The real terminal: the modes a full-screen program takes and gives back, its size, and the
// writes of frames. Each mode is a step of its own with its own error, so the caller takes and
// gives back the modes in the order it needs and stops where one fails.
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
  // Takes the pictures away first, once any was placed (clear_pictures_at_end).
  Status leave_alternate_screen();
  Status enable_mouse_capture();
  Status disable_mouse_capture();
  // The terminal tells when it gains and loses focus (private mode 1004); tmux tells a pane
  // the same when it is shown and hidden, on a window switch (with its focus-events option on)
  // or when the client showing it detaches and another attaches.
  Status enable_focus_reports();
  Status disable_focus_reports();
  // A paste comes between marks (private mode 2004), so it can be told from typing.
  Status enable_bracketed_paste();
  Status disable_bracketed_paste();
  // xterm's "meta sends escape" (private mode 1036): Alt with a key comes as Esc and the key,
  // not as an 8-bit character. The terminal's own setting is saved first (XTSAVE) and put back
  // by the restore (XTRESTORE); a terminal that always sends Esc ignores all three.
  Status enable_meta_escape();
  Status restore_meta_escape();
  // Asks for the kitty keyboard protocol's disambiguated keys (flag 1). True when the request
  // was sent; a terminal without the protocol ignores it, as it ignores the pop.
  Result<bool> push_keyboard_enhancement();
  Status pop_keyboard_enhancement();

  Status hide_cursor() override;
  Status show_cursor() override;
  Result<tui::Size> size() override;
  Status write(std::string_view bytes) override;
  // Written as the alternate screen is left, and by the restore after a fatal signal.
  void clear_pictures_at_end(std::string_view clear_all) override;

  // Whether the terminal has hung up: its other end closed (the multiplexer's pane killed), or
  // the session it belonged to ended (a closed remote login). Nothing can be given back then.
  bool hung_up() const;

  int input_fd() const { return in_; }
  int output_fd() const { return out_; }
  // The settings raw mode saved, none while it is off.
  const termios* saved_settings() const { return saved_.get(); }

 private:
  Status send(std::string_view bytes, const char* what);

  int in_;
  int out_;
  std::unique_ptr<termios> saved_;
  std::string clear_pictures_;
};

// What gives back, in the restore's order, the modes a full-screen run takes besides raw mode:
// the keyboard enhancement (when it was pushed), the alternate screen, mouse capture, focus
// reports, bracketed paste, the meta key, the cursor. Written in one piece where the steps cannot be taken one by one.
std::string restore_sequence(bool keyboard_enhanced);

// The terminal's size in cells, from the kernel (TIOCGWINSZ).
Result<tui::Size> terminal_size(int fd);

}  // namespace kestrel::term
