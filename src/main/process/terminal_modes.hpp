#pragma once

#include <memory>

#include "platform/error/result.hpp"
#include "platform/term/crash_restore.hpp"
#include "platform/term/terminal.hpp"
#include "platform/tui/surface.hpp"

namespace kestrel::main {

// The steps a full-screen run takes on the terminal and gives back, one by one, so their order
// and their failures can be checked with a recording stand-in.
class TerminalModes {
 public:
  virtual ~TerminalModes() = default;
  virtual Status enable_raw_mode() = 0;
  virtual Status disable_raw_mode() = 0;
  virtual Status enter_alternate_screen() = 0;
  virtual Status leave_alternate_screen() = 0;
  virtual Status enable_mouse_capture() = 0;
  virtual Status disable_mouse_capture() = 0;
  virtual Status enable_focus_reports() = 0;
  virtual Status disable_focus_reports() = 0;
  virtual Status enable_bracketed_paste() = 0;
  virtual Status disable_bracketed_paste() = 0;
  virtual Status enable_meta_escape() = 0;
  virtual Status restore_meta_escape() = 0;
  virtual Result<bool> push_keyboard_enhancement() = 0;
  virtual Status pop_keyboard_enhancement() = 0;
  // Where the drawing surface writes.
  virtual tui::Backend& backend() = 0;
  // Whether the terminal has gone away under the program (hung up), so that nothing can be
  // given back to it any more.
  virtual bool terminal_gone() { return false; }
  // While the terminal is taken, a fault that kills the process gives it back first; a
  // stand-in terminal has nothing to give back.
  virtual void arm_crash_restore(bool /*keyboard_enhanced*/) {}
  virtual void disarm_crash_restore() {}
};

// The real terminal's steps.
class RealTerminalModes final : public TerminalModes {
 public:
  explicit RealTerminalModes(term::Terminal& terminal) : terminal_(&terminal) {}
  Status enable_raw_mode() override { return terminal_->enable_raw_mode(); }
  Status disable_raw_mode() override { return terminal_->disable_raw_mode(); }
  Status enter_alternate_screen() override { return terminal_->enter_alternate_screen(); }
  Status leave_alternate_screen() override { return terminal_->leave_alternate_screen(); }
  Status enable_mouse_capture() override { return terminal_->enable_mouse_capture(); }
  Status disable_mouse_capture() override { return terminal_->disable_mouse_capture(); }
  Status enable_focus_reports() override { return terminal_->enable_focus_reports(); }
  Status disable_focus_reports() override { return terminal_->disable_focus_reports(); }
  Status enable_bracketed_paste() override { return terminal_->enable_bracketed_paste(); }
  Status disable_bracketed_paste() override { return terminal_->disable_bracketed_paste(); }
  Status enable_meta_escape() override { return terminal_->enable_meta_escape(); }
  Status restore_meta_escape() override { return terminal_->restore_meta_escape(); }
  Result<bool> push_keyboard_enhancement() override { return terminal_->push_keyboard_enhancement(); }
  Status pop_keyboard_enhancement() override { return terminal_->pop_keyboard_enhancement(); }
  tui::Backend& backend() override { return *terminal_; }
  bool terminal_gone() override { return terminal_->hung_up(); }
  void arm_crash_restore(bool keyboard_enhanced) override { term::arm_crash_restore(*terminal_, keyboard_enhanced); }
  void disarm_crash_restore() override { term::disarm_crash_restore(); }

 private:
  term::Terminal* terminal_;
};

// The terminal as the run holds it: the drawing surface, and whether the keyboard enhancement
// was accepted (only then is it popped again).
struct TakenTerminal {
  std::unique_ptr<tui::Surface> surface;
  bool keyboard_enhanced = false;
};

// Raw mode, alternate screen, mouse capture, focus reports, bracketed paste, Alt as Esc, keyboard enhancement
// (a refusal only leaves the flag false), the surface, the hidden cursor; then a fault that
// kills the process gives the terminal back. When a step fails, the steps already taken are
// given back in the restore order before its error is returned, so a failed start never leaves
// the terminal raw or on the alternate screen.
Result<TakenTerminal> set_up_terminal(TerminalModes& modes);

// Gives the terminal back: the keyboard enhancement (outcome ignored), raw mode, the alternate
// screen (the pictures drawn on it taken away first), mouse capture, focus reports, bracketed
// paste, the Alt key, the cursor. The first step that fails ends
// the restoring with its error. A fault from then on leaves the terminal as it is.
Status restore_terminal(TerminalModes& modes, TakenTerminal& taken);

}  // namespace kestrel::main
