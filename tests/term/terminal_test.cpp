/*
 * Checks Terminal against real kernel objects: a pseudo-terminal pair for raw mode and size, and
 * pipes for everything else. Raw mode must save the slave's exact settings once and restore them
 * byte for byte, and must fail with ENOTTY on a pipe. Each mode step must write exactly its escape
 * sequence into a pipe the test then drains. Run again after the write end is closed, each step
 * must fail with an error whose outer text is that step's name. Size must echo what was set on the
 * master side with TIOCSWINSZ.
 */
#include "platform/term/terminal.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace kestrel::term {
namespace {

// Opens a master and slave pair and closes both on scope exit; a failed openpty is only an
// expectation failure and leaves both at -1.
struct Pty {
  int master = -1, slave = -1;
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    close(master);
    close(slave);
  }
};

// Compares the flag words, the control characters and the speeds read through cfgetispeed and
// cfgetospeed, so other bytes in the struct do not affect the result.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

TEST(Terminal, RawModeIsTakenAndTheSavedSettingsGivenBackExactly) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // Settings a user might have made: they must come back as they were, not as defaults.
  termios custom = before;
  custom.c_cc[VINTR] = 0x07;
  custom.c_lflag &= ~static_cast<tcflag_t>(ECHOE);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &custom), 0);

  Terminal t(pty.slave, pty.slave);
  ASSERT_TRUE(t.enable_raw_mode());
  ASSERT_TRUE(t.enable_raw_mode());  // a second call keeps the first saved settings
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave, &raw), 0);
  // Raw mode must at least turn off line buffering, echo and signal keys.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_TRUE(t.raw_mode());

  ASSERT_TRUE(t.disable_raw_mode());
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(same_settings(after, custom));
  EXPECT_FALSE(t.raw_mode());
  EXPECT_TRUE(t.disable_raw_mode());  // nothing to give back
}

TEST(Terminal, RawModeOnSomethingThatIsNotATerminalFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Terminal t(fds[0], fds[1]);
  const Status s = t.enable_raw_mode();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().outer(), "enable raw mode");
  // The chain is the outer step name, ": ", then the system message for the failed call.
  EXPECT_EQ(s.error().chain(), std::string("enable raw mode: ") + std::strerror(ENOTTY));
  EXPECT_FALSE(t.raw_mode());
  close(fds[0]);
  close(fds[1]);
}

// Reads until read returns 0 or -1. On the non-blocking pipe used below, an emptied pipe returns
// -1, so the loop stops instead of blocking.
std::string read_all(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(Terminal, EachStepWritesItsOwnSequence) {
  struct Case {
    const char* name;
    std::function<Status(Terminal&)> step;
    std::string bytes;
  };
  const Case cases[] = {
      {"enter the alternate screen", [](Terminal& t) { return t.enter_alternate_screen(); }, "\x1b[?1049h"},
      {"leave the alternate screen", [](Terminal& t) { return t.leave_alternate_screen(); }, "\x1b[?1049l"},
      {"enable mouse capture", [](Terminal& t) { return t.enable_mouse_capture(); },
       "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h"},
      {"disable mouse capture", [](Terminal& t) { return t.disable_mouse_capture(); },
       "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"},
      {"enable focus reports", [](Terminal& t) { return t.enable_focus_reports(); }, "\x1b[?1004h"},
      {"disable focus reports", [](Terminal& t) { return t.disable_focus_reports(); }, "\x1b[?1004l"},
      {"enable bracketed paste", [](Terminal& t) { return t.enable_bracketed_paste(); }, "\x1b[?2004h"},
      {"disable bracketed paste", [](Terminal& t) { return t.disable_bracketed_paste(); }, "\x1b[?2004l"},
      // The terminal's own setting is saved before it is set, and put back rather than cleared.
      {"make Alt send Esc", [](Terminal& t) { return t.enable_meta_escape(); }, "\x1b[?1036s\x1b[?1036h"},
      {"restore the Alt key", [](Terminal& t) { return t.restore_meta_escape(); }, "\x1b[?1036r"},
      {"push keyboard enhancement",
       [](Terminal& t) -> Status {
         auto r = t.push_keyboard_enhancement();
         if (!r) return r.error();
         return *r ? Status{} : Status(Error("not pushed"));
       },
       "\x1b[>1u"},
      {"pop keyboard enhancement", [](Terminal& t) { return t.pop_keyboard_enhancement(); }, "\x1b[<1u"},
      {"hide the cursor", [](Terminal& t) { return t.hide_cursor(); }, "\x1b[?25l"},
      {"show the cursor", [](Terminal& t) { return t.show_cursor(); }, "\x1b[?25h"},
      {"write to the terminal", [](Terminal& t) { return t.write("frame"); }, "frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    // Non-blocking, so read_all ends once the step's bytes are drained.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    Terminal t(fds[0], fds[1]);
    ASSERT_TRUE(c.step(t));
    EXPECT_EQ(read_all(fds[0]), c.bytes);
    // The same step on a closed descriptor fails with its own name in front.
    close(fds[1]);
    const Status failed = c.step(t);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().outer(), c.name);
    // The read end is closed only after the failing call, since the test still owns it.
    close(fds[0]);
  }
}

TEST(Terminal, SizeComesFromTheKernel) {
  Pty pty;
  winsize ws{};
  ws.ws_col = 132;
  ws.ws_row = 43;
  // The size is set on the master, and the Terminal reads it back through the slave.
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  Terminal t(pty.slave, pty.slave);
  auto size = t.size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (tui::Size{132, 43}));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A pipe has no window size, so size() fails with its own step name.
  Terminal not_a_tty(fds[0], fds[1]);
  auto failed = not_a_tty.size();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().outer(), "read the terminal size");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace kestrel::term
