#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "image/sample_images.hpp"
#include "support/test_backend.hpp"
#include "ui/draw.hpp"
#include "ui/help_overlay.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

tui::Buffer draw_screen(const app::App& app, int width, int height) {
  return paint(width, height, [&](tui::Frame& f) { draw(f, app); });
}

std::vector<int> widths(const std::vector<tui::Rect>& columns) {
  std::vector<int> out;
  for (const tui::Rect& r : columns) out.push_back(r.width);
  return out;
}

TEST(ScreenColumns, FourColumnsFromAHundredColumnsOn) {
  EXPECT_EQ(widths(screen_columns({0, 0, 99, 10})), (std::vector<int>{20, 22, 57}));
  EXPECT_EQ(widths(screen_columns({0, 0, 100, 10})), (std::vector<int>{22, 24, 30, 24}));
  EXPECT_EQ(widths(screen_columns({0, 0, 200, 10})), (std::vector<int>{22, 24, 130, 24}));
}

TEST(Screen, NinetyNineColumnsHaveNoMembersPaneEvenWhenItHasTheFocus) {
  app::App app;
  app.status = "";
  app.focus = app::Pane::Members;
  const tui::Buffer narrow = draw_screen(app, 99, 8);
  EXPECT_EQ(test::rows(narrow)[0], box_top(" servers ", 20) + box_top(" Direct Messages ", 22) + box_top(" — ", 57));
  const tui::Buffer wide = draw_screen(app, 100, 8);
  EXPECT_EQ(test::rows(wide)[0], box_top(" servers ", 22) + box_top(" Direct Messages ", 24) + box_top(" — ", 30) +
                                     box_top(" members · 0 ", 24));
  // Only the focused members pane has the accent border.
  EXPECT_EQ(test::look_at(wide, 76, 0), look(p::accent, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(wide, 0, 0), look(p::muted, p::pane_bg));
  EXPECT_EQ(test::rows(wide)[7].substr(0, 17), " NORMAL  members ");
}

TEST(Screen, ThreeRowsDrawTheFramesAndTheStatusBarWithoutHelp) {
  app::App app;
  app.status = "";
  app.help_open = true;
  app.mode = app::Mode::Insert;
  app.mention.emplace();
  app.mention->users.push_back(user("1", "ann"));
  const tui::Buffer buf = draw_screen(app, 120, 3);
  const auto rows = test::rows(buf);
  EXPECT_EQ(rows[0].substr(0, 3), "┌");
  EXPECT_EQ(rows[1].substr(0, 3), "└");
  EXPECT_EQ(rows[2].substr(0, 17), " INSERT  servers ");
  app.help_open = false;
  const auto without_help = test::rows(draw_screen(app, 120, 3));
  EXPECT_EQ(rows[0], without_help[0]);
  EXPECT_EQ(rows[1], without_help[1]);
  EXPECT_NO_FATAL_FAILURE(draw_screen(app, 1, 1));
  EXPECT_NO_FATAL_FAILURE(draw_screen(app, 0, 0));
}

TEST(HelpOverlay, ThirtyRowsShowTheBoxAndTheFirstLinesOfTheText) {
  app::App app;
  app.help_open = true;
  const tui::Buffer buf = draw_screen(app, 80, 30);
  constexpr int x = 10, w = 60;
  std::vector<std::string> box;
  for (int y = 2; y < 28; ++y) box.push_back(cells(buf, x, y, w));
  std::vector<std::string> expected{box_top(" kestrel · help · press any key ", w)};
  for (const char* line : {
           " MODES ",
           "  i / a               enter insert mode",
           "  Esc                 leave insert/command, dismiss ",
           "popup/modal",
           "  :                   enter command mode",
           "",
           " PANE NAVIGATION ",
           "  h / l               switch pane left / right",
           "  Tab                 cycle panes forward",
           "  j / k               down / up in current pane",
           "  gg / G              top / bottom",
           "  PgDn / PgUp         page down / up",
           "  Enter               select / open / send",
           "",
           " MESSAGE / MENTION ",
           "  @text               open mention popup",
           "  Tab / Enter         accept mention",
           "  Ctrl-n / p          next / prev mention",
           "",
           " MESSAGE ACTIONS (selected) ",
           "  r                   reply (banner above input)",
           "  e                   edit (own messages)",
           "  d                   delete (with confirm)",
           "  v                   view image attachment",
       })
    expected.push_back(box_row(line, w));
  expected.push_back(box_bottom(w));
  EXPECT_EQ(box, expected);
  EXPECT_EQ(test::look_at(buf, x, 2), look(p::accent, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, x + 2, 2), look(p::white, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, x + 2, 3), look(p::accent, p::pane_bg, bold));   // section title
  EXPECT_EQ(test::look_at(buf, x + 3, 4), look(p::white, p::pane_bg, bold));    // key
  EXPECT_EQ(test::look_at(buf, x + 23, 4), look(p::text, p::pane_bg));          // description
}

// A tall screen shows every line in a box as tall as they need; a short one scrolls, and
// scrolling stops with the last line on the box's last row.
TEST(HelpOverlay, TakesTheHeightItNeedsAndScrollsTheRest) {
  app::App app;
  app.help_open = true;
  const auto inside = [](const tui::Buffer& buf, int y) { return cells(buf, 11, y, 58); };
  const tui::Buffer tall = draw_screen(app, 80, 80);
  int tall_last = 0;
  for (int y = 0; y < 80; ++y)
    if (inside(tall, y).starts_with("  :help  (or ?)       this screen")) tall_last = y;
  EXPECT_GT(tall_last, 0);
  EXPECT_EQ(cells(tall, 10, tall_last + 1, 1), "└");  // no taller than its lines

  for (const std::uint16_t scroll : {std::uint16_t{40}, std::uint16_t{64}}) {
    app.help_scroll = scroll;
    const tui::Buffer short_screen = draw_screen(app, 80, 30);
    EXPECT_EQ(inside(short_screen, 26).substr(0, 34), "  :help  (or ?)       this screen ");
    EXPECT_EQ(inside(short_screen, 25).substr(0, 30), "  :r                  reload c");
  }
  app.help_scroll = 1;
  EXPECT_EQ(inside(draw_screen(app, 80, 30), 3).substr(0, 39), "  i / a               enter insert mode");
}

// The scroll limit is what the drawing needs to bring the last line onto the box's last row:
// scrolled that far the last line shows, one short of it it does not; 0 when every line fits.
TEST(HelpOverlay, TheScrollLimitBringsTheLastLineIntoSight) {
  const auto last_line_shown = [](const tui::Buffer& buf) {
    for (const std::string& row : test::rows(buf))
      if (row.find(":help  (or ?)       this screen") != std::string::npos) return true;
    return false;
  };
  app::App app;
  app.help_open = true;
  for (const auto& [width, height] : {std::pair{80, 30}, {40, 30}, {200, 12}, {80, 7}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::uint16_t max = help_scroll_max({0, 0, width, height});
    ASSERT_GT(max, 0);
    app.help_scroll = max;
    EXPECT_TRUE(last_line_shown(draw_screen(app, width, height)));
    app.help_scroll = max - 1;
    EXPECT_FALSE(last_line_shown(draw_screen(app, width, height)));
  }
  EXPECT_EQ(help_scroll_max({0, 0, 80, 80}), 0);
  EXPECT_EQ(help_scroll_max({0, 0, 0, 0}), 0);
}

TEST(HelpOverlay, HasFiftyFiveLines) {
  const auto lines = help_lines();
  ASSERT_EQ(lines.size(), 55u);
  EXPECT_EQ(lines.front().spans[0].content, " MODES ");
  EXPECT_EQ(lines.back().spans[0].content + lines.back().spans[1].content, "  :help  (or ?)       this screen");
}

// The picture layer reads the terminal's name from the environment: a Kitty terminal outside
// tmux, for the length of one test.
class KittyOutsideTmux {
 public:
  KittyOutsideTmux() : term_(saved("TERM")), program_(saved("TERM_PROGRAM")) {
    setenv("TERM", "xterm-kitty", 1);
    unsetenv("TERM_PROGRAM");
  }
  ~KittyOutsideTmux() {
    restore("TERM", term_);
    restore("TERM_PROGRAM", program_);
  }

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  }
  std::optional<std::string> term_, program_;
};

struct Shot {
  const char* id;
  const char* url;
  image::Image picture;
};

// A channel of messages with one picture each, shown in Kitty mode.
app::App kitty_pictures(const std::vector<Shot>& shots) {
  app::App app = server_app({channel("general", 0)});
  const types::User ann = user("5", "ann");
  for (const auto& shot : shots) {
    types::Message m = message(shot.id, "general", ann);
    types::Attachment a;
    a.filename = "shot.png";
    a.url = shot.url;
    m.attachments.push_back(a);
    app.messages_by_channel["general"].push_back(std::move(m));
    app.images[shot.url] = app::ImageEntry::Ready{shot.picture};
  }
  app.settings.images_enabled = true;
  app.settings.image_mode = app::ImageMode::Kitty;
  return app;
}

// Two inline pictures, a narrow one left of where the help box opens and a wide one under it.
app::App two_pictures() {
  return kitty_pictures({{"m1", "https://cdn.example/narrow.png", image::samples::solid(20, 200, {255, 0, 0})},
                         {"m2", "https://cdn.example/wide.png", image::samples::solid(2000, 200, {0, 0, 255})}});
}

TEST(Screen, TheHelpOverAKittyPictureTakesItsPlaceAndLeavesTheOtherAlone) {
  KittyOutsideTmux kitty;
  app::App app = two_pictures();
  test::TestBackend backend(200, 40);
  auto surface = std::move(tui::Surface::create(backend)).value();
  const auto draw_app = [&] { ASSERT_TRUE(surface->draw([&](tui::Frame& f) { draw(f, app); })); };
  draw_app();
  ASSERT_EQ(surface->shown_pictures().size(), 2u);
  const tui::Picture narrow = surface->shown_pictures()[0], wide = surface->shown_pictures()[1];
  // The help box spans columns 70 to 129 of a 200-column screen.
  ASSERT_LT(narrow.area.right(), 70);
  ASSERT_GT(wide.area.right(), 70);

  app.help_open = true;
  draw_app();
  const std::string& over = backend.last_write();
  EXPECT_EQ(over.find(wide.hide), 0u);  // hidden before anything is written
  EXPECT_EQ(over.find(wide.unload), std::string::npos);  // its data stays with the terminal
  EXPECT_EQ(over.find(wide.place), std::string::npos);
  EXPECT_EQ(over.find(narrow.place), std::string::npos);  // kept as it was: not sent again
  EXPECT_EQ(over.find(narrow.hide), std::string::npos);
  EXPECT_EQ(surface->shown_pictures(), std::vector<tui::Picture>{narrow});
  // The terminal shows the whole box, its text where the wide picture was.
  const std::vector<std::string> screen = test::rows(backend.model().screen());
  EXPECT_EQ(screen, test::rows(surface->shown()));
  EXPECT_TRUE(std::any_of(screen.begin(), screen.end(),
                          [](const std::string& row) { return row.find("kestrel · help") != std::string::npos; }));
  for (int y = wide.area.y; y < wide.area.bottom(); ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(cells(backend.model().screen(), 70, y, 1), "│");
    EXPECT_EQ(cells(backend.model().screen(), 129, y, 1), "│");
  }

  // Closed again: the wide picture is placed again from its data; the narrow one stays untouched.
  app.help_open = false;
  draw_app();
  EXPECT_EQ(surface->shown_pictures(), (std::vector<tui::Picture>{narrow, wide}));
  const std::string& closed = backend.last_write();
  EXPECT_NE(closed.find(wide.place), std::string::npos);
  EXPECT_EQ(closed.find(*wide.load), std::string::npos);
  EXPECT_EQ(closed.find(narrow.place), std::string::npos);
  EXPECT_EQ(closed.find(narrow.hide), std::string::npos);
}

// A popup over two pictures of 320 × 200 pixels (some 220 KB each on the wire) costs, when it
// closes, their placements and the cells it covered: a few kilobytes, not their data again.
TEST(Screen, ClosingTheFinderOverTwoKittyPicturesPlacesThemWithoutTheirData) {
  KittyOutsideTmux kitty;
  app::App app = kitty_pictures({{"m1", "https://cdn.example/one.png", image::samples::solid(320, 200, {255, 0, 0})},
                                 {"m2", "https://cdn.example/two.png", image::samples::solid(320, 200, {0, 0, 255})}});
  test::TestBackend backend(120, 40);
  auto surface = std::move(tui::Surface::create(backend)).value();
  const auto draw_app = [&] { ASSERT_TRUE(surface->draw([&](tui::Frame& f) { draw(f, app); })); };
  draw_app();
  const std::vector<tui::Picture> shown = surface->shown_pictures();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].data, shown[1].data);
  EXPECT_GT(backend.last_write().size(), 400'000u);  // both sent

  app.finder = app::FinderState{};
  draw_app();
  EXPECT_TRUE(surface->shown_pictures().empty()) << "the finder lies over both";
  app.finder.reset();
  draw_app();
  const std::string& closed = backend.last_write();
  EXPECT_LT(closed.size(), 4096u);
  EXPECT_EQ(surface->shown_pictures(), shown);
  for (const tui::Picture& p : shown) {
    EXPECT_NE(closed.find(p.place), std::string::npos);
    EXPECT_EQ(closed.find(*p.load), std::string::npos);
  }
  // The terminal shows what the frame holds, the cells under the pictures included.
  EXPECT_EQ(test::rows(backend.model().screen()), test::rows(surface->shown()));
  EXPECT_TRUE(backend.model().understood()) << backend.model().unknown();
}

