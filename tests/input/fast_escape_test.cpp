#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "input/popup_openers.hpp"
#include "input/support.hpp"
#include "platform/term/key_decoder.hpp"

// Esc and the key typed right after it come from the terminal in one read, which the decoder
// gives as that key with Alt. Where text is typed, the pair must act as Esc and then the key,
// however the bytes are split into reads and whether the escape time-out passed between them.
namespace kestrel::input {
namespace {

using namespace testing;

// The actions other than Noop that the keys decoded from `reads` ask for. With `timed_out`, the
// escape time-out passes after each read but the last.
std::vector<std::string> press(app::App& app, const std::vector<std::string_view>& reads, bool timed_out) {
  term::KeyDecoder decoder;
  std::vector<term::TermEvent> events;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    decoder.feed(reads[i], events);
    if (timed_out || i + 1 == reads.size()) decoder.flush_pending(events);
  }
  std::vector<std::string> asked;
  for (const term::TermEvent& event : events) {
    const auto* key = std::get_if<term::KeyEvent>(&event);
    if (!key) continue;
    std::string action = describe(handle_key(app, *key));
    if (action != "Noop") asked.push_back(std::move(action));
  }
  return asked;
}

// The bytes as one read (`at` 0) or as two split at `at`.
std::vector<std::string_view> reads_split_at(std::string_view bytes, std::size_t at) {
  if (at == 0) return {bytes};
  return {bytes.substr(0, at), bytes.substr(at)};
}

TEST(FastEscape, EscThenAKeyInOneReadActsAsBothKeys) {
  struct Case {
    const char* name;
    std::function<app::App()> setup;
    std::string_view bytes;
    std::vector<std::string> asked;
    std::function<bool(const app::App&)> after;
  };
  const Case cases[] = {
      {"composer: Esc : q Enter quits and sends nothing", [] { return writing("draft"); }, "\x1b:q\r", {"Quit"},
       [](const app::App& a) { return a.composer == "draft" && a.mode == app::Mode::Normal; }},
      // Enter then acts in normal mode: over the messages it starts composing again.
      {"composer: Esc Enter sends nothing", [] { return writing("draft"); }, "\x1b\r", {},
       [](const app::App& a) { return a.composer == "draft"; }},
      {"composer: Esc Backspace keeps the text", [] { return writing("draft"); }, "\x1b\x7f", {},
       [](const app::App& a) { return a.composer == "draft" && a.mode == app::Mode::Normal; }},
      {"composer: Esc Esc leaves insert mode", [] { return writing("draft"); }, "\x1b\x1b", {},
       [](const app::App& a) { return a.composer == "draft" && a.mode == app::Mode::Normal; }},
      {"slash popup: Esc Enter closes only the popup, then Enter runs the line",
       [] {
         app::App a = writing("");
         handle_key(a, char_key(U'/'));
         return a;
       },
       "\x1b\r", {}, [](const app::App& a) { return !a.slash_popup && a.mode == app::Mode::Insert; }},
      {"edit: Esc Enter drops the edit",
       [] {
         app::App a = writing("draft");
         a.editing = app::EditingMessage{"t1", "m2", "mine"};
         return a;
       },
       "\x1b\r", {}, [](const app::App& a) { return !a.editing && a.composer == "draft"; }},
      {"command line: Esc : q Enter drops the line and quits",
       [] {
         app::App a = writing("");
         a.mode = app::Mode::Command;
         a.command_line = "x";
         return a;
       },
       "\x1b:q\r", {"Quit"}, [](const app::App& a) { return a.command_line.empty(); }},
      {"join popup: Esc Enter closes it and joins nothing",
       [] {
         app::App a = writing("");
         a.mode = app::Mode::Normal;
         open_join_modal(a);
         a.join_modal->input = "abcdef";
         return a;
       },
       "\x1b\r", {}, [](const app::App& a) { return !a.join_modal; }},
      {"finder: Esc : q Enter closes it and quits",
       [] {
         app::App a = writing("");
         a.mode = app::Mode::Normal;
         a.open_finder();
         return a;
       },
       "\x1b:q\r", {"Quit"}, [](const app::App& a) { return !a.finder; }},
      // Enter then presses the highlighted button, the first: a direct message.
      {"profile note: Esc Enter saves nothing",
       [] {
         app::App a = writing("");
         a.mode = app::Mode::Normal;
         a.profile = app::ProfileView{};
         a.profile->user_id = "u2";
         a.profile->editing_note = true;
         a.profile->note_input = "kind";
         return a;
       },
       "\x1b\r", {"OpenDm(u2)"}, [](const app::App& a) { return a.profile && !a.profile->editing_note; }},
      {"call chat: Esc Enter sends nothing",
       [] {
         app::App a = writing("");
         a.mode = app::Mode::Normal;
         a.voice_modal = app::VoiceModal{};
         a.voice_modal->channel_id = "v1";
         a.voice_modal->chat_focus = true;
         a.voice_modal->chat_input = "hello";
         return a;
       },
       "\x1b\r", {}, [](const app::App& a) { return a.voice_modal && !a.voice_modal->chat_focus; }},
  };
  for (const Case& c : cases) {
    for (std::size_t split = 0; split < c.bytes.size(); ++split) {
      for (const bool timed_out : {false, true}) {
        if (split == 0 && timed_out) continue;  // one read: no time-out within it
        SCOPED_TRACE(::testing::Message() << c.name << ", split at " << split << (timed_out ? ", timed out" : ""));
        app::App app = c.setup();
        EXPECT_EQ(press(app, reads_split_at(c.bytes, split), timed_out), c.asked);
        EXPECT_TRUE(c.after(app));
      }
    }
  }
}

// Keys with Alt that a map binds keep their meaning when Esc and the key come in one read or in
// two without the time-out between them; normal mode still reads Alt with a key as the key.
TEST(FastEscape, BoundAltKeysStay) {
  struct Case {
    const char* name;
    std::function<app::App()> setup;
    std::string_view bytes;
    std::vector<std::string> asked;
  };
  const auto finder = [] {
    app::App a = sample_app();
    a.open_finder();
    return a;
  };
  const std::string first_result = [&] {
    const app::App a = finder();
    return "JumpTo(" + a.finder->items[0].guild_id + ",-)";
  }();
  const Case cases[] = {
      {"finder: Alt+1 jumps to the first result", finder, "\x1b" "1", {first_result}},
      {"insert: Esc then Ctrl-c still quits", [] { return writing("draft"); }, "\x1b\x03", {"Quit"}},
      {"normal: Alt+: opens the command line as :", [] { return sample_app(); }, "\x1b:q\r", {"Quit"}},
  };
  for (const Case& c : cases) {
    for (std::size_t split = 0; split < c.bytes.size(); ++split) {
      SCOPED_TRACE(::testing::Message() << c.name << ", split at " << split);
      app::App app = c.setup();
      EXPECT_EQ(press(app, reads_split_at(c.bytes, split), false), c.asked);
    }
  }
}

}  // namespace
}  // namespace kestrel::input
