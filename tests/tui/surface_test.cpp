/*
 * Tests Surface over a TestBackend whose cursor and write calls fail with a given message when one
 * is set. The tests cover the hidden-cursor mark, showing the cursor again when the surface is
 * released, and how the draw after a failed write recovers.
 */
#include "platform/tui/surface.hpp"

#include <gtest/gtest.h>

#include "support/test_backend.hpp"

namespace kestrel::tui {
namespace {

TEST(Surface, TheCursorMarkFollowsSuccessfulChangesOnly) {
  test::TestBackend backend(4, 2);
  auto surface = std::move(Surface::create(backend)).value();
  ASSERT_TRUE(surface->hide_cursor());
  EXPECT_TRUE(surface->cursor_hidden());
  backend.fail_cursor_shows = "tty gone";
  const Status shown = surface->show_cursor();
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().outer(), "tty gone");
  // The failed show_cursor leaves the mark at hidden, matching the cursor's real state.
  EXPECT_TRUE(surface->cursor_hidden());
}

TEST(Surface, ReleasedWithTheCursorHiddenItShowsItAgain) {
  test::TestBackend backend(4, 2);
  {
    // Leaving this scope destroys the surface while its cursor is hidden.
    auto surface = std::move(Surface::create(backend)).value();
    ASSERT_TRUE(surface->hide_cursor());
  }
  EXPECT_TRUE(backend.cursor_visible());
}

TEST(Surface, AFailedLastTryToShowTheCursorIsReported) {
  test::TestBackend backend(4, 2);
  testing::internal::CaptureStderr();
  {
    auto surface = std::move(Surface::create(backend)).value();
    ASSERT_TRUE(surface->hide_cursor());
    // The failure is set only after hiding, so it hits the show made on destruction. That error
    // cannot be returned from there, so it is written to stderr.
    backend.fail_cursor_shows = "write: broken pipe";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to show the cursor: write: broken pipe\n");
}

TEST(Surface, AFailedWriteRepaintsTheNextFrame) {
  test::TestBackend backend(4, 2);
  auto surface = std::move(Surface::create(backend)).value();
  ASSERT_TRUE(surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "ab", {}, 2); }));
  backend.fail_writes = "broken pipe";
  const Status failed = surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "xy", {}, 2); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().chain(), "draw: broken pipe");
  backend.fail_writes.reset();
  // The next successful draw has to start with an attribute reset and a full screen clear, not a
  // diff against the frame whose write failed.
  ASSERT_TRUE(surface->draw([](Frame& f) { f.buffer().set_string(0, 0, "xy", {}, 2); }));
  // rfind with position 0 matches only at the start, so this checks that the write begins with the
  // reset.
  EXPECT_EQ(backend.last_write().rfind("\x1b[0m\x1b[2J", 0), 0u);
}

}  // namespace
}  // namespace kestrel::tui
