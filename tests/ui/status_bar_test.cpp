/*
 * Checks the one-row status bar and the key hints it shows. Each test builds a fresh App and sets
 * its mode, focus, popups, user and notice. It then paints the row through status_row, or through
 * a TestBackend for raw bytes, and compares text, per-cell looks or escape bytes. At 80 columns
 * the left 60 hold the badge, pane name, notice or hints. The right 20 hold the name, the offline
 * word or the command line.
 */
#include <gtest/gtest.h>

#include "app/popup_stack.hpp"
#include "platform/text/graphemes.hpp"
#include "support/test_backend.hpp"
#include "ui/hints.hpp"
#include "ui/status_bar.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

// The keys of a hint list (every other span), joined by commas.
std::string keys_of(const std::vector<tui::Span>& spans) {
  std::string out;
  // Starts at 0 and steps by 2 because hint() yields a key span and then a label span, so only
  // keys are collected; an empty span list gives an empty string.
  for (std::size_t i = 0; i < spans.size(); i += 2) {
    if (!out.empty()) out += ",";
    out += spans[i].content;
  }
  return out;
}

// Paints a single row of the given width with draw_status_bar over the whole frame area; every
// status test reads the bar through this.
tui::Buffer status_row(const app::App& app, int width) {
  return paint(width, 1, [&](tui::Frame& f) { draw_status_bar(app, f.area(), f.buffer()); });
}

TEST(Hint, IsTheKeyInBoldWhiteAndTheLabelInMuted) {
  const auto spans = hint("Enter", "send");
  EXPECT_EQ(spans[0].content, "Enter");
  EXPECT_EQ(spans[0].style, tui::fg(p::white).bold());
  // The label carries one leading and two trailing blanks, so a key sits one blank before its
  // label and the next hint starts two blanks after it.
  EXPECT_EQ(spans[1].content, " send  ");
  EXPECT_EQ(spans[1].style, tui::fg(p::muted));
}

// The hints are those of the popup on top, which takes the keys, else those of the mode.
TEST(HintsFor, ThePopupOnTopOrTheModeGivesThem) {
  // setup mutates a default App to reach one state; keys is the expected keys_of result for that
  // state.
  struct Case {
    const char* name;
    void (*setup)(app::App&);
    const char* keys;
  } cases[] = {
      {"edit popup over insert mode", [](app::App& a) { a.mode = app::Mode::Insert; a.editing.emplace(); }, "Enter,Esc"},
      {"delete question", [](app::App& a) { a.pending_delete.emplace(); }, "y,n/Esc"},
      {"profile note being edited",
       [](app::App& a) { a.profile.emplace(); a.profile->editing_note = true; a.finder.emplace(); }, "Enter,Esc"},
      {"profile", [](app::App& a) { a.profile.emplace(); }, "h/l,d,b,n,Esc"},
      {"help over the profile", [](app::App& a) { a.profile.emplace(); a.help_open = true; }, "any"},
      {"the finder opened over the help",
       [](app::App& a) {
         // The popup order comes from the raise_popup calls: the one raised last, the finder,
         // supplies the hints even though help is open too.
         a.help_open = true;
         app::raise_popup(a, app::Popup::Help);
         a.finder.emplace();
         app::raise_popup(a, app::Popup::Finder);
       },
       "Enter,⌥1-9,Esc"},
      {"options opened over the delete question",
       [](app::App& a) {
         // Options raised after the delete question gives only Esc; the next case raises them in
         // the reverse order, and the question's y,n/Esc wins.
         a.pending_delete.emplace();
         app::raise_popup(a, app::Popup::DeleteQuestion);
         a.options_modal = 0;
         app::raise_popup(a, app::Popup::Options);
       },
       "Esc"},
      {"the delete question opened over options",
       [](app::App& a) {
         a.options_modal = 0;
         app::raise_popup(a, app::Popup::Options);
         a.pending_delete.emplace();
         app::raise_popup(a, app::Popup::DeleteQuestion);
       },
       "y,n/Esc"},
      {"help", [](app::App& a) { a.help_open = true; a.mode = app::Mode::Insert; }, "any"},
      {"insert with mention candidates",
       [](app::App& a) { a.mode = app::Mode::Insert; a.mention.emplace(); a.mention->users.push_back(user("1", "a")); },
       "Tab,C-n/p,Esc"},
      {"insert with an empty mention popup", [](app::App& a) { a.mode = app::Mode::Insert; a.mention.emplace(); },
       "Enter,@,Esc"},
      {"command", [](app::App& a) { a.mode = app::Mode::Command; }, ":q,:r,:sw,:help"},
      {"servers pane", [](app::App&) {}, "j/k,h/l,Enter,J,D,/,C-s,?"},
      {"channels of the direct messages", [](app::App& a) { a.focus = app::Pane::Channels; }, "j/k,h/l,Enter,/,C-s,?"},
      {"channels of a server",
       [](app::App& a) { a.focus = app::Pane::Channels; a.selected_guild = 1; }, "j/k,h/l,Enter,+,/,C-s,?"},
      {"messages without selection", [](app::App& a) { a.focus = app::Pane::Messages; }, "j/k,h/l,i,/,C-s,?"},
      {"messages with selection",
       [](app::App& a) {
         // The selected message is stored in a known channel's messages, which brings in r,e,d,v;
         // the later case with only selected_message set shows the plain message keys.
         a.dm_channels = {dm("d", "m")};
         a.messages_by_channel["d"] = {message("m", "d", user("u", "ann"))};
         a.focus = app::Pane::Messages;
         a.selected_message = "m";
       },
       "j/k,h/l,i,r,e,d,v,/,C-s,?"},
      {"messages whose selected message is gone",
       [](app::App& a) { a.focus = app::Pane::Messages; a.selected_message = "m"; }, "j/k,h/l,i,/,C-s,?"},
      {"members", [](app::App& a) { a.focus = app::Pane::Members; }, "j/k,h/l,Enter,/,C-s,?"},
      {"a popup that draws its own keys: how it closes", [](app::App& a) { a.options_modal = 0; }, "Esc"},
      {"a call: how it hangs up", [](app::App& a) { a.voice_modal.emplace(); }, "m,d,Esc"},
  };
  // A fresh App per case keeps one setup from leaking popups or focus into the next, and
  // SCOPED_TRACE names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app;
    c.setup(app);
    EXPECT_EQ(keys_of(hints_for(app)), c.keys);
  }
}

