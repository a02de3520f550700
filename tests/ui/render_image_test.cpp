/*
 * Tests render_image_into in half-block and Kitty modes. The draw helper builds a Frame over a
 * buffer and a picture list, fills the screen with a base style, and runs each Draw call against
 * one PictureCache and a ProcessHost from FakeHost. FakeHost supplies environment variables from
 * its env map and records in runs each command started. Half-block mode writes ▀ or ▄ cells whose
 * two colours are the two pixels of a cell. Kitty mode leaves the buffer to the terminal and adds
 * a Picture with the strings that load, place, hide and free it; the Surface tests follow these
 * across frames through the cache and end_frame.
 */
#include "ui/render_image.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "image/sample_images.hpp"
#include "platform/image/kitty.hpp"
#include "support/buffer_view.hpp"
#include "support/test_backend.hpp"
#include "image/fake_host.hpp"

namespace kestrel::ui {
namespace {

using image::samples::blocks;
using image::samples::clear;
using image::samples::Rgba;
using image::samples::solid;
using image::fakes::FakeHost;

constexpr Rgba red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, grey{128, 128, 128},
    yellow{255, 255, 0};

// Converts a sample pixel to the colour a buffer cell holds.
tui::Color colour(Rgba c) { return tui::Color::rgb(c.r, c.g, c.b); }

// What one call leaves: the buffer and the frame's pictures.
struct Drawn {
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
};

// One call: the area given to render_image_into and the image drawn there.
struct Draw {
  tui::Rect area;
  image::Image picture;
};

// The base style is set before any call so that transparent pixels have a background to keep. The
// calls of one draw share a cache, and each draw makes a new one.
Drawn draw(tui::Rect screen, const std::vector<Draw>& calls, app::ImageMode mode, const image::ProcessHost& host,
           const tui::Style& under = {}) {
  Drawn out{tui::Buffer(screen), {}};
  out.buffer.set_style(screen, under);
  tui::Frame frame(out.buffer, out.pictures);
  image::PictureCache cache;
  for (const Draw& call : calls) render_image_into(frame, call.area, {call.picture}, mode, cache, host);
  return out;
}

// 20 × 40 pixels: exactly 2 × 2 cells, each 10 × 10 block one half of a cell.
image::Image two_by_two() { return blocks(2, 4, 10, {red, green, blue, white, grey, yellow, green, red}); }

// Auto draws half-blocks here just as Halfblock does, and adds no picture. The image keeps its own
// 2 × 2 cells at the area's top-left corner rather than filling the 8 × 8 area.
TEST(RenderImage, HalfBlockModesWriteTheCellsAtTheTopLeftOfTheArea) {
  for (const auto mode : {app::ImageMode::Halfblock, app::ImageMode::Auto}) {
    SCOPED_TRACE(static_cast<int>(mode));
    FakeHost env;
    const Drawn drawn = draw({0, 0, 12, 10}, {{{3, 2, 8, 8}, two_by_two()}}, mode, env.host());
    EXPECT_TRUE(drawn.pictures.empty());
    test::expect_rows(drawn.buffer, {"            ", "            ", "   ▀▀       ", "   ▀▀       ", "            ",
                                     "            ", "            ", "            ", "            ", "            "});
    const struct {
      int x, y;
      Rgba upper, lower;
    } cells[] = {{3, 2, red, blue}, {4, 2, green, white}, {3, 3, grey, green}, {4, 3, yellow, red}};
    // Each cell's upper block is its foreground and its lower block its background; the block rows
    // run red green, blue white, grey yellow, and green red.
    for (const auto& c : cells) {
      EXPECT_EQ(test::look_at(drawn.buffer, c.x, c.y), (test::Look{colour(c.upper), colour(c.lower)}))
          << c.x << "," << c.y;
    }
    // The cell right of the image is untouched.
    EXPECT_EQ(test::look_at(drawn.buffer, 5, 2), test::Look{});
  }
}

// A clear half keeps the pane background set under it. When only the lower half is opaque, the
// glyph flips to ▄ so that the colour is still the foreground.
TEST(RenderImage, ATransparentHalfKeepsTheBackgroundUnderIt) {
  const tui::Color pane = tui::Color::hex(0x2B2D31);
  FakeHost env;
  // Upper pixel opaque, lower clear; then the other way round.
  const Drawn drawn = draw({0, 0, 4, 2}, {{{0, 0, 2, 1}, blocks(2, 2, 10, {red, clear, clear, blue})}},
                           app::ImageMode::Halfblock, env.host(), tui::bg(pane));
  test::expect_rows(drawn.buffer, {"▀▄  ", "    "});
  EXPECT_EQ(test::look_at(drawn.buffer, 0, 0), (test::Look{colour(red), pane}));
  EXPECT_EQ(test::look_at(drawn.buffer, 1, 0), (test::Look{colour(blue), pane}));
}

TEST(RenderImage, PicturesStayInsideTheirAreaAndTheScreen) {
  const struct {
    const char* name;
    tui::Rect area;
    image::Image picture;
    std::vector<std::string> rows;
  } cases[] = {
      // 25 × 30 pixels round up to 3 × 2 cells and stay that size.
      {"small keeps its cells", {1, 0, 6, 3}, solid(25, 30, red), {" ▀▀▀  ", " ▀▀▀  ", "      "}},
      {"large shrinks to the area", {0, 0, 2, 1}, solid(1000, 500, red), {"▀▀    ", "      ", "      "}},
      {"empty area", {2, 1, 0, 3}, solid(25, 30, red), {"      ", "      ", "      "}},
      {"empty picture", {0, 0, 6, 3}, image::Image{}, {"      ", "      ", "      "}},
  };
  // A 1000 × 500 picture fitted to a 2 × 1 area draws just those two cells, and an empty area or
  // empty image leaves every cell blank.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost env;
    test::expect_rows(draw({0, 0, 6, 3}, {{c.area, c.picture}}, app::ImageMode::Halfblock, env.host()).buffer, c.rows);
  }
}

TEST(RenderImage, AnAreaPastTheScreenIsFittedToItsVisiblePart) {
  // Drawn into the whole 10 × 10 area, the visible two columns would show only the red quarter.
  FakeHost env;
  // Only 2 × 2 cells of the area are on screen. The 200 × 200 picture is square, so it fits them
  // as 20 × 20 pixels, two cells in one row, with all four colours: red and green above blue and
  // white.
  const Drawn drawn = draw({0, 0, 6, 3}, {{{4, 1, 10, 10}, blocks(2, 2, 100, {red, green, blue, white})}},
                           app::ImageMode::Halfblock, env.host());
  test::expect_rows(drawn.buffer, {"      ", "    ▀▀", "      "});
  EXPECT_EQ(test::look_at(drawn.buffer, 4, 1), (test::Look{colour(red), colour(blue)}));
  EXPECT_EQ(test::look_at(drawn.buffer, 5, 1), (test::Look{colour(green), colour(white)}));
}

// Reads the number after i= in the place string as the picture's id; 0 when there is none, which
// the test treats as no id.
std::uint32_t id_of(const tui::Picture& p) {
  std::smatch m;
  if (!std::regex_search(p.place, m, std::regex("i=([0-9]+)"))) return 0;
  return static_cast<std::uint32_t>(std::stoul(m[1]));
}

TEST(RenderImage, KittyAddsOnePicturePerCallWithinItsReservedCells) {
  for (const bool in_tmux : {false, true}) {
    SCOPED_TRACE(in_tmux ? "inside tmux" : "outside tmux");
    FakeHost env;
    if (in_tmux) env.env["TERM"] = "tmux-256color";
    // Two inline images, each with its 8 reserved rows.
    const tui::Rect first{2, 1, 30, 8}, second{2, 10, 30, 8};
    const Drawn drawn = draw({0, 0, 40, 20}, {{first, two_by_two()}, {second, solid(1000, 800, red)}},
                             app::ImageMode::Kitty, env.host());
    ASSERT_EQ(drawn.pictures.size(), 2u);
    // The first image keeps its 2 × 2 cells. The second, 1000 × 800, fitted into 8 rows of 20
    // pixels, is 160 pixels high and so 200 wide, which is 20 cells.
    EXPECT_EQ(drawn.pictures[0].area, (tui::Rect{2, 1, 2, 2}));
    EXPECT_EQ(drawn.pictures[1].area, (tui::Rect{2, 10, 20, 8}));
    // Each picture has its own nonzero id, which is also its data.
    const std::uint32_t a = id_of(drawn.pictures[0]), b = id_of(drawn.pictures[1]);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    for (const tui::Picture& p : drawn.pictures) {
      EXPECT_EQ(p.data, id_of(p));
      ASSERT_TRUE(p.load);
      // The load string sends data under the same id, and place, hide and unload are exactly what
      // the kitty helpers build for that id and cell rectangle.
      EXPECT_NE(p.load->find("i=" + std::to_string(id_of(p)) + ","), std::string::npos);
      const image::CellRect at{static_cast<std::uint16_t>(p.area.x), static_cast<std::uint16_t>(p.area.y),
                               static_cast<std::uint16_t>(p.area.width), static_cast<std::uint16_t>(p.area.height)};
      EXPECT_EQ(p.place, image::kitty_place(id_of(p), at, in_tmux));
      EXPECT_EQ(p.hide, image::kitty_hide(id_of(p), at, in_tmux));
      EXPECT_EQ(p.unload, image::kitty_free(id_of(p), in_tmux));
      // Inside tmux each command is wrapped in tmux's passthrough DCS, which holds the graphics
      // escape.
      EXPECT_EQ(p.place.find("\x1bPtmux;\x1b\x1b_G") != std::string::npos, in_tmux) << p.place.substr(0, 40);
      // Inside tmux a pane without focus may be hidden; outside, an unfocused window still shows.
      EXPECT_EQ(p.only_while_focused, in_tmux);
      EXPECT_NE(p.place.find("_G"), std::string::npos);
    }
    // The cells under a Kitty picture are the terminal's; the buffer gets nothing.
    EXPECT_EQ(drawn.buffer, tui::Buffer({0, 0, 40, 20}));
  }
}

// The picture's data goes to the terminal once: a scroll hides the old placement and places it
// again; the frame that no longer draws it frees it.
TEST(RenderImage, AMovedKittyPictureIsPlacedAgainFromTheDataTheTerminalHolds) {
  // Drives a Surface over a TestBackend so that the bytes each frame writes can be searched.
  test::TestBackend backend(40, 20);
  auto surface = tui::Surface::create(backend);
  ASSERT_TRUE(surface);
  FakeHost env;
  const app::ImageEntry::Ready picture{two_by_two()};
  image::PictureCache cache;
  auto draw_at = [&](std::optional<tui::Rect> area) {
    const Status drawn = (*surface)->draw([&](tui::Frame& frame) {
      if (area) render_image_into(frame, *area, picture, app::ImageMode::Kitty, cache, env.host());
      // Ending each frame in the cache is what lets a later frame that no longer draws the picture
      // free it.
      cache.end_frame();
    });
    ASSERT_TRUE(drawn);
  };
  draw_at(tui::Rect{2, 1, 30, 8});
  const tui::Picture first = (*surface)->shown_pictures().at(0);
  // The first frame sends the picture's data.
  EXPECT_NE(backend.last_write().find(*first.load), std::string::npos);
  draw_at(tui::Rect{2, 3, 30, 8});  // the message view scrolled
  const tui::Picture second = (*surface)->shown_pictures().at(0);
  // After the move the picture keeps its data. The frame hides the old placement before placing
  // the new one, and sends neither a transmit (a=t) nor a free.
  EXPECT_EQ(second.data, first.data);
  const std::string scrolled = backend.last_write();
  const auto hidden = scrolled.find(first.hide);
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_LT(hidden, scrolled.find(second.place));
  EXPECT_EQ(scrolled.find("a=t"), std::string::npos);
  EXPECT_EQ(scrolled.find(first.unload), std::string::npos);
  // With nothing drawn, this frame frees the picture and transmits nothing.
  draw_at(std::nullopt);  // the picture left the screen
  EXPECT_NE(backend.last_write().find(second.unload), std::string::npos);
  EXPECT_EQ(backend.last_write().find("a=t"), std::string::npos);
}

// 25 × 30 pixels take 3 × 2 cells of 10 × 20, half of the last column and a quarter of the last
// row left transparent: what the frame writes under the picture shows there.
TEST(RenderImage, TheCellsUnderAKittyPictureAreWrittenInTheBackgroundDrawnThere) {
  const tui::Color pane = tui::Color::hex(0x2B2D31);
  test::TestBackend backend(8, 4);
  auto surface = tui::Surface::create(backend);
  ASSERT_TRUE(surface);
  FakeHost env;
  image::PictureCache cache;
  // Every cell gets the pane background first, as a pane would. The first frame writes text where
  // the picture goes, so the second must overwrite those cells.
  const auto frame = [&](bool loaded) {
    ASSERT_TRUE((*surface)->draw([&](tui::Frame& f) {
      f.buffer().set_style(f.area(), tui::bg(pane));
      if (loaded) render_image_into(f, {1, 1, 6, 3}, {solid(25, 30, red)}, app::ImageMode::Kitty, cache, env.host());
      else f.buffer().set_string(1, 1, "loading", {}, 6);
    }));
  };
  frame(false);
  frame(true);  // the picture replaces the text: its cells are written as blanks
  const std::string& placed = backend.last_write();
  EXPECT_NE(placed.find("_G"), std::string::npos);
  // Every byte written is one the backend's screen model could interpret; on failure it prints the
  // part it could not.
  EXPECT_TRUE(backend.model().understood()) << backend.model().unknown();
  ASSERT_EQ((*surface)->shown_pictures().size(), 1u);
  // The placement covers the picture's own 3 × 2 cells, not the 6 × 3 area.
  EXPECT_EQ((*surface)->shown_pictures()[0].area, (tui::Rect{1, 1, 3, 2}));
  // The screen as the frames' bytes leave it: one background everywhere.
  const tui::Buffer& shown = backend.model().screen();
  test::expect_rows(shown, {"        ", "        ", "        ", "        "});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(test::look_at(shown, x, y).bg, pane) << x << "," << y;
}

// Which variables count as tmux is the image layer's test; here, that frame after frame of
// pictures start the command once, and calls that draw nothing start none.
TEST(RenderImage, InsideTmuxTheTmuxCommandStartsOnceHoweverManyPicturesAreDrawn) {
  // The first calls draw nothing: an empty area, an empty image, and an area right of the
  // 20-column screen. Then come three frames of two pictures each. In either mode, inside tmux the
  // passthrough command runs once, and outside it never runs.
  const std::vector<std::string> command{"tmux", "set", "-p", "allow-passthrough", "on"};
  for (const bool in_tmux : {true, false}) {
    for (const auto mode : {app::ImageMode::Halfblock, app::ImageMode::Kitty}) {
      SCOPED_TRACE(std::string(in_tmux ? "tmux" : "xterm") + (mode == app::ImageMode::Kitty ? " kitty" : " half-block"));
      FakeHost env;
      env.env["TERM"] = in_tmux ? "tmux-256color" : "xterm-256color";
      // All frames share one host while each draw makes a new PictureCache, so the one start is
      // not tracked in the cache.
      const image::ProcessHost host = env.host();
      draw({0, 0, 20, 10}, {{{0, 0, 0, 4}, two_by_two()}, {{0, 0, 5, 4}, image::Image{}}, {{25, 0, 5, 4}, two_by_two()}},
           mode, host);
      EXPECT_TRUE(env.runs.empty()) << "nothing drawn, yet tmux was started";
      for (int frame = 0; frame < 3; ++frame)
        draw({0, 0, 20, 10}, {{{0, 0, 5, 4}, two_by_two()}, {{0, 5, 5, 4}, two_by_two()}}, mode, host);
      const std::vector<std::vector<std::string>> expected =
          in_tmux ? std::vector<std::vector<std::string>>{command} : std::vector<std::vector<std::string>>{};
      EXPECT_EQ(env.runs, expected);
    }
  }
}

TEST(RenderImage, AMissingTmuxStillDrawsThePicture) {
  // The host reports TERM as tmux and runs the command from a path that does not exist, bounded by
  // the start limit; drawing still fills the same half-block cells.
  const image::ProcessHost host{[](const char* name) -> std::optional<std::string> {
                                  if (std::string(name) == "TERM") return "tmux-256color";
                                  return std::nullopt;
                                },
                                [](const std::vector<std::string>& argv) {
                                  auto missing = argv;
                                  missing[0] = "/nonexistent/bin/tmux";
                                  image::run_quietly_and_wait(missing, image::start_limit);
                                }};
  const Drawn drawn = draw({0, 0, 4, 2}, {{{0, 0, 4, 2}, two_by_two()}}, app::ImageMode::Halfblock, host);
  test::expect_rows(drawn.buffer, {"▀▀  ", "▀▀  "});
}

}  // namespace
}  // namespace kestrel::ui
