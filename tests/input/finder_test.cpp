/*
 * Checks the finder popup's keys. with_finder fills an app with numbered servers and opens the
 * finder. Keys then go through handle_finder to check moving the selection, typing a query, and
 * jumping to an item or closing.
 */
#include "input/finder.hpp"

#include <gtest/gtest.h>

#include "input/support.hpp"
#include "support/numbered.hpp"

namespace kestrel::input {
namespace {

using namespace testing;
using term::KeyCode;

// The finder can list more items than there are servers: with one server, items[1] exists.
app::App with_finder(std::size_t servers) {
  app::App app;
  for (std::size_t i = 0; i < servers; ++i)
    app.guilds.push_back(guild(test::numbered("g", i), test::numbered("server ", i)));
  app.open_finder();
  return app;
}

TEST(FinderKeys, TypingAndMoving) {
  app::App app = with_finder(3);
  const std::size_t all = app.finder->items.size();
  // Ctrl-n and Down each move one row: from 0, they end at 2.
  handle_finder(app, ctrl('n'));
  handle_finder(app, named_key(KeyCode::Down));
  EXPECT_EQ(app.finder->selected, 2u);
  handle_finder(app, named_key(KeyCode::Up));
  handle_finder(app, ctrl('p'));
  handle_finder(app, ctrl('p'));
  EXPECT_EQ(app.finder->selected, 0u) << "stops at the top";
  for (int i = 0; i < 9; ++i) handle_finder(app, named_key(KeyCode::Down));
  EXPECT_EQ(app.finder->selected, all - 1) << "stops at the bottom";

  // Plain n, Shift-P and Alt-x all type, but Ctrl-x types nothing.
  handle_finder(app, char_key('n'));
  handle_finder(app, char_key('P', term::Modifiers::Shift));
  handle_finder(app, alt('x'));
  EXPECT_EQ(app.finder->query, "nPx") << "n and p without Ctrl type";
  handle_finder(app, ctrl('x'));
  EXPECT_EQ(app.finder->query, "nPx");
  handle_finder(app, named_key(KeyCode::Backspace));
  EXPECT_EQ(app.finder->query, "nP");
}

TEST(FinderKeys, Jumps) {
  app::App app = with_finder(12);
  ASSERT_GT(app.finder->items.size(), 10u);
  for (int i = 0; i < 11; ++i) handle_finder(app, named_key(KeyCode::Down));
  const app::FinderItem first = app.finder->items[0];
  // Alt with a digit counts from the top of the whole list, not from the selection. After eleven
  // Downs, Alt-1 still gives items[0] and closes the popup.
  const app::Action jump = handle_finder(app, alt('1'));
  EXPECT_EQ(describe(jump), "JumpTo(" + first.guild_id + ",-)") << "the first of the whole list";
  EXPECT_FALSE(app.finder);

  app = with_finder(1);
  const app::FinderItem second = app.finder->items[1];
  // 9 names no item in this short list, so nothing happens and the popup stays open.
  EXPECT_EQ(describe(handle_finder(app, alt('9'))), "Noop");
  ASSERT_TRUE(app.finder);
  handle_finder(app, named_key(KeyCode::Down));
  EXPECT_EQ(describe(handle_finder(app, named_key(KeyCode::Enter))), "JumpTo(" + second.guild_id + ",-)");

  app = with_finder(1);
  // A query that matches nothing empties the list, so Enter has nothing to choose.
  for (char32_t c : U"zzzz") handle_finder(app, char_key(c));
  ASSERT_TRUE(app.finder->items.empty());
  EXPECT_EQ(describe(handle_finder(app, named_key(KeyCode::Enter))), "Noop");
  ASSERT_TRUE(app.finder) << "an empty list keeps the popup";
  handle_finder(app, named_key(KeyCode::Esc));
  EXPECT_FALSE(app.finder);
}

}  // namespace
}  // namespace kestrel::input
