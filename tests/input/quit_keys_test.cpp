#include <gtest/gtest.h>

#include <string>

#include "input/quit_keys.hpp"

namespace kestrel::input {
namespace {

using term::alt;
using term::char_key;
using term::ctrl;
using term::KeyCode;
using term::KeyEvent;
using term::Modifiers;
using term::named_key;

// Ctrl-c quits everywhere, with other modifiers held too; Esc only quits a dialog, where it
// closes nothing else; a key that came with an Esc only closes a form, whose field it must not reach.
TEST(QuitKeys, WhichKeysQuitWhere) {
  struct Case {
    const char* name;
    KeyEvent key;
    bool main_screen, dialog, dialog_form;
  };
  const Case cases[] = {
      {"Ctrl-c", ctrl('c'), true, true, true},
      {"Esc then Ctrl-c read together", char_key('c', Modifiers::Control | Modifiers::Alt), true, true, true},
      {"Ctrl-Shift-c is another key", ctrl('C'), false, false, false},
      {"c alone", char_key('c'), false, false, false},
      {"Esc", named_key(KeyCode::Esc), false, true, true},
      {"a letter right after Esc", alt('x'), false, false, true},
      {"Enter right after Esc", named_key(KeyCode::Enter, Modifiers::Alt), false, false, true},
      {"q is a list's own key", char_key('q'), false, false, false},
      {"Ctrl-q", ctrl('q'), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quits(c.key, QuitPlace::MainScreen), c.main_screen);
    EXPECT_EQ(quits(c.key, QuitPlace::Dialog), c.dialog);
    EXPECT_EQ(quits(c.key, QuitPlace::DialogForm), c.dialog_form);
  }
}

}  // namespace
}  // namespace kestrel::input
