/*
 * Checks the image viewer popup by drawing an app::App whose image_viewer lists addresses over a
 * screen of dots, with a FakeHost as the host. show keeps both the text cells and any pictures the
 * frame collects. The tests cover the frame, title and footer, the content for each loading state,
 * clipping on small screens, and where a picture is placed in Kitty mode.
 */
#include "ui/image_viewer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/sample_images.hpp"
#include "platform/text/graphemes.hpp"
#include "support/buffer_view.hpp"
#include "image/fake_host.hpp"
#include "ui/palette.hpp"

namespace kestrel::ui {
namespace {

using image::fakes::FakeHost;

constexpr const char* first_url = "https://cdn.example/attachments/1/a.png";
constexpr const char* second_url = "https://cdn.example/attachments/2/b.png";

// index is zero-based and the title shows it plus one, so index 1 of two addresses reads "2/2".
app::App viewer_on(std::vector<std::string> urls, std::size_t index) {
  app::App app;
  app.image_viewer = app::ImageViewer{std::move(urls), index, {}, {}};
  return app;
}

// The viewer over a screen of dots, so what it covers and what it leaves are both seen.
struct Shown {
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
};
// Every cell starts as '.', so any cell the viewer leaves alone still reads '.' afterwards. The
// frame writes text into buffer and appends placed pictures to pictures.
Shown show(const app::App& app, int width, int height, FakeHost& env) {
  Shown out{tui::Buffer({0, 0, width, height}), {}};
  for (int y = 0; y < height; ++y) out.buffer.set_string(0, y, std::string(static_cast<std::size_t>(width), '.'), {}, width);
  tui::Frame frame(out.buffer, out.pictures);
  draw_image_viewer(app, out.buffer.area(), frame, env.host());
  return out;
}

// Repeats a multi-byte string such as "─", which std::string's count constructor cannot do because
// it repeats a single char.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// On 40 × 12 the popup is inset two cells on every side, giving 36 × 8 at (2, 2) with 34 columns
// inside. The loading line is on row 3 and the hints are on row 8.
TEST(ImageViewer, APopupTwoCellsInFromEveryEdgeWithItsTitleAndFooter) {
  app::App app = viewer_on({first_url, second_url}, 1);
  FakeHost env;
  const Shown shown = show(app, 40, 12, env);
  const std::string dots(40, '.');
  const std::string side = "..│" + std::string(34, ' ') + "│..";
  test::expect_rows(shown.buffer, {
                                      dots,
                                      dots,
                                      "..┌ image 2/2 · b.png " + repeat("─", 15) + "┐..",
                                      "..│         ⠋ loading image…         │..",
                                      side,
                                      side,
                                      side,
                                      side,
                                      "..│    h/l prev/next   Esc close     │..",
                                      "..└" + repeat("─", 34) + "┘..",
                                      dots,
                                      dots,
                                  });
  const auto bold = tui::Modifier::Bold;
  // The border uses the accent on the composer background and the title is bold white. In the
  // footer, the key at column 7 is bold white while its word at column 11 is muted.
  EXPECT_EQ(test::look_at(shown.buffer, 2, 2), (test::Look{palette::accent, palette::composer_bg}));
  EXPECT_EQ(test::look_at(shown.buffer, 4, 2), (test::Look{palette::white, palette::composer_bg, bold}));
  EXPECT_EQ(test::look_at(shown.buffer, 12, 3).fg, palette::muted);
  EXPECT_EQ(test::look_at(shown.buffer, 7, 8), (test::Look{palette::white, palette::composer_bg, bold}));
  EXPECT_EQ(test::look_at(shown.buffer, 11, 8).fg, palette::muted);
}

TEST(ImageViewer, SmallScreensClipThePopupAndNeverDrawOutsideIt) {
  const struct {
    int width, height;
  } screens[] = {{9, 9}, {5, 5}, {4, 4}, {3, 20}, {0, 0}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    app::App app = viewer_on({first_url}, 0);
    FakeHost env;
    const Shown shown = show(app, s.width, s.height, env);
    // The box shrinks with the screen and is clamped at zero, so on 3 × 20 it has no width and
    // every cell must keep its dot.
    const tui::Rect box{2, 2, std::max(s.width - 4, 0), std::max(s.height - 4, 0)};
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        if (!box.contains(x, y)) {
          EXPECT_EQ(shown.buffer.at(x, y).symbol, ".") << x << "," << y;
        }
      }
    }
  }
}

