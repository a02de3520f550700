/*
 * Tests the call popup: its size rule, and draws of it from an App built by call_app, checking
 * text at cell positions and the colour and style of chosen cells. Cases cover a call still
 * connecting, a failed call's footer, participants and their icons, and the chat side with focus,
 * scrolling and input.
 */
#include <gtest/gtest.h>

#include "ui/call_popup.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// One known user u1 and an open voice modal on channel v1. dm_call picks the title, "team" for a
// DM call and "lounge" otherwise, and the titles check both as "call · team" and "voice · lounge".
app::App call_app(bool dm_call) {
  app::App app;
  app.remember_user(user("u1", "ann", "Ann"));
  app.voice_modal = app::VoiceModal{};
  app.voice_modal->channel_id = "v1";
  app.voice_modal->title = dm_call ? "team" : "lounge";
  app.voice_modal->dm_call = dm_call;
  return app;
}

// Paints only the popup, giving it the whole frame area.
tui::Buffer draw(int width, int height, const app::App& app) {
  return paint(width, height, [&](tui::Frame& f) { draw_call_popup(app, f.area(), f.buffer()); });
}

TEST(CallPopup, SizeRule) {
  // 80 × 24 keeps a 2-cell margin, and 50 × 15 is used whole. At 200 × 60 the 110 × 28 box is
  // centred: (200 − 110) / 2 = 45 and (60 − 28) / 2 = 16.
  EXPECT_EQ(call_popup_area({0, 0, 80, 24}), (tui::Rect{2, 2, 76, 20}));
  EXPECT_EQ(call_popup_area({0, 0, 50, 15}), (tui::Rect{0, 0, 50, 15}));
  EXPECT_EQ(call_popup_area({0, 0, 200, 60}), (tui::Rect{45, 16, 110, 28}));
}

// Searches the whole row, so it checks content without fixing the column.
bool row_has(const tui::Buffer& buf, int y, const std::string& text) {
  return test::rows(buf)[static_cast<std::size_t>(y)].find(text) != std::string::npos;
}

// At 80 × 24 the box is 76 × 20 at (2, 2): participants in columns 3 to 39, the separator in
// column 40, the chat from 41; the chat's input box on rows 16 to 18, the hint lines on 19, 20.
TEST(CallPopup, TitlesAndAnEmptyCall) {
  app::App app = call_app(true);
  // A fixed tick fixes the spinner frame, so the expected ⠸ is stable.
  app.tick = 23;
  tui::Buffer buf = draw(80, 24, app);
  EXPECT_EQ(cells(buf, 2, 2, 29), "┌ call · team · connecting… ─");
  EXPECT_EQ(cells(buf, 4, 3, 12), "in this call");
  EXPECT_EQ(test::look_at(buf, 4, 3), look(p::white, p::pane_bg, bold)) << "participants have the focus";
  EXPECT_EQ(cells(buf, 4, 4, 25), "⠸ negotiating voice link…");
  EXPECT_EQ(cells(buf, 42, 3, 4), "chat");
  EXPECT_EQ(test::look_at(buf, 42, 3), look(p::muted, p::pane_bg));
  EXPECT_EQ(cells(buf, 42, 4, 19), "⠸ loading messages…");
  EXPECT_EQ(cells(buf, 40, 10, 1), "│");
  EXPECT_EQ(test::look_at(buf, 40, 10), look(p::button_bg, p::pane_bg)) << "separator";
  EXPECT_EQ(cells(buf, 43, 17, 12), "Tab to chat…");
  EXPECT_EQ(test::look_at(buf, 43, 17), look(p::muted, p::pane_bg, italic));
  EXPECT_EQ(test::look_at(buf, 42, 16), look(p::button_bg, p::pane_bg)) << "unfocused input box";

  // Row 19 holds the keys and the microphone state; row 20 shows which side has the focus.
  EXPECT_TRUE(row_has(buf, 19, "│ Tab focus  m mute  d deaf  Esc hang up  🎤 live"));
  EXPECT_EQ(cells(buf, 4, 20, 23), "○ chat   ● participants");
  // Column 13 is the ● before participants, drawn in accent.
  EXPECT_EQ(test::look_at(buf, 13, 20), look(p::accent, p::pane_bg));
}