// Frames through the picture cache: a frame that changes nothing about the pictures encodes
// none, and what is drawn over a kept picture still covers it (the kept cells are written
// under each frame's popups like fresh ones).
TEST(Screen, HalfBlockPicturesAreEncodedOnceAndStillLieUnderPopups) {
  app::App app = two_pictures();
  app.settings.image_mode = app::ImageMode::Halfblock;
  const auto picture_cells = [](const tui::Buffer& buf) {
    int n = 0;
    for (const tui::Cell& cell : buf.cells()) n += cell.symbol == "▀" || cell.symbol == "▄";
    return n;
  };
  const tui::Buffer first = draw_screen(app, 200, 40);
  ASSERT_EQ(app.encoded_pictures.encodings(), 2u);
  const int shown = picture_cells(first);
  ASSERT_GT(shown, 0);

  app.mode = app::Mode::Insert;
  app.composer = "typing";
  const tui::Buffer typed = draw_screen(app, 200, 40);
  EXPECT_EQ(app.encoded_pictures.encodings(), 2u) << "a key that moves no picture encodes none";
  EXPECT_EQ(picture_cells(typed), shown);

  app.help_open = true;
  const tui::Buffer helped = draw_screen(app, 200, 40);
  EXPECT_EQ(app.encoded_pictures.encodings(), 2u);
  // The help box spans columns 70 to 129: nothing of a picture shows inside it.
  for (int y = 0; y < 39; ++y) {
    const std::string inside = cells(helped, 71, y, 58);
    EXPECT_EQ(inside.find("▀"), std::string::npos) << y;
  }
  EXPECT_LT(picture_cells(helped), shown);
  EXPECT_GT(picture_cells(helped), 0) << "the narrow picture left of the box stays";

  app.help_open = false;
  EXPECT_EQ(test::rows(draw_screen(app, 200, 40)), test::rows(typed));
  EXPECT_EQ(app.encoded_pictures.encodings(), 2u);

  // Narrower, the message column's picture rows change: both pictures are encoded anew, and
  // only they are kept.
  const tui::Buffer narrower = draw_screen(app, 150, 40);
  EXPECT_EQ(app.encoded_pictures.encodings(), 4u);
  EXPECT_EQ(app.encoded_pictures.size(), 2u);
  EXPECT_GT(picture_cells(narrower), 0);
}

}  // namespace
}  // namespace kestrel::ui

