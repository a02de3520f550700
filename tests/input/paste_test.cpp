#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "input/popup_openers.hpp"
#include "input/support.hpp"
#include "input/text_field_keys.hpp"
#include "platform/term/key_decoder.hpp"
#include "support/paced_input.hpp"

// A paste comes from the terminal between marks, often in several reads that split the marks.
// Decoded by the real decoder, it is one insertion into the field that has the focus: it never
// sends, never runs a key's action, and keeps line breaks only where a message is written.
namespace kestrel::input {
namespace {

using namespace testing;

// The terminal's bytes for pasting `text`, in reads of three bytes, so both marks are split.
std::vector<std::string> paste_reads(std::string_view text) {
  const std::string bytes = "\x1b[200~" + std::string(text) + "\x1b[201~";
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < bytes.size(); at += 3) reads.push_back(bytes.substr(at, 3));
  return reads;
}

// Decodes the reads and hands each event to key handling as the main loop does; returns the
// actions other than Noop that keys asked for (a paste asks for none), and counts the pastes.
std::vector<std::string> deliver(app::App& app, const std::vector<std::string>& reads, int* pastes = nullptr) {
  term::KeyDecoder decoder;
  std::vector<term::TermEvent> events;
  for (const std::string& read : reads) decoder.feed(read, events);
  decoder.flush_pending(events);
  std::vector<std::string> asked;
  for (const term::TermEvent& event : events) {
    if (const auto* paste = std::get_if<term::PasteEvent>(&event)) {
      handle_paste(app, *paste);
      if (pastes) ++*pastes;
    } else if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
      std::string action = describe(handle_key(app, *key));
      if (action != "Noop") asked.push_back(std::move(action));
    }
  }
  return asked;
}