// An address ending in a slash gives an empty name, and one with no slash gives the whole address.
// A non-empty names entry wins, while an empty one falls back to the address. The query and
// fragment after the file name are left out.
TEST(ImageViewer, TheTitleCountsFromOneAndNamesTheFileOrTheAddressAfterItsLastSlash) {
  const std::string signed_url = "https://cdn.example/attachments/3/gradient.png?ex=6a1b&is=69f0&hm=9c1e";
  const struct {
    std::vector<std::string> urls;
    std::vector<std::string> names;
    std::size_t index;
    std::string title;
  } cases[] = {
      {{first_url, second_url, "https://x/c.gif"}, {}, 0, " image 1/3 · a.png "},
      {{first_url, second_url, "https://x/c.gif"}, {}, 2, " image 3/3 · c.gif "},
      {{"https://cdn.example/dir/"}, {}, 0, " image 1/1 ·  "},
      {{"no-slash-at-all"}, {}, 0, " image 1/1 · no-slash-at-all "},
      {{signed_url}, {"holiday photo.png"}, 0, " image 1/1 · holiday photo.png "},
      {{first_url, signed_url}, {"a.png", ""}, 1, " image 2/2 · gradient.png "},
      {{signed_url + "#part"}, {}, 0, " image 1/1 · gradient.png "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    app::App app = viewer_on(c.urls, c.index);
    app.image_viewer->names = c.names;
    FakeHost env;
    const Shown shown = show(app, 60, 12, env);
    const std::string top = test::rows(shown.buffer)[2];
    // Only the prefix is compared, because the rest of the top row is border dashes whose count
    // depends on the title's width.
    EXPECT_EQ(top.substr(0, std::string("..┌").size() + c.title.size()), "..┌" + c.title);
  }
}

TEST(ImageViewer, TheContentFollowsItsOwnPictureTheStoresFailureAndTheOptions) {
  const image::Image red_square = image::samples::solid(20, 40, {255, 0, 0});
  struct Text {
    int row;
    std::string text;
    tui::Color fg;
  };
  using Entry = std::optional<app::ImageEntry>;
  const std::vector<Text> loading{{3, "⠋ loading image…", palette::muted}};
  // The store's failure is shown, but the store's ready picture is not: only the viewer's own
  // picture of the address is drawn, and while that picture is missing or loading, the loading
  // line shows. With images disabled, the notice and the address show even when a picture is
  // ready.
  const struct {
    const char* name;
    bool enabled;
    Entry stored;  // the image store's entry, at the message list's size
    Entry viewed;  // the viewer's own picture of the address
    std::vector<Text> texts;
    int tmux_runs;
  } cases[] = {
      {"no entry yet", true, std::nullopt, std::nullopt, loading, 0},
      {"the store loading", true, app::ImageEntry::Loading{}, std::nullopt, loading, 0},
      {"the store's small picture is not the viewer's", true, app::ImageEntry::Ready{red_square}, std::nullopt,
       loading, 0},
      {"its own loading", true, app::ImageEntry::Ready{red_square}, app::ImageEntry::Loading{}, loading, 0},
      {"the store failed", true, app::ImageEntry::Failed{"404 Not Found"}, std::nullopt,
       {{3, "failed to load: 404 Not Found", palette::red}}, 0},
      {"its own failed", true, app::ImageEntry::Ready{red_square}, app::ImageEntry::Failed{"timed out"},
       {{3, "failed to load: timed out", palette::red}}, 0},
      // The notice and the address, even though the picture is there.
      {"disabled", false, std::nullopt, app::ImageEntry::Ready{red_square},
       {{4, "images disabled in options (Ctrl-O)", palette::muted}, {6, first_url, palette::text}}, 0},
      {"ready", true, std::nullopt, app::ImageEntry::Ready{red_square}, {{3, "▀▀", tui::Color::rgb(255, 0, 0)}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = viewer_on({first_url}, 0);
    app.settings.images_enabled = c.enabled;
    if (c.stored) app.images.emplace(first_url, *c.stored);
    if (c.viewed) app.viewer_picture = app::ViewerPicture{first_url, *c.viewed};
    FakeHost env;
    // With a tmux TERM, env.runs counts the commands the host was asked to run; only the ready
    // case makes one.
    env.env["TERM"] = "tmux-256color";
    const Shown shown = show(app, 60, 12, env);
    const auto rows = test::rows(shown.buffer);
    for (const Text& t : c.texts) {
      const std::size_t at = rows[static_cast<std::size_t>(t.row)].find(t.text);
      ASSERT_NE(at, std::string::npos) << rows[static_cast<std::size_t>(t.row)];
      // The column is the display width of the row before the match, because the spinner, the
      // ellipsis and the borders take more bytes than cells.
      const int column = static_cast<int>(text::display_width(rows[static_cast<std::size_t>(t.row)].substr(0, at)));
      EXPECT_EQ(test::look_at(shown.buffer, column, t.row).fg, t.fg);
      if (c.name == std::string("ready")) {
        EXPECT_EQ(column, 4);  // the content's top-left corner
      } else {
        // Centred in the content's 52 columns from column 4.
        const int width = static_cast<int>(text::display_width(t.text));
        // For example, "failed to load: 404 Not Found" is 29 cells wide, so it starts at 4 + (52 −
        // 29) / 2 = 15.
        EXPECT_EQ(column, 4 + (52 - width) / 2);
      }
    }
    EXPECT_EQ(static_cast<int>(env.runs.size()), c.tmux_runs);
    // Outside Kitty mode the picture is drawn as half-block text, so the frame collects no
    // pictures.
    EXPECT_TRUE(shown.pictures.empty());
  }
}

TEST(ImageViewer, KittyModePlacesThePictureAtTheContentsCorner) {
  app::App app = viewer_on({first_url}, 0);
  app.settings.image_mode = app::ImageMode::Kitty;
  // Its pixel size does not set its area: the placement below depends only on the content's rows.
  app.viewer_picture = app::ViewerPicture{first_url, app::ImageEntry::Ready{image::samples::solid(1000, 1000, {0, 0, 255})}};
  FakeHost env;
  const Shown shown = show(app, 40, 12, env);
  ASSERT_EQ(shown.pictures.size(), 1u);
  // The content is 32 × 4 cells; a square picture of 4 rows is 8 columns wide.
  EXPECT_EQ(shown.pictures[0].area, (tui::Rect{4, 3, 8, 4}));
}

}  // namespace
}  // namespace kestrel::ui