// The notice is cut to 40 columns as the terminal draws it, whole clusters only, the "…" one of
// them; the own name stands at the right.
TEST(StatusBar, CutsTheNoticeByColumnsAndShowsTheOwnNameOnTheRight) {
  // Repeats piece n times, building strings of wide characters and emoji whose column counts
  // differ from their byte counts.
  const auto times = [](int n, std::string_view piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // One grapheme cluster made of several code points, used to see that a cluster is kept or
  // dropped whole.
  const std::string family = "👨‍👩‍👧";
  const struct Case {
    const char* name;
    std::string notice;
    std::string shown;
  } cases[] = {
      {"41 ASCII", std::string(41, 'a'), std::string(39, 'a') + "…"},
      {"40 ASCII", std::string(40, 'b'), std::string(40, 'b')},
      {"20 wide characters fill the 40 columns", times(20, "語"), times(20, "語")},
      {"a 21st does not fit", times(21, "語"), times(19, "語") + "…"},
      {"emoji after a failure's name", "send: " + times(18, "🎉") + "x", "send: " + times(16, "🎉") + "…"},
      {"a cluster that would cross the edge goes whole", "xx" + times(18, "語") + family + "z", "xx" + times(18, "語") + "…"},
  };
  // Worked widths: 41 a's exceed the 40 columns, so 39 stay and "…" takes the 40th. 21 wide
  // characters need 42 columns, so 19 of them (38) plus "…" give 39. In the last case "xx" and 18
  // wide characters fill 38 columns, and the family cluster cannot fit beside the "…", so it is
  // dropped whole, not split.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app;
    // Insert mode with the messages pane gives the 19-column prefix " INSERT  messages  " that the
    // expected row starts with.
    app.mode = app::Mode::Insert;
    app.focus = app::Pane::Messages;
    // The display name Ann stands at the right: 17 blanks and its three letters fill the last 20
    // columns.
    app.me = user("1", "ann", "Ann");
    app.status = c.notice;
    // The left three quarters: 19 columns of badge and pane, the notice, then blanks.
    const std::size_t after = 60 - 19 - text::display_width(c.shown);
    test::expect_rows(status_row(app, 80),
                      {" INSERT  messages  " + c.shown + std::string(after, ' ') + std::string(17, ' ') + "Ann"});
  }
}