namespace kestrel::ui {
namespace {

using namespace testing;

TEST(Screen, AWholeFrameOfAServerChannel) {
  app::App app = server_app({channel("general", 0, 0), channel("lounge", 2, 1)});
  app.guilds[0].name = "Rust Club";
  app.me = user("1", "ann", "Ann");
  app.messages_by_channel["general"] = {message("m1", "general", user("1", "ann", "Ann"), "2024-05-01T09:15:00Z"),
                                        message("m2", "general", user("2", "bob"), "2024-05-01T09:16:00Z")};
  app.messages_by_channel["general"][0].content = "hi <@2>";
  app.messages_by_channel["general"][1].content = "hello";
  app.remember_user(user("2", "bob"));
  app.presences["1"] = types::Presence::Online;
  app.focus = app::Pane::Messages;
  app.mode = app::Mode::Insert;
  app.composer = "typing";
  app.status = "messages loaded";
  const tui::Buffer buf = paint(100, 10, [&](tui::Frame& f) { draw(f, app); });
  test::expect_rows(buf, {
      "┌ servers ───────────┐┌ Rust Club ───────────┐┌ # general ─────────────────┐┌ members · 2 ─────────┐",
      "│   Direct Messages  ││  # general           ││  Ann 09:15                 ││ Online — 1           │",
      "│   Rust Club        ││  ♪ lounge            ││  hi @bob                   ││  ● Ann               │",
      "│                    ││                      ││  bob 09:16                 ││ Offline — 1          │",
      "│                    ││                      ││  hello                     ││  ○ bob               │",
      "│                    ││                      │└────────────────────────────┘│                      │",
      "│                    ││                      │┌────────────────────────────┐│                      │",
      "│                    ││                      ││typing▏                     ││                      │",
      "└────────────────────┘└──────────────────────┘└────────────────────────────┘└──────────────────────┘",
      " INSERT  messages  messages loaded    Enter send  @ mention  Esc normal                          Ann",
  });
}

}  // namespace
}  // namespace kestrel::ui
