#include <gtest/gtest.h>

#include <string>

#include "input/handle_key.hpp"
#include "input/quit_keys.hpp"
#include "support.hpp"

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

// Quitting drops what has not happened yet: with sends held or timed deletes queued, Ctrl-c and
// ":q" ask first, naming them; y, Enter or a second Ctrl-c quits, any other key stays. With
// nothing held, or only sends the service took already, they quit at once.
TEST(QuitKeys, AQuitThatDropsWorkAsksFirst) {
  using testing::describe;
  using testing::sample_app;
  enum class Held { Nothing, PostedOnly, Sends, TimedDeletes, TimedDeletesOff };
  const auto arrange = [](Held held) {
    app::App app = sample_app();
    switch (held) {
      case Held::Nothing: break;
      case Held::PostedOnly:
        app.sending = 1;
        app.awaiting_echo.insert("n1");
        break;
      case Held::Sends: app.sending = 2; break;
      case Held::TimedDeletes:
      case Held::TimedDeletesOff:
        app.settings.opsec_auto_delete = held == Held::TimedDeletes;
        app.opsec_queue.push_back({"t1", "m2", {}});
        break;
    }
    return app;
  };
  const auto type_command = [](app::App& app, const std::string& line) {
    app.mode = app::Mode::Command;
    app.command_line = line;
    return describe(handle_key(app, named_key(KeyCode::Enter)));
  };
  struct Case {
    const char* name;
    Held held;
    bool by_command;                  // ":q" rather than Ctrl-c
    std::optional<KeyEvent> answer;   // pressed with the question open
    std::string first, then;          // the actions of the quit and of the answer
    bool asking_after;
  };
  const Case cases[] = {
      {"nothing held: Ctrl-c", Held::Nothing, false, std::nullopt, "Quit", "", false},
      {"nothing held: :q", Held::Nothing, true, std::nullopt, "Quit", "", false},
      {"posted, waiting for the echo only", Held::PostedOnly, false, std::nullopt, "Quit", "", false},
      {"timed deletes queued with the auto-delete off", Held::TimedDeletesOff, false, std::nullopt, "Quit", "", false},
      {"sends held: y", Held::Sends, false, char_key('y'), "Noop", "Quit", false},
      {"sends held: Enter", Held::Sends, false, named_key(KeyCode::Enter), "Noop", "Quit", false},
      {"sends held: Ctrl-c again", Held::Sends, false, ctrl('c'), "Noop", "Quit", false},
      {"sends held: n", Held::Sends, false, char_key('n'), "Noop", "Noop", false},
      {"sends held: Esc", Held::Sends, false, named_key(KeyCode::Esc), "Noop", "Noop", false},
      {"sends held: j goes nowhere else", Held::Sends, false, char_key('j'), "Noop", "Noop", false},
      {"timed deletes queued: :q, then y", Held::TimedDeletes, true, char_key('y'), "Noop", "Quit", false},
      {"timed deletes queued: :q, then q", Held::TimedDeletes, true, char_key('q'), "Noop", "Noop", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = arrange(c.held);
    const std::size_t selected = app.selected_channel;
    EXPECT_EQ(c.by_command ? type_command(app, "q") : describe(handle_key(app, ctrl('c'))), c.first);
    EXPECT_EQ(app.quit_confirm.has_value(), c.first == "Noop") << "asked";
    if (!c.answer) continue;
    EXPECT_EQ(describe(handle_key(app, *c.answer)), c.then);
    EXPECT_EQ(app.quit_confirm.has_value(), c.asking_after);
    EXPECT_EQ(app.selected_channel, selected) << "the answer reached the screen beneath";
  }
}

}  // namespace
}  // namespace kestrel::input