// While the Gateway is down the right end says so in red, whatever the notice; a name too long
// for its quarter is cut, never the word.
TEST(StatusBar, SaysOfflineBesideTheNameWhileTheGatewayIsDown) {
  // Both right and styles cover columns 60 to 79, one character or legend letter per cell.
  struct Case {
    const char* name;
    bool down;
    std::string display_name;
    std::string right;   // the row's last 20 columns
    std::string styles;  // of those: o red bold, m muted, _ blank
  } cases[] = {
      {"up", false, "Ann", std::string(17, ' ') + "Ann", std::string(17, '_') + "mmm"},
      {"down", true, "Ann", std::string(9, ' ') + "offline Ann", std::string(9, '_') + "oooooooo" + "mmm"},
      {"down, a long name", true, "Annabelle Longfellow-Smith", "offline Annabelle Lo", "oooooooo" + std::string(12, 'm')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app;
    app.me = user("1", "ann", c.display_name);
    app.status = "messages loaded";
    // Only gateway_down changes between cases; the notice is the same in every one.
    app.gateway_down = c.down;
    const tui::Buffer buf = status_row(app, 80);
    EXPECT_EQ(cells(buf, 60, 0, 20), c.right);
    // 'o' covers the eight cells of "offline ", the blank after the word included. In the
    // long-name case 8 + 12 letters fill the 20 columns, and the name loses its tail with no
    // ellipsis.
    const test::Legend legend{{'o', look(p::red, p::pane_bg, bold)}, {'m', look(p::muted, p::pane_bg)},
                              {'_', look(tui::Color::reset(), p::pane_bg)}};
    EXPECT_EQ(test::look_rows(buf, legend)[0].substr(60), c.styles);
  }
}

TEST(StatusBar, StylesBadgeSpinnerNoticeAndHints) {
  app::App app;
  // tick 23 picks the spinner frame, and loading_dms makes the spinner appear before the notice.
  app.tick = 23;
  app.loading_dms = true;
  app.status = "ok";
  const tui::Buffer buf = status_row(app, 80);
  // With no user set the right 20 columns are blank, and the hints are cut at column 60 in the
  // middle of a hint, leaving "J ".
  test::expect_rows(buf, {" NORMAL  servers  ⠸ ok    j/k move  h/l pane  Enter open  J " + std::string(20, ' ')});
  const test::Legend legend{
      {'B', look(p::black, p::green, bold)},   {'_', look(tui::Color::reset(), p::pane_bg)},
      {'N', look(p::text, p::pane_bg, bold)},  {'S', look(p::accent, p::pane_bg)},
      {'m', look(p::muted, p::pane_bg)},       {'K', look(p::white, p::pane_bg, bold)},
  };
  // Reading the looks: 8 badge cells, "servers" bold in text colour, two blanks, the spinner and
  // its blank in accent, "ok" muted, then each hint key bold white with its label muted.
  EXPECT_EQ(test::look_rows(buf, legend),
            std::vector<std::string>{"BBBBBBBB_NNNNNNN__SSmm____KKKmmmmmmmKKKmmmmmmmKKKKKmmmmmmmKm" +
                                     std::string(20, '_')});
}

// A terminal may turn bold palette black into its bright black, a grey: the badge's text is sent
// as 24-bit black, as its background is.
TEST(StatusBar, TheBadgeIsWrittenInBoldTwentyFourBitBlack) {
  const struct {
    app::Mode mode;
    const char* bytes;
  } cases[] = {
      {app::Mode::Normal, "\x1b[48;2;35;165;90m \x1b[1;38;2;0;0;0mNORMAL "},
      {app::Mode::Insert, "\x1b[48;2;88;101;242m \x1b[1;38;2;0;0;0mINSERT "},
      {app::Mode::Command, "\x1b[48;2;200;120;50m \x1b[1;38;2;0;0;0mCOMMAND "},
  };
  for (const auto& c : cases) {
    // The blank before the word shows its background alone, so bold and black come with the word.
    SCOPED_TRACE(c.bytes + 2);
    app::App app;
    app.mode = c.mode;
    test::TestBackend backend(80, 1);
    auto surface = tui::Surface::create(backend);
    ASSERT_TRUE(surface);
    // Drawing through a real Surface on the TestBackend yields the bytes a terminal would receive:
    // 48;2 sets a 24-bit background, and 1;38;2;0;0;0 sets bold with a 24-bit black foreground.
    ASSERT_TRUE((*surface)->draw([&](tui::Frame& f) { draw_status_bar(app, f.area(), f.buffer()); }));
    // On failure the first 60 bytes written are printed to show what came out instead.
    EXPECT_NE(backend.last_write().find(c.bytes), std::string::npos) << backend.last_write().substr(0, 60);
  }
}

TEST(StatusBar, ShowsTheCommandLineOnTheRightInCommandMode) {
  app::App app;
  app.mode = app::Mode::Command;
  app.me = user("1", "ann");
  app.status = "";
  // Returns the last five characters of the row; substr counts bytes, which match columns here
  // because the compared end is ASCII.
  const auto right_end = [&](int width) {
    const std::string row = test::rows(status_row(app, width))[0];
    return row.substr(row.size() - 5);
  };
  // With an empty command line, the right quarter ends in a lone colon.
  EXPECT_EQ(right_end(80), "    :");
  app.command_line = "sw";
  EXPECT_EQ(right_end(80), "  :sw");
  // Wider than its quarter of the row, the command shows its end, right after the colon.
  app.command_line = "join https://discord.gg/abcdefghijkl";
  // 20 columns: the colon plus the command's last 19 characters.
  EXPECT_EQ(test::rows(status_row(app, 80))[0].substr(60), ":ord.gg/abcdefghijkl");
  app.mode = app::Mode::Normal;
  // Leaving command mode, the right end shows the name again; with no display name given, that is
  // the user name ann.
  EXPECT_EQ(right_end(80), "  ann");
}

}  // namespace
}  // namespace kestrel::ui