TEST(Paste, GoesIntoTheFocusedFieldAsOneInsertion) {
  struct Case {
    const char* name;
    std::function<app::App()> setup;
    std::string pasted;
    std::function<std::string(const app::App&)> field;
    std::string want;
  };
  const auto composer = [](const app::App& a) { return a.composer; };
  // Every kind of line break, a tab, C0 and C1 controls, DEL, and an escape sequence: only the
  // line breaks may stay.
  const std::string mixed = "one\rtwo\nthree\r\nfour\tfive\x01\x7f\u0085\x1b[31m!";
  const Case cases[] = {
      {"the composer keeps line breaks as line feeds", [] { return writing("say: "); }, mixed, composer,
       "say: one\ntwo\nthree\nfourfive!"},
      {"the edit box too",
       [] {
         app::App a = writing("");
         a.editing = app::EditingMessage{"t1", "m2", "mine"};
         return a;
       },
       "\rmore\r\n", [](const app::App& a) { return a.editing->text; }, "mine\nmore\n"},
      {"the command line drops them, and Enter in it does not run",
       [] {
         app::App a = sample_app();
         a.mode = app::Mode::Command;
         return a;
       },
       "q\r\n", [](const app::App& a) { return a.command_line; }, "q"},
      {"the finder",
       [] {
         app::App a = sample_app();
         a.open_finder();
         return a;
       },
       "gam\r\nma\t", [](const app::App& a) { return a.finder->query + " → " + a.finder->items.at(0).label; },
       "gamma → Gamma"},
      {"the join field clears its error",
       [] {
         app::App a = sample_app();
         a.join_modal = app::JoinModal{"", {"paste a discord invite link or code", false}};
         return a;
       },
       "https://discord.gg/abc\r\n",
       [](const app::App& a) { return a.join_modal->input + (a.join_modal->form.error ? " + error" : ""); },
       "https://discord.gg/abc"},
      {"the new channel's name",
       [] {
         app::App a = sample_app();
         a.create_channel = app::CreateChannelModal{"g1", "", {}, 0};
         return a;
       },
       "new\rname", [](const app::App& a) { return a.create_channel->name; }, "newname"},
      {"the user picker's query: a pasted blank toggles nobody",
       [] {
         app::App a = sample_app();
         open_user_picker(a, std::nullopt);
         return a;
       },
       "b o\r", [](const app::App& a) { return a.user_picker->query + " " + std::to_string(a.user_picker->picked.size()); },
       "b o 0"},
      {"the call popup's chat line",
       [] {
         app::App a = sample_app();
         a.voice_modal = app::VoiceModal{};
         a.voice_modal->chat_focus = true;
         return a;
       },
       "hi\rthere", [](const app::App& a) { return a.voice_modal->chat_input; }, "hithere"},
      {"the profile's note",
       [] {
         app::App a = sample_app();
         a.profile = app::ProfileView{};
         a.profile->editing_note = true;
         a.profile->note_input = "old ";
         return a;
       },
       "new\r\n", [](const app::App& a) { return a.profile->note_input; }, "old new"},
      {"a submitting join takes nothing",
       [] {
         app::App a = sample_app();
         a.join_modal = app::JoinModal{"abc", {std::nullopt, true}};
         return a;
       },
       "def", [](const app::App& a) { return a.join_modal->input; }, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = c.setup();
    int pastes = 0;
    EXPECT_EQ(deliver(app, paste_reads(c.pasted), &pastes), std::vector<std::string>{});
    EXPECT_EQ(pastes, 1);
    EXPECT_EQ(c.field(app), c.want);
  }
}

// Outside a text field a paste changes nothing, however many key names it holds.
TEST(Paste, OutsideATextFieldDoesNothing) {
  const struct {
    const char* name;
    std::function<void(app::App&)> setup;
  } cases[] = {
      {"normal mode", [](app::App&) {}},
      {"the help over the composer",
       [](app::App& a) {
         a.mode = app::Mode::Insert;
         a.help_open = true;
       }},
      {"the call popup without its chat line", [](app::App& a) { a.voice_modal = app::VoiceModal{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = sample_app();
    show_channel(app, "t1");
    c.setup(app);
    const auto mode = app.mode;
    const auto focus = app.focus;
    const auto selected = app.selected_message;
    const bool help = app.help_open, call = app.voice_modal.has_value();
    EXPECT_EQ(deliver(app, paste_reads("jjdq:q\r\x03i hello\r")), std::vector<std::string>{});
    EXPECT_EQ(app.mode, mode);
    EXPECT_EQ(app.focus, focus);
    EXPECT_EQ(app.selected_message, selected);
    EXPECT_EQ(app.help_open, help);
    EXPECT_EQ(app.composer, "");
    EXPECT_FALSE(app.pending_delete.has_value());
    EXPECT_EQ(app.voice_modal.has_value(), call);
  }
}

// Two pasted lines stay in the composer until Enter sends them as one message; the popups follow
// the pasted text as they follow typing.
TEST(Paste, TheNextEnterSendsThePastedLinesAsOneMessage) {
  app::App app = writing("");
  EXPECT_EQ(deliver(app, paste_reads("first line\r\nsecond @bo")), std::vector<std::string>{});
  ASSERT_TRUE(app.mention.has_value());
  EXPECT_EQ(app.mention->query, "bo");
  app.mention.reset();
  EXPECT_EQ(deliver(app, {"\r"}), (std::vector<std::string>{"SendMessage(t1,first line\nsecond @bo,-)"}));
  EXPECT_EQ(app.composer, "");
}

// A paste read by the real event source and decoder, its bytes paced as a slow link, a loaded
// remote tmux or a suspended laptop's ssh paces them, or holding a Ctrl-c byte copied from a log,
// or without its end mark: whatever the pacing, no byte of it is a key (no key event at all, so
// no key's action), and the field that has the focus holds its text. Only the person's way out
// ends a paste whose end mark never comes, and the rest dropped after it, amid the mouse and
// focus reports a terminal sends meanwhile, is no key either.
TEST(Paste, HoweverItIsPacedNoPastedByteIsAKey) {
  using namespace std::chrono_literals;
  using test_input::pause;
  using test_input::send;
  // A line, then ":q" and CR (Enter), LFs (Ctrl-j, the jobs panel) and a key's sequence.
  const std::string head = "my first line";
  const std::string tail = "\r:q\rjj\nsecond \x1b[Aline\r\n:q\r";
  const std::string kept = "my first line\n:q\njj\nsecond line\n:q\n";
  // Each byte a read of its own, each after a pause past the escape time-out once the start mark
  // is in (a pause after its first byte makes that the Esc key, as a person's Esc must not wait).
  std::vector<test_input::Paced> bytewise;
  const std::string bytes = test_input::pasted(head + tail);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    bytewise.push_back(send(bytes.substr(at, 1)));
    if (at >= 5) bytewise.push_back(pause(60ms));
  }
  // Esc twice in the stalled paste; then its rest comes a second into the keys-off spell, amid
  // mouse motion and focus reports that go on for four seconds.
  std::vector<test_input::Paced> keys_off{send("\x1b[200~" + head), pause(1500ms), send("\x1b"), pause(200ms),
                                          send("\x1b")};
  for (int i = 0; i < 16; ++i) {
    keys_off.push_back(pause(250ms));
    keys_off.push_back(send(i == 3 ? tail : i % 5 == 4 ? "\x1b[O\x1b[I" : "\x1b[<35;" + std::to_string(i + 1) + ";3M"));
  }
  // How the paste ends, and so what the status says after it.
  enum class Ends { AtItsMark, NotYet, ByTheWayOut };
  const auto status_after = [](Ends ends) {
    return ends == Ends::AtItsMark ? ""
           : ends == Ends::NotYet  ? "paste open, no end yet: Esc Esc stops it"
                                   : "paste stopped: keys off until 2 s idle";
  };
  const struct {
    const char* name;
    std::vector<test_input::Paced> steps;
    Ends ends = Ends::AtItsMark;
  } pacings[] = {
      {"one read", {send(test_input::pasted(head + tail))}},
      {"split at every byte", bytewise},
      {"a 1.5 s pause", {send("\x1b[200~" + head), pause(1500ms), send(tail + "\x1b[201~")}},
      {"a 3 s pause", {send("\x1b[200~" + head), pause(3s), send(tail + "\x1b[201~")}},
      {"a 7 s stall", {send("\x1b[200~" + head), pause(7s), send(tail + "\x1b[201~")}},
      {"an 8 s stall", {send("\x1b[200~" + head), pause(8s), send(tail + "\x1b[201~")}},
      {"a 60 s stall", {send("\x1b[200~" + head), pause(60s), send(tail + "\x1b[201~")}},
      {"a Ctrl-c byte inside, then 2.5 s of quiet",
       {send("\x1b[200~" + head + "\x03"), pause(2500ms), send(tail + "\x1b[201~")}},
      {"end mark split", {send("\x1b[200~" + head + tail + "\x1b[20"), pause(1500ms), send("1~")}},
      {"no end mark", {send("\x1b[200~" + head), pause(1500ms), send(tail)}, Ends::NotYet},
      {"mouse motion and focus reports during keys off", keys_off, Ends::ByTheWayOut},
  };
  struct Field {
    const char* name;
    std::function<app::App()> setup;
    std::function<std::string(const app::App&)> holds;
    // What it holds after the paste typed `pasted` (line breaks as line feeds).
    std::function<std::string(std::string pasted)> want;
  };
  const auto one_line = [](std::string pasted) {
    std::erase(pasted, '\n');
    return pasted;
  };
  const Field fields[] = {
      {"composer", [] { return writing("say: "); }, [](const app::App& a) { return a.composer; },
       [](std::string pasted) { return "say: " + pasted; }},
      {"edit box",
       [] {
         app::App a = writing("");
         a.editing = app::EditingMessage{"t1", "m2", "mine "};
         return a;
       },
       [](const app::App& a) { return a.editing ? a.editing->text : "(closed)"; },
       [](std::string pasted) { return "mine " + pasted; }},
      {"command line",
       [] {
         app::App a = sample_app();
         a.mode = app::Mode::Command;
         return a;
       },
       [](const app::App& a) { return a.mode == app::Mode::Command ? a.command_line : "(left)"; }, one_line},
      {"one-line field",
       [] {
         app::App a = sample_app();
         a.join_modal = app::JoinModal{};
         return a;
       },
       [](const app::App& a) { return a.join_modal ? a.join_modal->input : "(closed)"; }, one_line},
      {"delete question",
       [] {
         app::App a = sample_app();
         show_channel(a, "t1");
         a.pending_delete = app::ReplyTo{"t1", "m2", "Me", "mine"};
         return a;
       },
       [](const app::App& a) { return std::string(a.pending_delete ? "asked" : "answered"); },
       [](std::string) { return "asked"; }},
      {"main screen",
       [] {
         app::App a = sample_app();
         show_channel(a, "t1");
         return a;
       },
       [](const app::App& a) {
         return std::string(a.mode == app::Mode::Normal ? "normal mode" : "another mode") +
                (a.jobs_panel_open ? ", jobs panel" : "") + (a.composer.empty() ? "" : ", composing");
       },
       [](std::string) { return "normal mode"; }},
  };
  for (const auto& pacing : pacings) {
    const std::vector<term::TermEvent> events = test_input::paced_events(pacing.steps);
    // An open paste keeps back its final CR, which a LF may follow; the way out drops the rest.
    const std::string pasted = pacing.ends == Ends::AtItsMark ? kept
                               : pacing.ends == Ends::NotYet  ? kept.substr(0, kept.size() - 1)
                                                              : head;
    for (const Field& field : fields) {
      SCOPED_TRACE(std::string(pacing.name) + " into the " + field.name);
      app::App app = field.setup();
      app.status.clear();
      for (const term::TermEvent& event : events) {
        if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
          ADD_FAILURE() << "a key: " << term::describe(event) << ", which asked for " << describe(handle_key(app, *key));
        }
        if (const auto* paste = std::get_if<term::PasteEvent>(&event)) handle_paste(app, *paste);
      }
      EXPECT_EQ(field.holds(app), field.want(pasted));
      EXPECT_EQ(app.status, status_after(pacing.ends));
    }
  }
}

// The way out of a paste whose end mark never comes, as the person finds it: the stalled paste
// says how to get out, and stops saying so when more of it comes; its Ctrl-c byte is text. Esc
// twice ends it and says why the next keys do nothing; those keys, ":q", Enter and Ctrl-c among
// them, are dropped; after a quiet spell the keys work again, mouse motion all along, and the
// next Ctrl-c quits.
TEST(Paste, EscTwiceGetsOutOfAStalledPasteAndSaysSo) {
  using namespace std::chrono_literals;
  using test_input::pause;
  using test_input::send;
  app::App app = writing("");
  app.status.clear();
  std::vector<test_input::Paced> steps{send("\x1b[200~stuck"), pause(2s), send("more\x03"), pause(1500ms),
                                       send("\x1b"), pause(200ms), send("\x1b"), pause(300ms), send(":q\r\x03")};
  for (int i = 0; i < 12; ++i) {
    steps.push_back(pause(250ms));
    steps.push_back(send("\x1b[<35;" + std::to_string(i + 1) + ";7M"));
  }
  steps.push_back(send("\x03"));
  std::vector<std::string> asked, statuses;
  for (const term::TermEvent& event : test_input::paced_events(steps)) {
    if (const auto* paste = std::get_if<term::PasteEvent>(&event)) {
      handle_paste(app, *paste);
      statuses.push_back(app.composer + ": " + app.status);
    } else if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
      asked.push_back(describe(handle_key(app, *key)));
    }
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"stuck: ", "stuck: paste open, no end yet: Esc Esc stops it",
                                                "stuckmore: ", "stuckmore: paste open, no end yet: Esc Esc stops it",
                                                "stuckmore: paste stopped: keys off until 2 s idle"}));
  EXPECT_EQ(app.mode, app::Mode::Insert);
  EXPECT_EQ(asked, std::vector<std::string>{"Quit"});
  EXPECT_EQ(app.composer, "stuckmore");
}

TEST(Paste, ACutPasteSaysSo) {
  app::App app = writing("");
  handle_paste(app, term::PasteEvent{"start", true});
  EXPECT_EQ(app.composer, "start");
  EXPECT_EQ(app.status, "paste cut at 4 MiB");
}

}  // namespace
}  // namespace kestrel::input
