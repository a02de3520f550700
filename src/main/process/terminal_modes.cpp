/*
 * Puts the terminal into full-screen modes one step at a time, and records each success in Taken
 * so that a failure undoes exactly the steps already done. restore_terminal gives the modes back
 * in a fixed order and stops at the first failure. A scope guard makes restore_terminal disarm the
 * crash restore on every return path.
 */
#include "main/process/terminal_modes.hpp"

namespace kestrel::main {
namespace {

// How far a set-up got, for undoing it.
struct Taken {
  // Each flag is set only after its step has succeeded.
  bool raw = false, alternate = false, mouse = false, focus = false, paste = false, meta = false, keyboard = false;
};

// The steps taken so far, given back in the restore order; their own failures are not reported,
// the set-up's error is.
void undo(TerminalModes& modes, const Taken& taken) {
  // The order matches restore_terminal; failures here are cast away so that the set-up's own error
  // is the one reported.
  if (taken.keyboard) (void)modes.pop_keyboard_enhancement();
  if (taken.raw) (void)modes.disable_raw_mode();
  if (taken.alternate) (void)modes.leave_alternate_screen();
  if (taken.mouse) (void)modes.disable_mouse_capture();
  if (taken.focus) (void)modes.disable_focus_reports();
  if (taken.paste) (void)modes.disable_bracketed_paste();
  if (taken.meta) (void)modes.restore_meta_escape();
}

}  // namespace

Result<TakenTerminal> set_up_terminal(TerminalModes& modes) {
  Taken taken;
  auto fail = [&](Error error) {
    undo(modes, taken);
    return Result<TakenTerminal>(std::move(error));
  };
  if (auto s = modes.enable_raw_mode(); !s) return fail(std::move(s).error());
  taken.raw = true;
  if (auto s = modes.enter_alternate_screen(); !s) return fail(std::move(s).error());
  taken.alternate = true;
  if (auto s = modes.enable_mouse_capture(); !s) return fail(std::move(s).error());
  taken.mouse = true;
  if (auto s = modes.enable_focus_reports(); !s) return fail(std::move(s).error());
  taken.focus = true;
  if (auto s = modes.enable_bracketed_paste(); !s) return fail(std::move(s).error());
  taken.paste = true;
  if (auto s = modes.enable_meta_escape(); !s) return fail(std::move(s).error());
  taken.meta = true;
  const Result<bool> pushed = modes.push_keyboard_enhancement();
  // A refusal (false) and an error both leave the flag false, and set-up goes on either way.
  taken.keyboard = pushed && *pushed;
  auto surface = tui::Surface::create(modes.backend());
  if (!surface) return fail(std::move(surface).error());
  if (auto s = (*surface)->hide_cursor(); !s) {
    // The surface is dropped before the modes under it are given back.
    surface->reset();
    return fail(std::move(s).error());
  }
  // The crash restore is armed only after every step has succeeded, so a failed set-up never arms
  // it.
  modes.arm_crash_restore(taken.keyboard);
  return TakenTerminal{std::move(*surface), taken.keyboard};
}

Status restore_terminal(TerminalModes& modes, TakenTerminal& taken) {
  struct Disarm {
    TerminalModes& modes;
    // Running in a destructor, this disarm happens on each early return as well as on the last
    // one.
    ~Disarm() { modes.disarm_crash_restore(); }
  } disarm{modes};
  if (taken.keyboard_enhanced) (void)modes.pop_keyboard_enhancement();
  // The first failing step returns at once; the steps after it are skipped and the cursor stays
  // hidden.
  if (auto s = modes.disable_raw_mode(); !s) return s;
  if (auto s = modes.leave_alternate_screen(); !s) return s;
  if (auto s = modes.disable_mouse_capture(); !s) return s;
  if (auto s = modes.disable_focus_reports(); !s) return s;
  if (auto s = modes.disable_bracketed_paste(); !s) return s;
  if (auto s = modes.restore_meta_escape(); !s) return s;
  return taken.surface->show_cursor();
}

}  // namespace kestrel::main
