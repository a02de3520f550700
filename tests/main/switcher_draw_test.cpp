/*
 * Prints the switcher and quick-switch drawings row by row rather than asserting on them. The
 * fixture holds three accounts; its live() maps ids "1" and "2" to apps with unread counts and any
 * other id to null.
 */
#include <gtest/gtest.h>

#include "main/switcher.hpp"
#include "support/buffer_view.hpp"
#include "ui/palette.hpp"

namespace kestrel::main {
namespace {

namespace palette = ui::palette;

struct Screen {
  explicit Screen(int width, int height) : buffer(tui::Rect{0, 0, width, height}) {}
  tui::Buffer buffer;
  std::vector<tui::Picture> pictures;
  tui::Frame frame() { return tui::Frame(buffer, pictures); }
};

// Accounts A (shown, 150 unread), B (live, 99 unread) and C (no session).
struct Fixture {
  std::vector<vault::Account> accounts = {{"Alice", "1", "alice", "t"}, {"Bob", "2", "bob", "t"},
                                          {"Carol", "3", "carol", "t"}};
  app::App a, b;
  Fixture() {
    // Unread totals work out as 100 + 50 = 150 for A, and 99 for B.
    a.unread = {{"c1", 100}, {"c2", 50}};
    b.unread = {{"c3", 99}};
  }
  LiveApp live() const {
    // The lambda captures this, so it must not outlive the Fixture.
    return [this](std::string_view id) -> const app::App* {
      if (id == "1") return &a;
      if (id == "2") return &b;
      return nullptr;
    };
  }
};

void dump(const tui::Buffer& buf) {
  // Each row prints as a quoted, comma-ended string literal.
  for (const auto& row : test::rows(buf)) std::printf("\"%s\",\n", row.c_str());
}

TEST(DrawSwitcher, Snapshot) {
  Fixture f;
  Screen screen(60, 16);
  auto frame = screen.frame();
  draw_switcher(frame, f.accounts, f.live(), "1", 1);
  dump(screen.buffer);
}

TEST(DrawQuickSwitch, Snapshot) {
  Fixture f;
  Screen screen(60, 8);
  auto frame = screen.frame();
  draw_quick_switch(frame, f.accounts, f.live(), "1", 2);
  dump(screen.buffer);
}

}  // namespace
}  // namespace kestrel::main