// A failed call says so in its footer, never that its microphone is live: the failure whole,
// wrapped under the keys, the columns giving up rows for it.
TEST(CallPopup, AFailedCallShowsItsFailureInTheFooter) {
  app::App app = call_app(true);
  struct Case {
    const char* name;
    std::string error;
    std::vector<std::string> footer;  // rows 17 to 20, from column 4
  } cases[] = {
      {"short",
       "udp blocked",
       {"", "Tab focus  m mute  d deaf  Esc hang up", "✗ call failed: udp blocked", "○ chat   ● participants"}},
      {"longer than a row",
       "voice: voice closed: 4014 Disconnected by the server: the channel was deleted while you were in it",
       {"Tab focus  m mute  d deaf  Esc hang up", "✗ call failed: voice: voice closed: 4014 Disconnected by the server:",
        "               the channel was deleted while you were in it", "○ chat   ● participants"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces only the state with Failed, keeping the rest of the app.
    app.voice_modal->state = app::VoiceConnState::Failed{c.error};
    const tui::Buffer buf = draw(80, 24, app);
    EXPECT_EQ(cells(buf, 2, 2, 25), "┌ call · team · failed ──");
    // No row from 17 to 20 may say live, and each non-empty footer line must follow the box's left
    // border.
    for (int y = 17; y <= 20; ++y) {
      const std::string row = test::rows(buf)[static_cast<std::size_t>(y)];
      EXPECT_EQ(row.find("live"), std::string::npos) << "row " << y;
      if (!c.footer[y - 17].empty()) {
        EXPECT_TRUE(row_has(buf, y, "│ " + c.footer[y - 17])) << "row " << y << ": " << row;
      }
    }
    // The failure line is red and bold: on row 19 when the short error leaves row 17 empty, and on
    // row 18 when the long error pushes the keys up a row.
    EXPECT_EQ(test::look_at(buf, 4, c.footer[0].empty() ? 19 : 18), look(p::red, p::pane_bg, bold));
  }
}

TEST(CallPopup, ParticipantsAndTheirIcons) {
  app::App app = call_app(false);
  app.voice_modal->state = app::VoiceConnState::Connected{};
  // u9 has all four flags set and is not a remembered user, so it is shown by id.
  app.voice_participants["v1"] = {{"u1"}, {"u9", true, true, true, true}};
  app.voice_modal->speaking.insert("u1");
  // Selects u9, the second participant.
  app.voice_modal->selected = 1;
  const tui::Buffer buf = draw(80, 24, app);
  EXPECT_EQ(cells(buf, 2, 2, 32), "┌ voice · lounge · connected (2)");
  EXPECT_TRUE(row_has(buf, 4, "│  🔊 Ann  "));
  EXPECT_EQ(test::look_at(buf, 5, 4), look(p::green, p::pane_bg)) << "speaking";
  EXPECT_TRUE(row_has(buf, 5, "│  🔇 u9 📹 🔴 live  ")) << "muted and deafened; an unknown user by id";
  EXPECT_EQ(test::look_at(buf, 5, 5), look(p::muted, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 8, 5), look(p::white, p::accent, bold)) << "selected row";
}

TEST(CallPopup, ChatFocusScrollAndHeaders) {
  app::App app = call_app(false);
  app.voice_modal->chat_focus = true;
  app.voice_modal->self_deaf = true;
  app.voice_modal->state = app::VoiceConnState::AudioFailed{"no device"};
  auto& messages = app.messages_by_channel["v1"];
  // Twenty messages one minute apart, minutes 00 to 19 of hour 13, each drawn as a header line and
  // a text line.
  for (int i = 0; i < 20; ++i) {
    types::Message m = message("m" + std::to_string(i), "v1", user("u1", "ann", "Ann"),
                               "2024-01-01T13:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00Z");
    m.content = "line " + std::to_string(i);
    messages.push_back(m);
  }
  messages[0].timestamp = "short";  // sorts last; its header has no time
  tui::Buffer buf = draw(80, 24, app);
  // Twelve rows of messages: the last six, two lines each.
  EXPECT_EQ(cells(buf, 42, 4, 10), "13:15  Ann");
  EXPECT_EQ(cells(buf, 42, 5, 9), "  line 15");
  // Message 0 is drawn after 15 to 19: five messages of two rows each from row 4 put it at rows 14
  // and 15.
  EXPECT_EQ(cells(buf, 42, 14, 6), "  Ann ") << "a short timestamp: an empty time";
  EXPECT_EQ(cells(buf, 42, 15, 8), "  line 0");
  EXPECT_EQ(test::look_at(buf, 42, 4), look(p::accent, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 44, 5), look(p::text, p::pane_bg));
  EXPECT_EQ(cells(buf, 43, 17, 29), "type a message, Enter to send");
  EXPECT_EQ(test::look_at(buf, 43, 17), look(p::muted, p::pane_bg, italic));
  EXPECT_EQ(test::look_at(buf, 42, 16), look(p::accent, p::pane_bg)) << "focused input box";
  EXPECT_EQ(test::look_at(buf, 42, 3), look(p::white, p::pane_bg, bold)) << "chat header";
  // self_deaf and AudioFailed both show in the footer, in amber.
  EXPECT_TRUE(row_has(buf, 19, "hang up  🔈✗ deafened  audio: no device"));
  EXPECT_EQ(test::look_at(buf, 44, 19), look(p::amber, p::pane_bg, bold));
  EXPECT_EQ(cells(buf, 4, 20, 23), "● chat   ○ participants");

  app.voice_modal->chat_scroll = 9;
  app.voice_modal->chat_input = "hey";
  buf = draw(80, 24, app);
  EXPECT_EQ(cells(buf, 42, 4, 9), "  line 10") << "nine lines further back";
  EXPECT_EQ(cells(buf, 43, 17, 4), "hey▏");
  // The cursor stands right after "hey", three columns on from column 43.
  EXPECT_EQ(test::look_at(buf, 46, 17), look(p::accent, p::pane_bg)) << "cursor";
}

}  // namespace
}  // namespace kestrel::ui
