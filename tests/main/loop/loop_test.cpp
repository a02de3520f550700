/*
 * Drives the main loop through LoopHarness. Each test sets the harness's behaviour, starts the
 * loop on the first account, then feeds keys, terminal events, session events and ticks. It checks
 * the frames drawn (recorded as the shown App's status), the actions dispatched, the events
 * applied, the sessions started and the plans handed to the ticker. The tests cover the plain
 * pass, switching while a session signs in, the Ctrl-Tab quick switch, the switcher with adding
 * and saving accounts, tick planning, auto-delete retries and the ticker coroutine on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/fixtures.hpp"
#include "main/loop/loop_harness.hpp"
#include "main/loop/ticker.hpp"
#include "support/buffer_view.hpp"
#include "vault/vault_test_support.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using testing::accounts;
using testing::LoopHarness;
using testing::message_for;
using testing::screen_text;
using term::KeyCode;
using term::KeyEvent;
using term::KeyKind;
using term::Modifiers;
using Frames = std::vector<std::string>;

using term::char_key;
using term::named_key;
// Ctrl+Tab, which the quick-switch tests show the loop takes before key handling ever sees it.
const KeyEvent ctrl_tab = named_key(KeyCode::Tab, Modifiers::Control);
const KeyEvent ctrl_s = term::ctrl('s');

// Ctrl-s asks for the switcher, as key handling does; every other key is Noop.
app::Action switcher_keymap(app::App&, const KeyEvent& key) {
  // The harness keymap returns Noop by default, so a test opens the switcher by plugging this in
  // and pressing Ctrl-s.
  if (key == ctrl_s) return app::Action::SwitchSession{};
  return {};
}


// Start draws one frame. Three ticks at 90, 180 and 270 ms, with nothing loading or animating,
// draw nothing more.
TEST(MainLoop, FirstFrameThenIdleTicksDrawNothing) {
  LoopHarness h(accounts({"A"}));
  h.start();
  EXPECT_EQ(h.frames, Frames{"A"});
  for (int i = 1; i <= 3; ++i) h.tick_at(i * 90ms);
  EXPECT_EQ(h.frames, Frames{"A"});
  EXPECT_FALSE(h.ended());
}

// With loading_guilds set, each tick draws. frame_ticks records app.tick per frame, 0 for the
// first frame and one more per tick, so three ticks give 0, 1, 2, 3.
TEST(MainLoop, TicksWhileLoadingDrawOnceEachAndAdvanceTheSpinner) {
  LoopHarness h(accounts({"A"}));
  h.prepare = [](Session& s) { s.app.loading_guilds = true; };
  h.start();
  for (int i = 1; i <= 3; ++i) h.tick_at(i * 90ms);
  EXPECT_EQ(h.frame_ticks, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Key releases, repeats, mouse and focus events are expected neither to draw nor to reach key
// handling. A press does both, and its Noop action is still dispatched. A resize draws without a
// key.
TEST(MainLoop, KeyPressDrawsAndIsDispatchedWithNoopKeyReleaseAndMouseDoNot) {
  LoopHarness h(accounts({"A"}));
  h.start();
  KeyEvent release = char_key('x');
  release.kind = KeyKind::Release;
  KeyEvent repeat = char_key('x');
  repeat.kind = KeyKind::Repeat;
  h.key(release);
  h.key(repeat);
  h.terminal(term::MouseEvent{});
  h.terminal(term::FocusEvent{true});
  EXPECT_EQ(h.frames.size(), 1u);
  EXPECT_TRUE(h.keys.empty());
  h.key(char_key('x'));
  EXPECT_EQ(h.frames.size(), 2u);
  ASSERT_EQ(h.dispatched.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::Action::Noop>(h.dispatched[0].second.kind));
  h.terminal(term::ResizeEvent{100, 30});
  EXPECT_EQ(h.frames.size(), 3u);
}

// A focus report is no key and changes no App: it draws a frame only when a picture shown only
// with focus (inside tmux) leaves the terminal or comes back to it.
TEST(MainLoop, AFocusReportDrawsOnlyWhenAPictureLeavesWithItOrComesBack) {
  // The same test runs with a picture that needs focus and with one that does not.
  for (const bool needs_focus : {true, false}) {
    SCOPED_TRACE(needs_focus ? "inside tmux" : "outside tmux");
    LoopHarness h(accounts({"A"}));
    // Every frame adds the same picture, so only the focus reports change whether it should be on
    // screen.
    h.draw = [&](tui::Frame& frame, const app::App&) {
      frame.add_picture({{2, 2, 4, 2}, 9, std::make_shared<const std::string>("\x1b_Gload\x1b\\"),
                         "\x1b_Gplace\x1b\\", "\x1b_Ghide\x1b\\", "\x1b_Gunload\x1b\\", "\x1b_Gclear\x1b\\",
                         needs_focus});
    };
    h.start();
    h.terminal(term::FocusEvent{false});
    const std::size_t after_loss = h.frames.size();
    h.terminal(term::FocusEvent{false});
    h.terminal(term::FocusEvent{true});
    // Needing focus: the first loss draws, the repeated loss does not, and the return draws,
    // giving 2 frames after the loss and 3 after the return. Not needing focus: no report draws,
    // and the count stays at 1.
    EXPECT_EQ(after_loss, needs_focus ? 2u : 1u);
    EXPECT_EQ(h.frames.size(), needs_focus ? 3u : 1u);
    EXPECT_NE(h.backend.last_write().find("\x1b_Gplace"), std::string::npos) << "the picture is not back";
    EXPECT_TRUE(h.keys.empty());
  }
}

// A paste only types, so it is neither a key nor dispatched; the switcher has no field for it.
TEST(MainLoop, APasteGoesToTheShownAccountAndIsDrawnButAsksForNothing) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  // Writes the paste into status, so the frame that follows records it.
  h.pastemap = [](app::App& app, const term::PasteEvent& paste) { app.status = paste.text; };
  h.start();
  h.terminal(term::PasteEvent{"two\nlines"});
  EXPECT_EQ(h.pastes, (std::vector<std::string>{"two\nlines"}));
  EXPECT_EQ(h.frames, (Frames{"A", "two\nlines"}));
  EXPECT_TRUE(h.keys.empty());
  EXPECT_TRUE(h.dispatched.empty());

  h.key(ctrl_s);
  // With the switcher open, the paste is expected not to reach pastemap, so pastes stays at one.
  h.terminal(term::PasteEvent{"into the switcher"});
  EXPECT_EQ(h.pastes.size(), 1u);
}

// The shown channel holds one message with a PNG picture and nothing in the store.
TEST(MainLoop, KeyIsFollowedByTheImagePassOfTheShownChannel) {
  LoopHarness h(accounts({"A"}));
  h.prepare = [](Session& s) {
    s.app = app::testing::app_with_server({app::testing::channel("c1", 0, 0)});
    auto m = app::testing::message("m1", "c1", app::testing::user("u1", "a"));
    types::Attachment picture;
    picture.url = "https://x/a.png";
    picture.content_type = "image/png";
    m.attachments = {picture};
    s.app.messages_by_channel["c1"] = {m};
  };
  h.start();
  h.key(char_key('j'));
  // The key's own Noop is dispatched first, then the FetchImage that the image pass after it asks
  // for.
  ASSERT_EQ(h.dispatched.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<app::Action::Noop>(h.dispatched[0].second.kind));
  const auto* fetch = std::get_if<app::Action::FetchImage>(&h.dispatched[1].second.kind);
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->url, "https://x/a.png");
}

TEST(MainLoop, QuitEndsAfterOneMoreFrame) {
  LoopHarness h(accounts({"A"}));
  // The harness dispatcher sets should_quit on Quit. The loop still draws that pass's frame before
  // ending, so 2 frames in all, and it ends with a good status.
  h.keymap = [](app::App&, const KeyEvent&) { return app::Action{app::Action::Quit{}}; };
  h.start();
  h.key(char_key('q'));
  EXPECT_EQ(h.frames.size(), 2u);
  ASSERT_TRUE(h.ended());
  EXPECT_TRUE(*h.result);
}

TEST(MainLoop, EndOfTheTerminalEndsWellAndAnErrorEndsWithIt) {
  LoopHarness ends(accounts({"A"}));
  ends.start();
  // A terminal end with no error is a clean end. One carrying an error ends the loop with that
  // error, its context chain kept.
  ends.end_terminal();
  ASSERT_TRUE(ends.ended());
  EXPECT_TRUE(*ends.result);

  LoopHarness fails(accounts({"A"}));
  fails.start();
  fails.end_terminal(Error("input/output error").context("read the terminal"));
  ASSERT_TRUE(fails.ended());
  ASSERT_FALSE(*fails.result);
  EXPECT_EQ(fails.result->error().chain(), "read the terminal: input/output error");
}

TEST(MainLoop, FirstSessionThatCannotStartEndsTheLoopBeforeAnyFrame) {
  LoopHarness h(accounts({"A"}));
  // The first and only account's start fails, so the loop ends with that error before any frame,
  // having nothing to show.
  h.refuse.emplace("1", Error("401 Unauthorized").context("me"));
  h.start();
  ASSERT_TRUE(h.ended());
  ASSERT_FALSE(*h.result);
  EXPECT_EQ(h.result->error().chain(), "me: 401 Unauthorized");
  EXPECT_TRUE(h.frames.empty());
}

TEST(MainLoop, EventOfAHiddenAccountChangesItsStateWithoutAFrame) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.start();
  h.key(ctrl_s);
  // switcher_keymap opens the switcher on Ctrl-s, and '2' picks the second account.
  h.key(char_key('2'));  // B is shown now; A stays live
  ASSERT_EQ(h.frames.back(), "B");
  const std::size_t frames = h.frames.size();
  // Events for the hidden account 1 are applied to its state but draw nothing.
  h.send(message_for("1", "dm1", "m1"));
  h.send(message_for("1", "dm1", "m2"));
  EXPECT_EQ(h.frames.size(), frames);
  EXPECT_EQ(h.applied, (std::vector<std::string>{"1", "1"}));
  // An event keyed to a session that does not exist is dropped without being applied.
  h.send(message_for("9", "dm1", "m3"));  // no such session: dropped
  EXPECT_EQ(h.applied.size(), 2u);
  h.key(ctrl_s);
  // The switcher lists A with 2 unread, from the two messages that came while it was hidden.
  EXPECT_NE(screen_text(h).find("@A   2 "), std::string::npos) << "the switcher shows A's unread badge\n"
                                                                 << screen_text(h);
  h.key(char_key('1'));
  EXPECT_EQ(h.frames.back(), "A");
}

TEST(MainLoop, BacklogQueuedDuringASessionStartIsHandledInThePassOfTheSwitch) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  // While B's start is awaited, two events for B, a tick and one event for A are queued. The
  // expected outcome is A's event applied once, and B's two once its session exists, all in the
  // pass that switches, with one frame of B.
  h.on_start = [&](const std::string& key, LoopTx& tx) {
    if (key != "2") return;
    tx.send(message_for("2", "dm1", "m1"));
    tx.send(LoopEvent::Tick{});
    tx.send(message_for("1", "dm1", "m2"));
    tx.send(message_for("2", "dm1", "m3"));
  };
  h.start();
  h.key(ctrl_s);
  const std::size_t before = h.frames.size();
  h.key(char_key('2'));
  // Each account's events, those of the account starting once its session is there.
  std::vector<std::string> applied = h.applied;
  // Sorted because the order between the accounts' events is not checked.
  std::sort(applied.begin(), applied.end());
  EXPECT_EQ(applied, (std::vector<std::string>{"1", "2", "2"}));
  // The start answered within the pass: one frame, of the account switched to.
  EXPECT_EQ(h.frames.size() - before, 1u);
  EXPECT_EQ(h.frames.back(), "B");
}

TEST(MainLoop, KeysAndEventsAlreadyWaitingAreTakenInOnePassThatDrawsOnce) {
  LoopHarness h(accounts({"A"}));
  std::uint64_t image_passes = 0;
  // draw copies app.image_passes, so the count after the pass shows how many image passes ran.
  h.draw = [&](tui::Frame&, const app::App& app) { image_passes = app.image_passes; };
  h.start();
  ASSERT_EQ(h.frames.size(), 1u);
  // queue_key does not run the loop, so all four keys and both events wait for the single settle
  // below.
  for (char ch : std::string("abc")) h.queue_key(char_key(static_cast<char32_t>(ch)));
  h.queue_event(message_for("1", "dm1", "m1"));
  h.queue_key(char_key('d'));
  h.queue_event(message_for("1", "dm1", "m2"));
  h.settle();
  EXPECT_EQ(h.keys.size(), 4u);
  EXPECT_EQ(h.applied.size(), 2u);
  EXPECT_EQ(h.frames.size(), 2u) << "one frame for the whole pass";
  EXPECT_EQ(image_passes, 1u) << "one image pass for the whole pass";
  const std::string typed = [&] {
    std::string out;
    for (const KeyEvent& key : h.keys) out += static_cast<char>(key.ch);
    return out;
  }();
  EXPECT_EQ(typed, "abcd") << "keys keep their order";
}

TEST(MainLoop, AStopIsActedOnAtOnceBehindAMillionQueuedKeys) {
  LoopHarness h(accounts({"A"}));
  // The signal comes while the pass is taking the first of the keys.
  h.keymap = [&h](app::App&, const KeyEvent&) {
    h.stop.raise(15);
    return app::Action{};
  };
  h.start();
  for (int i = 0; i < 1'000'000; ++i) h.queue_key(char_key('x'));
  h.settle();
  ASSERT_TRUE(h.ended());
  EXPECT_TRUE(*h.result);
  EXPECT_EQ(h.keys.size(), 1u) << "no key after the stop";
}

// The first session's start may wait on the service; a stop signal meanwhile ends the loop at
// once, as it would later, and a start that answers after finds nobody.
TEST(MainLoop, AStopWhileTheFirstSessionStartsEndsTheLoop) {
  LoopHarness h(accounts({"A"}));
  // held makes the first start wait for answer, so the stop arrives while no session exists yet.
  h.held = {"1"};
  h.start();
  ASSERT_FALSE(h.ended()) << "the start is awaited";
  h.stop.raise(15);
  h.settle();
  ASSERT_TRUE(h.ended());
  EXPECT_TRUE(*h.result) << h.result->error().chain();
  EXPECT_TRUE(h.frames.empty());
  // An answer after the end must not draw or fail.
  h.answer("1");
}

// A failure's notice holds against background work that went well, by the loop's clock, until
// the person presses a key.
TEST(MainLoop, AFailureHoldsItsNoticeUntilFiveSecondsOrTheNextKey) {
  LoopHarness h(accounts({"A"}));
  h.start();
  // A channels-loaded event carries a success status that would replace the status line, and
  // serves as the background work that went well.
  const auto channels_loaded = [] {
    return LoopEvent::Session{"1", AppEvent::GuildChannels{"g", std::vector<types::Channel>{}}};
  };
  h.send(LoopEvent::Session{"1", AppEvent::Messages{"c", Error("connection refused")}});
  EXPECT_EQ(h.frames.back(), "messages: connection refused");
  // At 4 s the failure still shows; at exactly 5 s the next success replaces it.
  h.now += 4s;
  h.send(channels_loaded());
  EXPECT_EQ(h.frames.back(), "messages: connection refused");
  h.now += 1s;
  h.send(channels_loaded());
  EXPECT_EQ(h.frames.back(), "channels loaded") << "5 s on";

  h.send(LoopEvent::Session{"1", AppEvent::Messages{"c", Error("connection refused")}});
  // A key of the person releases the failure's hold at once, without the 5 s.
  h.key(char_key('j'));
  h.send(channels_loaded());
  EXPECT_EQ(h.frames.back(), "channels loaded") << "after the person's key";
}

// A switched-to account whose session is still starting: the loop goes on with the shown one.
TEST(SwitchWhileSigningIn, KeysAndEventsGoOnAndTheAccountIsShownWhenItsStartAnswers) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  // B's start waits for answer, and on_start sends an event for B before its session exists.
  h.held = {"2"};
  h.on_start = [&](const std::string& key, LoopTx& tx) {
    if (key == "2") tx.send(message_for("2", "dm1", "early"));  // its Gateway can beat its start
  };
  h.start();
  h.key(ctrl_s);
  h.key(char_key('2'));
  // While B signs in, frames show this status, yet keys and events still go to A.
  EXPECT_EQ(h.frames.back(), "signing in…");
  h.key(char_key('x'));
  ASSERT_EQ(h.dispatched.size(), 1u);
  EXPECT_EQ(h.dispatched[0].first, "1") << "keys reach the shown account meanwhile";
  h.send(message_for("1", "dm1", "m1"));
  EXPECT_EQ(h.applied, std::vector<std::string>{"1"});

  // Once B answers, B is shown and its early event is applied after A's.
  h.answer("2");
  EXPECT_EQ(h.frames.back(), "B");
  EXPECT_EQ(h.applied, (std::vector<std::string>{"1", "2"})) << "the early event waited for its session";
  h.key(ctrl_s);
  h.key(char_key('1'));
  EXPECT_EQ(h.frames.back(), "A") << "A's own status is back";
  // Going back to A started nothing: A's session was kept, and each account was started once.
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "2"}));
}

TEST(SwitchWhileSigningIn, QuitOrTheEndOfTheInputEndsTheLoopAtOnce) {
  for (const bool by_quit : {true, false}) {
    SCOPED_TRACE(by_quit ? "quit" : "stop signal");
    LoopHarness h(accounts({"A", "B"}));
    h.keymap = [](app::App& app, const KeyEvent& key) {
      return key == char_key('q') ? app::Action{app::Action::Quit{}} : switcher_keymap(app, key);
    };
    h.held = {"2"};
    h.start();
    // Ctrl-Tab moves the choice to B and Enter commits at once, so B's held start is begun before
    // the end.
    h.key(ctrl_tab);
    h.key(named_key(KeyCode::Enter));
    ASSERT_EQ(h.started, (std::vector<std::string>{"1", "2"}));
    if (by_quit) h.key(char_key('q'));
    else h.end_terminal();  // what a caught SIGTERM, SIGHUP or SIGQUIT makes of the input
    ASSERT_TRUE(h.ended());
    EXPECT_TRUE(*h.result);
    const std::size_t frames = h.frames.size();
    // The late answer must find no loop and draw nothing.
    h.answer("2");  // a late answer finds nobody
    EXPECT_EQ(h.frames.size(), frames);
  }
}

TEST(SwitchWhileSigningIn, AFailedStartIsToldOnTheShownAccountAndCanBeTriedAgain) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.held = {"2"};
  h.refuse.emplace("2", Error("timed out").context("me"));
  h.start();
  h.key(ctrl_s);
  h.key(char_key('2'));
  h.key(char_key('x'));
  ASSERT_EQ(h.dispatched.size(), 1u) << "a key while signing in";
  h.answer("2");
  // The status shows the "session: " prefix and only the innermost cause, without the "me"
  // context.
  EXPECT_EQ(h.frames.back(), "session: timed out");
  h.key(char_key('x'));
  ASSERT_EQ(h.dispatched.size(), 2u);
  EXPECT_EQ(h.dispatched[1].first, "1") << "A is still shown";

  // With the refusal cleared, choosing B again starts it a second time and shows it.
  h.refuse.clear();
  h.key(ctrl_s);
  h.key(char_key('2'));
  h.answer("2");
  EXPECT_EQ(h.frames.back(), "B");
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "2", "2"}));
}

TEST(SwitchWhileSigningIn, OnePendingStartPerAccountAndTheLatestChoiceWins) {
  LoopHarness h(accounts({"A", "B", "C"}));
  h.keymap = switcher_keymap;
  h.held = {"2", "3"};
  h.start();
  h.key(ctrl_s);
  h.key(char_key('2'));
  // Choosing B again while its start is pending must not start it twice.
  h.key(ctrl_tab);  // from A, still shown, to B again
  h.key(named_key(KeyCode::Enter));
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "2"})) << "B's start is not doubled";
  h.key(ctrl_s);
  h.key(char_key('3'));
  // B answers after C was chosen, so B is not shown.
  h.answer("2");
  EXPECT_EQ(h.frames.back(), "signing in…") << "C was chosen last";
  h.key(ctrl_s);
  h.key(char_key('1'));
  EXPECT_EQ(h.frames.back(), "A");
  // C answers while A is shown, so A stays.
  h.answer("3");
  EXPECT_EQ(h.frames.back(), "A") << "C signed in unshown";
  h.key(ctrl_s);
  h.key(char_key('2'));
  // Both sessions were kept, so switching to them starts nothing new: started ends as 1, 2, 3.
  EXPECT_EQ(h.frames.back(), "B") << "B's session was kept live";
  h.key(ctrl_s);
  h.key(char_key('3'));
  EXPECT_EQ(h.frames.back(), "C");
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(QuickSwitch, TwoPressesSwitchAtTheFirstTickSixHundredMillisecondsAfterTheSecond) {
  LoopHarness h(accounts({"A", "B", "C"}));
  h.start();
  // Two presses move the choice from A past B to C. The second, at 100 ms, sets when the commit
  // falls due.
  h.now = h.epoch;
  h.key(ctrl_tab);
  h.now = h.epoch + 100ms;
  h.key(ctrl_tab);
  // While the switch is pending, the screen shows text naming Ctrl+Tab.
  EXPECT_NE(screen_text(h).find("Ctrl+Tab"), std::string::npos);
  // At 699 ms, 599 ms after the second press, nothing is committed. At 700 ms, 600 ms after it, C
  // is shown and started.
  h.tick_at(100ms + 599ms);
  EXPECT_EQ(h.frames.back(), "A");
  EXPECT_EQ(h.started, std::vector<std::string>{"1"});
  h.tick_at(100ms + 600ms);
  EXPECT_EQ(h.frames.back(), "C");
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "3"}));
  EXPECT_TRUE(h.keys.empty()) << "quick-switch keys never reach key handling";
  EXPECT_EQ(screen_text(h).find("Ctrl+Tab"), std::string::npos);
}

TEST(QuickSwitch, EscCancelsAndNeverReachesKeyHandling) {
  LoopHarness h(accounts({"A", "B"}));
  h.start();
  h.key(ctrl_tab);
  // Esc cancels the pending switch. Even a tick at 1 s leaves A shown with only A started, and Esc
  // never reaches key handling.
  h.key(named_key(KeyCode::Esc));
  h.tick_at(1000ms);
  EXPECT_EQ(h.frames.back(), "A");
  EXPECT_TRUE(h.keys.empty());
  EXPECT_EQ(h.started, std::vector<std::string>{"1"});
}

TEST(QuickSwitch, EnterCommitsAtOnceAndOtherKeysGoOn) {
  LoopHarness h(accounts({"A", "B", "C"}));
  h.start();
  // Control and Shift with BackTab step backwards, from A, the first, round to C, the last. 'j'
  // then goes to key handling while the switch stays pending, and Enter commits at once.
  h.key(named_key(KeyCode::BackTab, Modifiers::Control | Modifiers::Shift));  // from the first to the last
  h.key(char_key('j'));
  ASSERT_EQ(h.keys.size(), 1u);
  EXPECT_EQ(h.frames.back(), "A");
  h.key(named_key(KeyCode::Enter));
  EXPECT_EQ(h.frames.back(), "C");
  EXPECT_EQ(h.keys.size(), 1u);
}

TEST(QuickSwitch, OneAccountOnlyRedraws) {
  LoopHarness h(accounts({"A"}));
  h.start();
  // With one account there is nowhere to switch. The key still draws one frame, shows no pending
  // text and reaches no key handling.
  h.key(ctrl_tab);
  EXPECT_EQ(h.frames.size(), 2u);
  EXPECT_TRUE(h.keys.empty());
  EXPECT_EQ(screen_text(h).find("Ctrl+Tab"), std::string::npos);
}

TEST(Switcher, FailedStartShowsTheInnermostCauseAndKeepsTheShownAccount) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.refuse.emplace("2", Error("401 Unauthorized").context("me"));
  h.start();
  h.key(ctrl_s);
  EXPECT_NE(screen_text(h).find("switch session"), std::string::npos);
  // Down from A picks B, whose start is refused. The switcher closes anyway, A stays shown, and
  // the status shows only the innermost cause.
  h.key(named_key(KeyCode::Down));
  h.key(named_key(KeyCode::Enter));
  EXPECT_EQ(h.frames.back(), "session: 401 Unauthorized");
  EXPECT_EQ(screen_text(h).find("switch session"), std::string::npos) << "the switcher closed anyway";
  EXPECT_EQ(h.keys.size(), 1u) << "only the Ctrl-s reached key handling";
}

TEST(Switcher, AddKeysCloseItForTheDialogAndTicksAnimateWhileOpen) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.start();
  h.key(ctrl_s);
  const std::size_t open = h.frames.size();
  // An open switcher draws on each tick.
  h.tick_at(90ms);
  EXPECT_EQ(h.frames.size(), open + 1) << "an open switcher redraws on every tick";
  // 'a' and '+' both open the add dialog. The default dialog is cancelled, so nothing is saved and
  // no session starts.
  h.key(char_key('a'));
  EXPECT_EQ(h.add_dialogs, 1);
  EXPECT_EQ(screen_text(h).find("switch session"), std::string::npos);
  h.tick_at(180ms);
  EXPECT_EQ(h.frames.size(), open + 2);
  h.key(ctrl_s);
  h.key(char_key('+'));
  EXPECT_EQ(h.add_dialogs, 2);
  EXPECT_TRUE(h.saves.empty()) << "a cancelled dialog changes nothing";
  EXPECT_EQ(h.started, std::vector<std::string>{"1"});
}

TEST(Switcher, AnAddedAccountIsAppendedAndSavedWithThePassword) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.password = "secret1";
  // A new user id, 3, with the vault password set, so the add is saved as one AddAccount change
  // under that password.
  const vault::Account added{"C", "3", "c", "tok3"};
  h.add_dialog = [&] { return Result<std::optional<vault::Account>>(added); };
  h.start();
  h.key(ctrl_s);
  h.key(char_key('a'));
  ASSERT_EQ(h.saves.size(), 1u);
  EXPECT_EQ(h.saves[0].first, "secret1");
  EXPECT_EQ(h.saves[0].second, vault::Change(vault::AddAccount{added}));
  EXPECT_EQ(h.started, std::vector<std::string>{"1"}) << "its session starts when first shown";
  h.key(ctrl_s);
  // C is listed in the switcher at once, but its session starts only when it is first chosen.
  EXPECT_NE(screen_text(h).find("○ C"), std::string::npos) << screen_text(h);
  h.key(char_key('3'));
  EXPECT_EQ(h.started, (std::vector<std::string>{"1", "3"}));

  // User id 2 is B's, so this add is dropped as already listed, saves nothing, and the notice
  // names it by its username @b.
  h.add_dialog = [] { return Result<std::optional<vault::Account>>(vault::Account{"again", "2", "b", "t"}); };
  h.key(ctrl_s);
  h.key(char_key('a'));
  EXPECT_EQ(h.saves.size(), 1u) << "an account already listed is dropped";
  EXPECT_EQ(h.frames.back(), "already added: @b") << "and the drop is told";
}

TEST(Switcher, AddingWithoutAVaultPasswordSavesNothingAndAFailedSaveIsTold) {
  // No password is set here, so the add saves nothing, yet C stays listed for this run.
  LoopHarness from_environment(accounts({"A"}));
  from_environment.keymap = switcher_keymap;
  from_environment.add_dialog = [] { return Result<std::optional<vault::Account>>(vault::Account{"C", "3", "c", "t"}); };
  from_environment.start();
  from_environment.key(ctrl_s);
  from_environment.key(char_key('a'));
  EXPECT_TRUE(from_environment.saves.empty());
  from_environment.key(ctrl_s);
  EXPECT_NE(screen_text(from_environment).find("○ C"), std::string::npos) << "held for this run";

  LoopHarness h(accounts({"A"}));
  h.keymap = switcher_keymap;
  h.password = "secret1";
  // A failing save is told by its innermost cause, and the account still stays for the run.
  h.save_result = Error("Permission denied").context("save vault");
  h.add_dialog = [] { return Result<std::optional<vault::Account>>(vault::Account{"C", "3", "c", "t"}); };
  h.start();
  h.key(ctrl_s);
  h.key(char_key('a'));
  EXPECT_EQ(h.frames.back(), "save failed: Permission denied") << "its innermost cause";
  h.key(ctrl_s);
  EXPECT_NE(screen_text(h).find("○ C"), std::string::npos) << "the account stays for this run";
}

// With the vault file moved away, an account added from the switcher is refused, stays for the
// run and is tagged "not saved"; once the file is back, the next add writes both, and the tag goes.
// The loop of a run that unlocked a vault holding `listed` with "secret1", its switcher on Ctrl-s.
void use_unlocked_vault(LoopHarness& h, const std::vector<vault::Account>& listed) {
  // Seeds a real vault holding `listed` under secret1, unlocks a store from it and hands it to the
  // harness. Saves then reach the vault and are not recorded in `saves`.
  ASSERT_TRUE(vault::test::seed("secret1", listed));
  auto store = std::make_shared<vault::Vault>();
  ASSERT_TRUE(store->unlock("secret1"));
  h.keymap = switcher_keymap;
  h.password = "secret1";
  h.store = store;
}

// Moves the vault file away and adds `account` from the switcher, a save that finds no file;
// answers where the file went.
std::filesystem::path add_with_the_vault_away(LoopHarness& h, const vault::test::ConfigFolder& config,
                                              const vault::Account& account) {
  auto moved = config.base() / "moved-away.json";
  // With the current vault file renamed, the next save finds no file.
  std::filesystem::rename(config.current(), moved);
  h.add_dialog = [account] { return Result<std::optional<vault::Account>>(account); };
  h.key(ctrl_s);
  h.key(char_key('a'));
  return moved;
}

TEST(Switcher, AnAccountWhoseSaveFailedIsTaggedUntilTheNextSaveWritesIt) {
  vault::test::ConfigFolder config;
  const std::vector<vault::Account> listed = accounts({"A", "B"});
  LoopHarness h(listed);
  ASSERT_NO_FATAL_FAILURE(use_unlocked_vault(h, listed));
  const vault::Account carol{"Carol", "3", "carol", "t3"};
  const vault::Account dave{"Dave", "4", "dave", "t4"};
  h.start();
  const auto moved = add_with_the_vault_away(h, config, carol);
  // The notice starts with this text; rfind at position 0 tests the prefix only.
  EXPECT_EQ(h.frames.back().rfind("save failed: the vault file is gone", 0), 0u) << h.frames.back();
  h.key(ctrl_s);
  const std::string refused = screen_text(h);
  // Only Carol, whose save failed, carries the tag, not the accounts read from the vault.
  EXPECT_NE(refused.find("@carol  not saved"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("@B  not saved"), std::string::npos) << refused;
  h.key(char_key('q'));

  std::filesystem::rename(moved, config.current());
  h.add_dialog = [&] { return Result<std::optional<vault::Account>>(dave); };
  h.key(ctrl_s);
  h.key(char_key('a'));
  // vault::unlock reads the file back, so this checks what reached disk: A and B, then Carol, who
  // was left out before, then Dave.
  EXPECT_EQ(vault::unlock("secret1").value(), (std::vector<vault::Account>{listed[0], listed[1], carol, dave}));
  h.key(ctrl_s);
  EXPECT_EQ(screen_text(h).find("not saved"), std::string::npos) << screen_text(h);
}

// Once the file is back, adding the "not saved" account again saves it (rather than dropping it
// as listed already), and so does adding another one; either way the save-failed notice, which
// no longer holds, gives way.
TEST(Switcher, AfterAFailedSaveTheNextAddSavesTheAccountLeftOutAndTheFailureNoticeGoes) {
  // Adding Carol again after her failed save is expected to save her rather than refuse her as
  // already listed. Either way she ends up saved once.
  const vault::Account carol{"Carol", "3", "carol", "t3"};
  const vault::Account dave{"Dave", "4", "dave", "t4"};
  struct Case {
    const char* name;
    vault::Account added_after;
    std::vector<vault::Account> saved;  // after the two listed first
    const char* notice;
  };
  const Case cases[] = {
      {"the same account again", carol, {carol}, "saved: @carol"},
      {"another account", dave, {carol, dave}, "saved: @dave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vault::test::ConfigFolder config;
    const std::vector<vault::Account> listed = accounts({"A", "B"});
    LoopHarness h(listed);
    ASSERT_NO_FATAL_FAILURE(use_unlocked_vault(h, listed));
    h.start();
    const auto moved = add_with_the_vault_away(h, config, carol);
    ASSERT_EQ(h.frames.back().rfind("save failed: the vault file is gone", 0), 0u) << h.frames.back();

    std::filesystem::rename(moved, config.current());
    h.add_dialog = [&] { return Result<std::optional<vault::Account>>(c.added_after); };
    h.key(ctrl_s);
    h.key(char_key('a'));
    std::vector<vault::Account> expected = listed;
    expected.insert(expected.end(), c.saved.begin(), c.saved.end());
    EXPECT_EQ(vault::unlock("secret1").value(), expected);
    EXPECT_EQ(h.frames.back(), c.notice);
    h.key(ctrl_s);
    const std::string switcher = screen_text(h);
    EXPECT_EQ(switcher.find("not saved"), std::string::npos) << switcher;
    // find and rfind agree only when Carol appears once in the switcher.
    EXPECT_EQ(switcher.find("Carol"), switcher.rfind("Carol")) << "listed once: " << switcher;
  }
}

TEST(Switcher, AnErrorOfTheAddDialogEndsTheLoop) {
  LoopHarness h(accounts({"A"}));
  h.keymap = switcher_keymap;
  // Unlike a cancel, an error from the add dialog ends the loop with that error.
  h.add_dialog = [] { return Result<std::optional<vault::Account>>(Error("draw: broken pipe")); };
  h.start();
  h.key(ctrl_s);
  h.key(char_key('a'));
  ASSERT_TRUE(h.ended());
  ASSERT_FALSE(*h.result);
  EXPECT_EQ(h.result->error().chain(), "draw: broken pipe");
}

TEST(TickPlan, BeatsOnlyWhileASpinnerTurnsAndTheSpinnerTurnsOnTheBeat) {
  LoopHarness h(accounts({"A"}));
  h.prepare = [](Session& s) { s.app.loading_guilds = true; };
  h.keymap = [](app::App& app, const KeyEvent&) {
    app.loading_guilds = false;
    return app::Action{};
  };
  h.start();
  // While loading, the plan is a steady beat with no due time. The ticks at 1 and 2 tick_period
  // each turn the spinner one step.
  EXPECT_EQ(h.plan(), (TickPlan{.beat = true, .at = std::nullopt})) << "loading: the ticker beats";
  for (int i = 1; i <= 2; ++i) h.tick_at(i * tick_period);
  EXPECT_EQ(h.frame_ticks, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(h.plan().beat) << "the beat goes on while loading";
  // The keymap clears loading_guilds, so the plan turns idle.
  h.key(char_key('x'));  // loading ends
  EXPECT_TRUE(h.plan().idle()) << "nothing animates or is due: the loop sleeps";
}

TEST(TickPlan, AnOpenSwitcherOrAPendingQuickSwitchBeats) {
  LoopHarness h(accounts({"A", "B"}));
  h.keymap = switcher_keymap;
  h.start();
  EXPECT_TRUE(h.plan().idle());
  // A pending quick switch keeps a beat, so its 600 ms commit is met. Once committed, or once the
  // switcher is closed by Esc, the plan is idle again.
  h.key(ctrl_tab);
  EXPECT_TRUE(h.plan().beat) << "a quick switch waits for its commit on the beat";
  h.tick_at(700ms);
  EXPECT_EQ(h.frames.back(), "B");
  EXPECT_TRUE(h.plan().idle()) << "committed";
  h.key(ctrl_s);
  EXPECT_TRUE(h.plan().beat) << "open switcher";
  h.key(named_key(KeyCode::Esc));
  EXPECT_TRUE(h.plan().idle());
}

// The loop sleeps until the earliest entry is due; the tick then deletes it and plans the next.
TEST(TickPlan, AutoDeleteEntryDueInTwoSecondsIsDeletedOnTime) {
  // Time to live is 2 s. Entries queued at wall_epoch and wall_epoch + 1.5 s fall due at epoch + 2
  // s and epoch + 3.5 s, given wall_now = wall_epoch + (now − epoch). Each plan is a one-time wake
  // at the next due time, with no beat.
  LoopHarness h(accounts({"A"}));
  h.prepare = [&h](Session& s) {
    s.app.settings.opsec_auto_delete = true;
    s.app.settings.opsec_ttl_secs = 2;
    s.app.messages_by_channel["c1"] = {app::testing::message("m1", "c1", app::testing::user("u1", "me")),
                                       app::testing::message("m2", "c1", app::testing::user("u1", "me"))};
    s.app.opsec_queue.push_back({"c1", "m1", h.wall_epoch});
    s.app.opsec_queue.push_back({"c1", "m2", h.wall_epoch + 1500ms});
  };
  h.start();
  EXPECT_EQ(h.plan(), (TickPlan{.beat = false, .at = h.epoch + 2s}));

  h.tick_at(1999ms);  // a tick that comes early deletes nothing and asks again
  EXPECT_TRUE(h.auto_deletes.empty());
  EXPECT_EQ(h.plan(), (TickPlan{.beat = false, .at = h.epoch + 2s}));

  h.tick_at(2000ms);
  using Deleted = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(h.auto_deletes, (Deleted{{"1", "m1"}}));
  EXPECT_EQ(h.plan(), (TickPlan{.beat = false, .at = h.epoch + 3500ms})) << "the next entry";
  h.tick_at(3500ms);
  EXPECT_EQ(h.auto_deletes, (Deleted{{"1", "m1"}, {"1", "m2"}}));
  EXPECT_TRUE(h.plan().idle());
}

// An auto-delete that fails for a passing cause is tried again, each wait longer than the last
// (10 s, 30 s, 1 min, 5 min, then every 15 min), counted from when the failure was known; a
// 404 means the message is gone, a 403 ends the trying. All the while its message stays
// listed, marked, so the next notice is not the only sign that it is still on the service.
TEST(AutoDeleteRetry, WaitsLongerAfterEachPassingFailureUntilTheMessageIsGoneOrRefused) {
  using Kind = rest::DeleteOutcome::Kind;
  // The Passing outcomes are retried. not_found is a default DeleteOutcome, which the first case's
  // end treats as the message gone. forbidden is Refused, and its reason string is kept in
  // failed_auto_deletes.
  const rest::DeleteOutcome server_error{Kind::Passing, Error("HTTP status server error (500 Internal Server Error)"), {}};
  const rest::DeleteOutcome reset{Kind::Passing, Error("connection reset by peer"), {}};
  const rest::DeleteOutcome not_found{};
  const rest::DeleteOutcome forbidden{Kind::Refused, Error("HTTP status client error (403 Forbidden)"), "Missing Access (50001)"};
  struct Case {
    const char* name;
    std::vector<rest::DeleteOutcome> replies;  // the answers to the attempts, in turn
    std::vector<std::chrono::seconds> waits;   // before each attempt after the first
    std::optional<std::string> refused;        // how it ends: none, gone
  } cases[] = {
      {"500, a reset, then 500 until 404",
       {server_error, reset, server_error, server_error, server_error, server_error, not_found},
       {10s, 30s, 60s, 300s, 900s, 900s}, std::nullopt},
      {"500, then 403", {server_error, forbidden}, {10s}, "Missing Access (50001)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h(accounts({"A"}));
    const app::App* app = nullptr;  // the shown account's, which the loop keeps in place
    h.draw = [&](tui::Frame&, const app::App& shown) { app = &shown; };
    h.prepare = [&](Session& s) {
      s.app.settings.opsec_auto_delete = true;
      s.app.settings.opsec_ttl_secs = 2;
      s.app.messages_by_channel["c1"] = {app::testing::message("m1", "c1", app::testing::user("u1", "me"))};
      s.app.opsec_queue.push_back({"c1", "m1", h.wall_epoch});
    };
    h.start();
    ASSERT_NE(app, nullptr);
    const auto listed = [&] {
      const auto list = app->messages_by_channel.find("c1");
      return list != app->messages_by_channel.end() && !list->second.empty();
    };
    // The first attempt is due 2 s after epoch, from the 2 s time to live on an entry queued at
    // wall_epoch.
    std::chrono::milliseconds at = 2000ms;
    h.tick_at(at);
    ASSERT_EQ(h.auto_deletes.size(), 1u);
    EXPECT_FALSE(listed()) << "the first attempt takes the message out at once";
    for (std::size_t attempt = 0; attempt < c.replies.size(); ++attempt) {
      SCOPED_TRACE(attempt);
      // Each answer comes 250 ms after its attempt, and the wait counts from the answer. The first
      // retry is due at 2 s + 250 ms + 10 s = 12.25 s, the next at 12.25 s + 30 s.
      h.now = h.epoch + at + 250ms;  // the answer comes a moment later; the wait counts from it
      h.send(LoopEvent::Session{"1", AppEvent::AutoDeleted{c.replies[attempt], "c1", "m1", h.now}});
      if (attempt == c.replies.size() - 1) break;
      EXPECT_TRUE(listed()) << "shown again, marked, while it waits";
      ASSERT_TRUE(app->failed_auto_deletes.contains("m1"));
      const auto due = h.now + c.waits[attempt];
      EXPECT_EQ(h.plan(), (TickPlan{.beat = false, .at = due}));
      // A tick 1 ms early must not attempt. tick_at drops a one-time plan before ticking, so the
      // loop has to plan the same time again.
      h.tick_at(std::chrono::duration_cast<std::chrono::milliseconds>(due - h.epoch) - 1ms);
      EXPECT_EQ(h.auto_deletes.size(), attempt + 1) << "not before its time";
      at = std::chrono::duration_cast<std::chrono::milliseconds>(due - h.epoch);
      h.tick_at(at);
      EXPECT_EQ(h.auto_deletes.size(), attempt + 2);
      EXPECT_TRUE(listed()) << "a message tried again stays listed";
      // While an attempt waits for its answer, no wake is planned.
      EXPECT_EQ(h.plan(), TickPlan{}) << "one attempt at a time";
    }
    EXPECT_TRUE(h.plan().idle());
    // A day later there is still no attempt, whether the end was a 404 or a 403.
    h.tick_at(at + 24h);
    EXPECT_EQ(h.auto_deletes.size(), c.replies.size()) << "no attempt after the end";
    if (c.refused) {
      EXPECT_TRUE(listed());
      ASSERT_TRUE(app->failed_auto_deletes.contains("m1"));
      EXPECT_EQ(app->failed_auto_deletes.at("m1").refused, c.refused);
      EXPECT_EQ(app->status, "delete: HTTP status client error (403 Forbidden)");
    } else {
      EXPECT_FALSE(listed());
      EXPECT_FALSE(app->failed_auto_deletes.contains("m1"));
      EXPECT_EQ(app->status, "message deleted");
    }
  }
}


// A channel deleted or left, or its server left, ends its timed auto-deletes: a retry waiting,
// an attempt under way and the entries still queued are not tried again, while another
// channel's go on. A direct message closed elsewhere is still the account's.
TEST(AutoDeleteRetry, EndsWithItsChannelOrServer) {
  using Kind = rest::DeleteOutcome::Kind;
  using gateway::GatewayEvent;
  // A Passing failure, so m1 would be retried after 10 s if its channel were still there.
  const rest::DeleteOutcome server_error{Kind::Passing, Error("HTTP status server error (500 Internal Server Error)"), {}};
  const auto live = [](GatewayEvent::Kind kind) { return AppEvent{AppEvent::Gateway{GatewayEvent{std::move(kind)}}}; };
  struct Case {
    const char* name;
    AppEvent ending;
    bool under_way;    // the ending comes while the first attempt waits for its answer
    bool still_tried;  // the channel is still the account's
  } cases[] = {
      {"CHANNEL_DELETE", live(GatewayEvent::ChannelDelete{"c1", 0}), false, false},
      {"CHANNEL_DELETE during an attempt", live(GatewayEvent::ChannelDelete{"c1", 0}), true, false},
      {"GUILD_DELETE of its server", live(GatewayEvent::GuildDelete{"g1"}), false, false},
      {"GUILD_DELETE during an attempt", live(GatewayEvent::GuildDelete{"g1"}), true, false},
      {"the server left", AppEvent::GuildLeft{{}, "g1"}, false, false},
      {"the server left during an attempt", AppEvent::GuildLeft{{}, "g1"}, true, false},
      {"a leave refused", AppEvent::GuildLeft{Error("HTTP status client error (403 Forbidden)"), "g1"}, false, true},
      {"a direct message closed elsewhere", live(GatewayEvent::ChannelDelete{"c1", 1}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h(accounts({"A"}));
    const app::App* app = nullptr;
    h.draw = [&](tui::Frame&, const app::App& shown) { app = &shown; };
    h.prepare = [&](Session& s) {
      s.app.settings.opsec_auto_delete = true;
      s.app.settings.opsec_ttl_secs = 2;
      s.app.guilds = {types::Guild{"g1", "one"}};
      // c1 is listed under server g1, while c2 is under no server here, so the ending never
      // touches m3.
      s.app.channels_by_guild["g1"] = {app::testing::channel("c1", 0), app::testing::channel("c3", 0)};
      const auto me = app::testing::user("u1", "me");
      s.app.messages_by_channel["c1"] = {app::testing::message("m1", "c1", me), app::testing::message("m2", "c1", me)};
      s.app.messages_by_channel["c2"] = {app::testing::message("m3", "c2", me)};
      // Due times: m1 at 2 s, m3 at 5 s, m2 at 6 s. m1's first attempt fails at 2.25 s, so its
      // first retry would fall due at 12.25 s.
      s.app.opsec_queue.push_back({"c1", "m1", h.wall_epoch});
      s.app.opsec_queue.push_back({"c2", "m3", h.wall_epoch + 3s});
      s.app.opsec_queue.push_back({"c1", "m2", h.wall_epoch + 4s});
    };
    h.start();
    ASSERT_NE(app, nullptr);
    h.tick_at(2000ms);
    h.now = h.epoch + 2250ms;
    // The ending comes either before the failure answer, while the attempt is under way, or after
    // it, while the retry waits.
    if (c.under_way) h.send(LoopEvent::Session{"1", c.ending});
    h.send(LoopEvent::Session{"1", AppEvent::AutoDeleted{server_error, "c1", "m1", h.now}});
    if (!c.under_way) h.send(LoopEvent::Session{"1", c.ending});

    // Ticks at m3's and m2's due times, at the times m1's retries after 10, 30 and 60 s would fall
    // due, then a day on.
    for (const std::chrono::milliseconds at : {5000ms, 6000ms, 12250ms, 42250ms, 102250ms, 86400000ms}) h.tick_at(at);
    using Deleted = std::vector<std::pair<std::string, std::string>>;
    if (c.still_tried) {
      // The channel is still the account's: m1, m3, m2, then m1 again at 12.25 s.
      ASSERT_GE(h.auto_deletes.size(), 4u);
      EXPECT_EQ(Deleted(h.auto_deletes.begin(), h.auto_deletes.begin() + 4),
                (Deleted{{"1", "m1"}, {"1", "m3"}, {"1", "m2"}, {"1", "m1"}}));
      continue;
    }
    // Only m1's first attempt and m3 of the other channel.
    EXPECT_EQ(h.auto_deletes, (Deleted{{"1", "m1"}, {"1", "m3"}})) << "another channel's goes on, and nothing more";
    EXPECT_TRUE(app->failed_auto_deletes.empty());
    EXPECT_TRUE(h.plan().idle());
    if (c.under_way) {
      // An ending during the attempt must keep its failure answer from raising a delete notice.
      EXPECT_NE(app->status.rfind("delete: ", 0), 0u) << "a notice of a delete not tried again";
    }
  }
}

TEST(Ticker, TicksAsPlannedAndEndsWithThePlans) {
  // Runs the real ticker coroutine on its own io_context in real time, reading its ticks from the
  // loop queue.
  boost::asio::io_context context;
  auto [loop_tx, loop_rx] = async::make_queue<LoopEvent>();
  auto plans = async::make_queue<TickPlan>();
  std::optional<TickPlanTx> plan_tx(std::move(plans.first));
  bool ended = false;
  boost::asio::co_spawn(context, ticker(loop_tx, std::move(plans.second)), [&](std::exception_ptr fault) {
    if (fault) std::rethrow_exception(fault);
    ended = true;
  });
  const auto ticks_until = [&](int wanted) {
    int ticks = 0;
    while (ticks < wanted) {
      while (loop_rx.try_recv()) ++ticks;
      if (ticks < wanted) context.run_one();
    }
    return ticks;
  };

  // A one-time plan 10 ms ahead gives a single tick. A beat gives ticks again and again, so at
  // least 3 are counted.
  plan_tx->send(TickPlan{.beat = false, .at = std::chrono::steady_clock::now() + 10ms});
  EXPECT_EQ(ticks_until(1), 1) << "a one-time plan";
  plan_tx->send(TickPlan{.beat = true, .at = std::nullopt});
  EXPECT_GE(ticks_until(3), 3) << "a beat";
  plan_tx->send(TickPlan{});
  // poll runs only handlers that are ready, so an idle ticker neither ticks nor ends here.
  context.poll();
  EXPECT_FALSE(ended) << "an idle ticker waits for the next plan";
  // Dropping the only sender closes the plan queue, and the ticker ends; run returns once it has.
  plan_tx.reset();
  context.run();
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kestrel::main
