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
      {"Left", 1, key(KeyCode::Left), 0},       {"h", 1, ch('h'), 0},
      {"p", 2, ch('p'), 1},                     {"Left on the first", 0, key(KeyCode::Left), 0},
      {"Right", 1, key(KeyCode::Right), 2},     {"l", 0, ch('l'), 1},
      {"n", 1, ch('n'), 2},                     {"Right on the last", 2, key(KeyCode::Right), 2},
      {"Esc", 1, key(KeyCode::Esc), std::nullopt}, {"q", 0, ch('q'), std::nullopt},
      {"j is ignored", 1, ch('j'), 1},          {"Enter is ignored", 1, key(KeyCode::Enter), 1},
      {"v is ignored", 1, ch('v'), 1},          {"colon is ignored", 1, ch(':'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::App app = sample_app();
    app.image_viewer = app::ImageViewer{{"https://x/a.png", "https://x/b.png", "https://x/c.png"}, c.index, {}};
    EXPECT_EQ(describe(handle_key(app, c.key)), "Noop");
    ASSERT_EQ(app.image_viewer.has_value(), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(app.image_viewer->index, *c.after);
    }
    EXPECT_EQ(app.mode, app::Mode::Normal);
  }
}

}  // namespace
}  // namespace kestrel::input
