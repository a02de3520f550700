/*
 * Sets and clears the full-screen modes of a terminal by writing their escape sequences, switches
 * raw mode on the input descriptor and back to the settings it saved, and reads the window size
 * from the kernel. Every mode change goes through send, which writes all its bytes or fails with
 * an OS error naming the step. restore_sequence joins the same off sequences into one string for a
 * single write, and the bytes given to clear_pictures_at_end go out ahead of leaving the alternate
 * screen and to the crash restore as well.
 */
#include "platform/term/terminal.hpp"

#include "platform/term/crash_restore.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel::term {
namespace {

constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";
// Button presses, drags, any motion, in SGR encoding (unambiguous beyond column 223).
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Focus gained and lost as CSI I and CSI O: inside tmux, also the pane shown and hidden again.
constexpr std::string_view focus_on = "\x1b[?1004h";
constexpr std::string_view focus_off = "\x1b[?1004l";
constexpr std::string_view paste_on = "\x1b[?2004h";
constexpr std::string_view paste_off = "\x1b[?2004l";
constexpr std::string_view meta_escape_on = "\x1b[?1036s\x1b[?1036h";  // saved, then set
constexpr std::string_view meta_escape_back = "\x1b[?1036r";
constexpr std::string_view keyboard_push = "\x1b[>1u";
constexpr std::string_view keyboard_pop = "\x1b[<1u";
constexpr std::string_view cursor_hide = "\x1b[?25l";
constexpr std::string_view cursor_show = "\x1b[?25h";

}  // namespace

Terminal::Terminal(int in, int out) : in_(in), out_(out) {}

Terminal::~Terminal() = default;

Status Terminal::enable_raw_mode() {
  // A second call keeps the settings saved by the first, so disabling puts back the original ones
  // and not raw mode itself.
  if (saved_) return {};
  auto saved = std::make_unique<termios>();
  if (tcgetattr(in_, saved.get()) != 0) return os_error("enable raw mode");
  termios raw = *saved;
  cfmakeraw(&raw);
  if (tcsetattr(in_, TCSANOW, &raw) != 0) return os_error("enable raw mode");
  // Stored only after both calls succeed, so raw_mode() stays false when the switch failed.
  saved_ = std::move(saved);
  return {};
}

Status Terminal::disable_raw_mode() {
  if (!saved_) return {};
  if (tcsetattr(in_, TCSANOW, saved_.get()) != 0) return os_error("disable raw mode");
  // Forgotten only once the put-back succeeded, so a failed call can be tried again with the same
  // settings.
  saved_.reset();
  return {};
}

Status Terminal::enter_alternate_screen() { return send(enter_alternate, "enter the alternate screen"); }
Status Terminal::leave_alternate_screen() {
  // The clearing bytes go in the same write ahead of the leave sequence, so they act while the
  // alternate screen is still shown; they are empty until clear_pictures_at_end is called.
  return send(clear_pictures_ + std::string(leave_alternate), "leave the alternate screen");
}

void Terminal::clear_pictures_at_end(std::string_view clear_all) {
  clear_pictures_ = clear_all;
  // Handed to the crash restore too, so the restore after a fatal signal writes them first.
  crash_restore_writes_first(clear_pictures_);
}
Status Terminal::enable_mouse_capture() { return send(mouse_on, "enable mouse capture"); }
Status Terminal::disable_mouse_capture() { return send(mouse_off, "disable mouse capture"); }

Status Terminal::enable_focus_reports() { return send(focus_on, "enable focus reports"); }
Status Terminal::disable_focus_reports() { return send(focus_off, "disable focus reports"); }
Status Terminal::enable_bracketed_paste() { return send(paste_on, "enable bracketed paste"); }
Status Terminal::disable_bracketed_paste() { return send(paste_off, "disable bracketed paste"); }
Status Terminal::enable_meta_escape() { return send(meta_escape_on, "make Alt send Esc"); }
Status Terminal::restore_meta_escape() { return send(meta_escape_back, "restore the Alt key"); }

Result<bool> Terminal::push_keyboard_enhancement() {
  if (auto s = send(keyboard_push, "push keyboard enhancement"); !s) return std::move(s).error();
  // True only says the bytes were written; whether the terminal took the request is not known
  // here.
  return true;
}

Status Terminal::pop_keyboard_enhancement() { return send(keyboard_pop, "pop keyboard enhancement"); }
Status Terminal::hide_cursor() { return send(cursor_hide, "hide the cursor"); }
Status Terminal::show_cursor() { return send(cursor_show, "show the cursor"); }
Result<tui::Size> Terminal::size() { return terminal_size(out_); }
Status Terminal::write(std::string_view bytes) { return send(bytes, "write to the terminal"); }

bool Terminal::hung_up() const {
  pollfd fds[2] = {{in_, 0, 0}, {out_, 0, 0}};
  // A zero timeout only looks; with no events asked for, revents can carry only POLLHUP, POLLERR
  // or POLLNVAL, and a poll error or nothing ready counts as not hung up.
  if (::poll(fds, 2, 0) <= 0) return false;
  return ((fds[0].revents | fds[1].revents) & POLLHUP) != 0;
}

Status Terminal::send(std::string_view bytes, const char* what) {
  while (!bytes.empty()) {
    // write may take only part of the bytes; what it took is dropped below and the rest written on
    // the next turn.
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Blocks until the descriptor takes more; the poll result is not checked, since the write is
      // simply tried again.
      if (errno == EAGAIN) {  // a non-blocking descriptor: wait until it takes more
        pollfd p{out_, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return os_error(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string restore_sequence(bool keyboard_enhanced) {
  std::string bytes;
  if (keyboard_enhanced) bytes += keyboard_pop;
  // The keyboard pop comes first when pushed, then the alternate screen is left, the other modes
  // go off, and the cursor is shown last.
  for (const std::string_view step : {leave_alternate, mouse_off, focus_off, paste_off, meta_escape_back, cursor_show})
    bytes += step;
  return bytes;
}

Result<tui::Size> terminal_size(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return os_error("read the terminal size");
  // The kernel gives columns and rows; the size is built width first.
  return tui::Size{ws.ws_col, ws.ws_row};
}

}  // namespace kestrel::term
