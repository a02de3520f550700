#include "platform/tui/symbol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace kestrel::tui {
namespace {

// One text of each form, at the edges of the inline one.
struct Form {
  const char* name;
  std::string text;
  bool on_heap;
};

const Form forms[] = {
    {"empty", "", false},
    {"ascii", "a", false},
    {"family of three", "👨‍👩‍👧", false},
    {"inline to the last byte", std::string(Symbol::inline_capacity, 'x'), false},
    {"one byte past inline", std::string(Symbol::inline_capacity + 1, 'y'), true},
    {"family of four", "👨‍👩‍👧‍👦", true},
    {"stacked marks", "e\u0301\u0302\u0303\u0304\u0305\u0306\u0307\u0308\u0309\u030a\u030b\u030c", true},
    {"flag", "🇳🇴", false},
};

TEST(Symbol, EachFormKeepsItsText) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    const Symbol s(f.text);
    EXPECT_EQ(s.view(), f.text);
    EXPECT_EQ(s.size(), f.text.size());
    EXPECT_EQ(s.empty(), f.text.empty());
    EXPECT_EQ(s.on_heap(), f.on_heap);
  }
}

// Every pair of forms, each way: the target ends with the source's text, a copied source keeps
// its own, a moved one is left empty, and the two compare as their texts do.
TEST(Symbol, CopyMoveAndCompareAcrossForms) {
  for (const Form& from : forms) {
    for (const Form& onto : forms) {
      SCOPED_TRACE(std::string(from.name) + " onto " + onto.name);
      const Symbol source(from.text);
      Symbol target(onto.text);
      EXPECT_EQ(source == target, from.text == onto.text);
      EXPECT_EQ(source == onto.text, from.text == onto.text);

      target = source;
      EXPECT_EQ(target.view(), from.text);
      EXPECT_EQ(source.view(), from.text);
      EXPECT_EQ(target, source);

      Symbol moved_from(from.text);
      Symbol other(onto.text);
      other = std::move(moved_from);
      EXPECT_EQ(other.view(), from.text);
      EXPECT_TRUE(moved_from.empty());
      EXPECT_EQ(moved_from, Symbol());

      other = std::string_view(onto.text);
      EXPECT_EQ(other, Symbol(onto.text));
    }
  }
}

TEST(Symbol, ConstructionAndSelfAssignmentInEachForm) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    Symbol original(f.text);
    const Symbol copy(original);
    EXPECT_EQ(copy.view(), f.text);
    EXPECT_EQ(original.view(), f.text);

    Symbol moved(std::move(original));
    EXPECT_EQ(moved.view(), f.text);
    EXPECT_TRUE(original.empty());

    Symbol& alias = moved;
    moved = alias;
    EXPECT_EQ(moved.view(), f.text);
    moved = std::move(alias);
    EXPECT_EQ(moved.view(), f.text);
    moved = moved.view();  // assigned from a view of its own text
    EXPECT_EQ(moved.view(), f.text);
    EXPECT_EQ(moved, copy);
  }
}

// A symbol that has been longer, or held its text on the heap, equals a fresh one of the same
// text: nothing of the old text is left where equality looks.
TEST(Symbol, ShorterTextsLeaveNothingBehind) {
  const std::string long_text(40, 'z');
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"inline to shorter inline", "abc", "a"},
      {"heap to inline", long_text, "日"},
      {"heap to empty", long_text, ""},
      {"heap to shorter heap", long_text, std::string(30, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Symbol s(c.before);
    s = std::string_view(c.after);
    EXPECT_EQ(s, Symbol(c.after));
    EXPECT_EQ(s.on_heap(), Symbol(c.after).on_heap());
    s = std::string_view(c.before);
    s.clear();
    EXPECT_EQ(s, Symbol());
  }
}

// Combining marks are appended one by one as they arrive, past the inline room and on.
TEST(Symbol, AppendingGrowsIntoTheHeap) {
  Symbol s("e");
  std::string expected = "e";
  for (int i = 0; i < 16; ++i) {
    s.append("\u0301");
    expected += "\u0301";
    ASSERT_EQ(s.view(), expected) << i;
    EXPECT_EQ(s.on_heap(), expected.size() > Symbol::inline_capacity) << i;
    EXPECT_EQ(s, Symbol(expected)) << i;
  }
  s.append(s.view());  // its own text, from the heap
  EXPECT_EQ(s.view(), expected + expected);
  Symbol small("ab");
  small.append(small.view());
  EXPECT_EQ(small.view(), "abab");
}

}  // namespace
}  // namespace kestrel::tui
