/*
 * Test doubles for terminal setup and restore. RecordingModes carries out each TerminalModes step
 * by appending its label to `steps` and fails the step whose label equals `fail`, so tests can
 * check the order of setup and restore and how a failure unwinds. Its backend is a Screen, a
 * TestBackend whose cursor hide can be made to fail through `fail_hide`.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main/process/terminal_modes.hpp"
#include "support/test_backend.hpp"

namespace kestrel::main::testing {

// A screen whose cursor can refuse to hide.
class Screen final : public test::TestBackend {
 public:
  using TestBackend::TestBackend;
  // When true, hide_cursor returns the error "hide the cursor: refused" without calling the base,
  // so the cursor stays visible.
  bool fail_hide = false;
  Status hide_cursor() override {
    if (fail_hide) return Error("refused").context("hide the cursor");
    return TestBackend::hide_cursor();
  }
};

// Records each step by name and fails the one named in `fail`; `before_step`, when set, runs as
// each step begins.
class RecordingModes final : public TerminalModes {
 public:
  std::vector<std::string> steps;
  std::string fail;
  std::function<void(const std::string&)> before_step;
  bool refuse_keyboard = false;
  Screen screen{20, 5};

  Status enable_raw_mode() override { return step("raw on"); }
  Status disable_raw_mode() override { return step("raw off"); }
  Status enter_alternate_screen() override { return step("alternate on"); }
  Status leave_alternate_screen() override { return step("alternate off"); }
  Status enable_mouse_capture() override { return step("mouse on"); }
  Status disable_mouse_capture() override { return step("mouse off"); }
  Status enable_focus_reports() override { return step("focus on"); }
  Status disable_focus_reports() override { return step("focus off"); }
  Status enable_bracketed_paste() override { return step("paste on"); }
  Status disable_bracketed_paste() override { return step("paste off"); }
  Status enable_meta_escape() override { return step("meta on"); }
  Status restore_meta_escape() override { return step("meta back"); }
  Result<bool> push_keyboard_enhancement() override {
    // The push is recorded first. A failing push returns its error; otherwise the value tells
    // whether the enhancement was taken, and it is false when refuse_keyboard is set.
    if (auto s = step("keyboard push"); !s) return std::move(s).error();
    return !refuse_keyboard;
  }
  Status pop_keyboard_enhancement() override { return step("keyboard pop"); }
  tui::Backend& backend() override { return screen; }

 private:
  Status step(std::string name) {
    // The hook sees each label before it is recorded, including the label of a step that is about
    // to fail.
    if (before_step) before_step(name);
    // A failing step is still recorded, so a test sees it last among the setup steps before the
    // undo steps begin.
    steps.push_back(name);
    // The error chain reads as the label and then the reason, for example "raw on: refused".
    if (name == fail) return Error("refused").context(name);
    return {};
  }
};

}  // namespace kestrel::main::testing
