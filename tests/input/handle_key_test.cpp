/*
 * Tests handle_key, which takes the app state and one key event, changes the state in place and
 * returns an action that describe() turns into text for comparison. Most cases build a fresh App,
 * run a setup, press one key, then check the action text and a predicate over what is left open.
 * Together the cases fix which overlay gets a key first when several are open: Ctrl-c before
 * everything, help before the questions, the image viewer and progress popup before other popups,
 * and any popup before the mode. The last test presses several keys on one App to check the state
 * carried between presses.
 */
#include "input/handle_key.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// Each case opens some overlays, presses one key and checks the action and what is left open.
struct Case {
  // Passed to SCOPED_TRACE, so a failed expectation names its case.
  const char* name;
  // Runs after the loop has prepared the shared sample app, so it can open overlays on top of that
  // state or override it.
  std::function<void(app::App&)> setup;
  term::KeyEvent key;
  // The expected describe() text of the returned action, for example "Quit" or
  // "DeleteMessage(t1,m2)".
  std::string action;
  // Must return true after the key. It checks what stayed open as well as what closed.
  std::function<bool(const app::App&)> after;
};

// The help scrolls only the lines that do not fit, up to the last of them; with all lines in
// sight j, k and the arrows close it like any other key.
TEST(HandleKey, TheHelpScrollsOnlyWhatDoesNotFit) {
  // Here max is help_scroll_max, the last reachable scroll offset. A max of 0 means every help
  // line fits, so j, k and the arrows have nothing to scroll.
  const struct {
    const char* name;
    std::uint16_t max, scroll;
    term::KeyEvent key;
    bool open;
    // The expected help_scroll after the key. Every case that closes the help expects 0, so a
    // later open starts at the top.
    std::uint16_t scroll_after;
  } cases[] = {
      {"all fit: j closes", 0, 0, char_key('j'), false, 0},
      {"all fit: Down closes", 0, 0, named_key(KeyCode::Down), false, 0},
      {"all fit: k closes", 0, 0, char_key('k'), false, 0},
      {"all fit: Up closes", 0, 0, named_key(KeyCode::Up), false, 0},
      {"j below the last line", 3, 2, char_key('j'), true, 3},
      {"j stops at the last line", 3, 3, char_key('j'), true, 3},
      {"Down stops at the last line", 3, 3, named_key(KeyCode::Down), true, 3},
      {"k from the top stays open", 3, 0, char_key('k'), true, 0},
      {"the screen grew: k goes up from the new last line", 3, 9, char_key('k'), true, 2},
      {"the screen grew: j stays on the new last line", 3, 9, named_key(KeyCode::Down), true, 3},
      {"another key closes a scrolled help", 3, 2, char_key('q'), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app;
    app.help_open = true;
    app.help_scroll_max = c.max;
    // A scroll above max stands for a screen that grew. The cases show the scroll is first pulled
    // back to max: with max 3 and scroll 9, k lands on 2 (9 to 3 to 2) and Down stays on 3.
    app.help_scroll = c.scroll;
    // Help keys never yield an action, whether they scroll or close the help.
    EXPECT_EQ(describe(handle_key(app, c.key)), "Noop");
    EXPECT_EQ(app.help_open, c.open);
    EXPECT_EQ(app.help_scroll, c.scroll_after);
  }
}

TEST(HandleKey, GlobalKeysAndPrecedence) {
  // A max of 10 leaves room to scroll, so j and Down scroll the help instead of closing it.
  const auto help = [](app::App& a) {
    a.help_open = true;
    a.help_scroll_max = 10;
  };
  // Asks about deleting message m2 in channel t1. Enter or Y should yield DeleteMessage(t1,m2),
  // while Esc or N should drop the question with Noop.
  const auto delete_question = [](app::App& a) { a.pending_delete = app::ReplyTo{"t1", "m2", "Me", "mine"}; };
  const Case cases[] = {
      {"Ctrl-c quits over help and popups",
       [](app::App& a) { a.help_open = true; a.finder = app::FinderState{}; a.mode = app::Mode::Insert; },
       ctrl('c'), "Quit", [](const app::App& a) { return a.help_open && a.finder && a.composer.empty(); }},
      {"Ctrl-o over help opens options, and the help, which any key closes, goes", help, ctrl('o'), "Noop",
       [](const app::App& a) { return !a.help_open && a.options_modal == 0u; }},
      {"Ctrl-o closes open options", [](app::App& a) { a.options_modal = 3; }, ctrl('o'), "Noop",
       [](const app::App& a) { return !a.options_modal; }},
      {"Ctrl-s switches from command mode", [](app::App& a) { a.mode = app::Mode::Command; }, ctrl('s'),
       "SwitchSession", [](const app::App& a) { return a.command_line.empty(); }},
      {"Ctrl-j sends the progress popup to the panel", [](app::App& a) { a.foreground_job = "j1"; a.jobs["j1"] = app::Job{}; }, ctrl('j'),
       "Noop", [](const app::App& a) { return !a.foreground_job && a.jobs_panel_open; }},
      {"Ctrl-j toggles the panel", [](app::App& a) { a.jobs_panel_open = true; }, ctrl('j'), "Noop",
       [](const app::App& a) { return !a.jobs_panel_open; }},
      {"help plus q only closes help", help, char_key('q'), "Noop", [](const app::App& a) { return !a.help_open; }},
      {"j scrolls the help down", help, char_key('j'), "Noop",
       [](const app::App& a) { return a.help_open && a.help_scroll == 1; }},
      {"Down scrolls the help down", help, named_key(KeyCode::Down), "Noop",
       [](const app::App& a) { return a.help_open && a.help_scroll == 1; }},
      {"k scrolls the help up", [&](app::App& a) { help(a); a.help_scroll = 3; }, char_key('k'), "Noop",
       [](const app::App& a) { return a.help_open && a.help_scroll == 2; }},
      {"Up at the top keeps the help open", help, named_key(KeyCode::Up), "Noop",
       [](const app::App& a) { return a.help_open && a.help_scroll == 0; }},
      {"closing the help starts it at the top again", [&](app::App& a) { help(a); a.help_scroll = 3; },
       char_key('x'), "Noop", [](const app::App& a) { return !a.help_open && a.help_scroll == 0; }},
      {"help takes the key before the delete question",
       [&](app::App& a) { help(a); delete_question(a); }, char_key('y'), "Noop",
       [](const app::App& a) { return !a.help_open && a.pending_delete; }},
      {"delete question ignores x", delete_question, char_key('x'), "Noop",
       [](const app::App& a) { return a.pending_delete.has_value(); }},
      {"delete question: Enter deletes", delete_question, named_key(KeyCode::Enter), "DeleteMessage(t1,m2)",
       [](const app::App& a) { return !a.pending_delete; }},
      {"delete question: Y deletes", delete_question, char_key('Y'), "DeleteMessage(t1,m2)",
       [](const app::App& a) { return !a.pending_delete; }},
      {"delete question: Esc cancels", delete_question, named_key(KeyCode::Esc), "Noop",
       [](const app::App& a) { return !a.pending_delete; }},
      {"delete question: N cancels", delete_question, char_key('N'), "Noop",
       [](const app::App& a) { return !a.pending_delete; }},
      {"image viewer comes before the popups",
       [](app::App& a) {
         // A viewer over two images at index 0, with the finder open under it. The check that l
         // moves to index 1 while the finder query stays empty shows the viewer took the key.
         a.image_viewer = app::ImageViewer{{"u1", "u2"}, 0, {}, {}};
         a.finder = app::FinderState{};
       },
       char_key('l'), "Noop", [](const app::App& a) { return a.image_viewer->index == 1 && a.finder->query.empty(); }},
      {"image viewer: q closes", [](app::App& a) { a.image_viewer = app::ImageViewer{{"u1"}, 0, {}, {}}; }, char_key('q'), "Noop",
       [](const app::App& a) { return !a.image_viewer; }},
      {"image viewer stops at its ends", [](app::App& a) { a.image_viewer = app::ImageViewer{{"u1", "u2"}, 0, {}, {}}; },
       named_key(KeyCode::Left), "Noop", [](const app::App& a) { return a.image_viewer->index == 0; }},
      {"progress popup ignores keys but Esc", [](app::App& a) { a.foreground_job = "j1"; a.jobs["j1"] = app::Job{}; a.finder = app::FinderState{}; },
       char_key('x'), "Noop", [](const app::App& a) { return a.foreground_job && a.finder->query.empty(); }},
      {"progress popup: Esc dismisses", [](app::App& a) { a.foreground_job = "j1"; a.jobs["j1"] = app::Job{}; }, named_key(KeyCode::Esc), "Noop",
       [](const app::App& a) { return !a.foreground_job; }},
      {"jobs panel: Esc closes", [](app::App& a) { a.jobs_panel_open = true; }, named_key(KeyCode::Esc), "Noop",
       [](const app::App& a) { return !a.jobs_panel_open; }},
      {"the leave question comes before the clear question",
       [](app::App& a) {
         // Both questions are open. Because x leaves the clear question in place, the leave
         // question must have handled it.
         a.leave_confirm = app::LeaveConfirm{"g1", "Alpha"};
         a.clear_confirm = app::ClearConfirm{"t1", "t1"};
       },
       char_key('x'), "Noop", [](const app::App& a) { return a.clear_confirm.has_value(); }},
      {"clear question: y clears", [](app::App& a) { a.clear_confirm = app::ClearConfirm{"t1", "t1"}; }, char_key('y'),
       "ClearMessages(t1)", [](const app::App& a) { return !a.clear_confirm; }},
      {"clear question: Enter cancels", [](app::App& a) { a.clear_confirm = app::ClearConfirm{"t1", "t1"}; },
       named_key(KeyCode::Enter), "Noop", [](const app::App& a) { return !a.clear_confirm; }},
      {"clear question comes before the finder",
       [](app::App& a) {
         // The finder is open under the question. Y must yield ClearMessages(t1) and must not
         // reach the finder as typed text.
         a.clear_confirm = app::ClearConfirm{"t1", "t1"};
         a.finder = app::FinderState{};
       },
       char_key('Y'), "ClearMessages(t1)", [](const app::App& a) { return a.finder->query.empty(); }},
      {"an open popup keeps keys from the mode", [](app::App& a) { a.join_modal = app::JoinModal{}; }, char_key(':'),
       "Noop", [](const app::App& a) { return a.mode == app::Mode::Normal; }},
      {"Ctrl-b types b in insert mode",
       [](app::App& a) {
         // Selects t1 so that insert mode has a text channel to type into. Ctrl-b is then expected
         // to type a plain b.
         show_channel(a, "t1");
         a.mode = app::Mode::Insert;
       },
       ctrl('b'), "Noop", [](const app::App& a) { return a.composer == "b"; }},
      {"Ctrl-k moves up in normal mode",
       [](app::App& a) { a.selected_guild = 2; }, ctrl('k'), "Noop",
       [](const app::App& a) { return a.selected_guild == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a new sample app, so no overlay or selection leaks from one case into
    // the next.
    app::App app = sample_app();
    // With g1 marked as loaded and its member count known, the Ctrl-k case can move from row 2 to
    // row 1 and expect Noop instead of a request to load or fetch.
    app.loaded_guilds.insert("g1");
    app.member_counts["g1"] = 2;
    c.setup(app);
    EXPECT_EQ(describe(handle_key(app, c.key)), c.action);
    EXPECT_TRUE(c.after(app));
  }
}

// "/" then Enter runs "clear", the popup's first entry; a second Enter must not purge.
TEST(HandleKey, DoubleEnterAfterSlashClearsNothing) {
  app::App app = sample_app();
  show_channel(app, "t1");
  app.mode = app::Mode::Insert;
  // In insert mode, a slash opens the command popup. Its first entry is clear, so an Enter right
  // after it picks clear.
  EXPECT_EQ(describe(handle_key(app, char_key('/'))), "Noop");
  ASSERT_TRUE(app.slash_popup);
  // Picking clear does not purge anything. It only opens the clear question for the current
  // channel.
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "Noop");
  ASSERT_TRUE(app.clear_confirm);
  EXPECT_EQ(app.clear_confirm->channel_id, "t1");
  // The second Enter lands on the question, and there Enter cancels, so a quick double Enter
  // removes nothing.
  EXPECT_EQ(describe(handle_key(app, named_key(KeyCode::Enter))), "Noop");
  EXPECT_FALSE(app.clear_confirm);

  // Tab also picks the highlighted entry. Only a y typed at the resulting question returns
  // ClearMessages(t1).
  handle_key(app, char_key('/'));
  handle_key(app, named_key(KeyCode::Tab));
  EXPECT_EQ(describe(handle_key(app, char_key('y'))), "ClearMessages(t1)");
}

}  // namespace
}  // namespace kestrel::input
