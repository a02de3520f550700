/*
 * Checks the image viewer's keys over three pictures. Left, h and p go back; Right, l and n go
 * forward; paging stops at either end instead of wrapping. Esc and q close the viewer, and any
 * other key is swallowed. Every key must answer Noop and leave the mode at Normal.
 */
#include <gtest/gtest.h>

#include <optional>

#include "input/handle_key.hpp"
#include "input/support.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// The viewer over three pictures: every key answers Noop and asks for no download itself.
TEST(ImageViewerKeys, PageStopAtTheEndsAndClose) {
  const struct {
    const char* name;
    std::size_t index;
    term::KeyEvent key;
    std::optional<std::size_t> after;  // none: closed
  } cases[] = {
      {"Left", 1, named_key(KeyCode::Left), 0},       {"h", 1, char_key('h'), 0},
      {"p", 2, char_key('p'), 1},                     {"Left on the first", 0, named_key(KeyCode::Left), 0},
      {"Right", 1, named_key(KeyCode::Right), 2},     {"l", 0, char_key('l'), 1},
      {"n", 1, char_key('n'), 2},                     {"Right on the last", 2, named_key(KeyCode::Right), 2},
      {"Esc", 1, named_key(KeyCode::Esc), std::nullopt}, {"q", 0, char_key('q'), std::nullopt},
      {"j is ignored", 1, char_key('j'), 1},          {"Enter is ignored", 1, named_key(KeyCode::Enter), 1},
      {"v is ignored", 1, char_key('v'), 1},          {"colon is ignored", 1, char_key(':'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = sample_app();
    // The three URLs make index 2 the last picture, so Right on index 2 and Left on index 0 test
    // the stops at each end.
    app.image_viewer = app::ImageViewer{{"https://x/a.png", "https://x/b.png", "https://x/c.png"}, c.index, {}, {}};
    EXPECT_EQ(describe(handle_key(app, c.key)), "Noop");
    // An ASSERT, so the index check below runs only while the viewer is still open.
    ASSERT_EQ(app.image_viewer.has_value(), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(app.image_viewer->index, *c.after);
    }
    // Even a colon, which is listed as ignored, must not reach the mode beneath the viewer.
    EXPECT_EQ(app.mode, app::Mode::Normal);
  }
}

}  // namespace
}  // namespace kestrel::input
