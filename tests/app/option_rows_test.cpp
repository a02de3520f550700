#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/option_rows.hpp"

namespace kestrel::app {
namespace {

// Every row is whole: a label of its own, a value, and a change that shows in its value and
// comes back round to where it began (a flip in two steps, a cycle in a few).
TEST(OptionRows, EachRowShowsItsChangeAndComesBackRound) {
  std::set<std::string_view> labels;
  for (const OptionRow& row : option_rows()) {
    SCOPED_TRACE(std::string(row.label));
    EXPECT_FALSE(row.label.empty());
    EXPECT_TRUE(labels.insert(row.label).second) << "labels differ";
    ASSERT_NE(row.value, nullptr);
    ASSERT_NE(row.activate, nullptr);
    const Settings start;
    Settings s = start;
    row.activate(s);
    EXPECT_NE(s, start);
    EXPECT_NE(row.value(s), row.value(start)) << "the change shows in the row";
    for (int step = 1; step < 8 && s != start; ++step) row.activate(s);
    EXPECT_EQ(s, start) << "back round within 8 steps";
  }
}

}  // namespace
}  // namespace kestrel::app
