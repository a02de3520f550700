/*
 * Checks the three wrapping functions against one table of inputs and expected rows, then checks
 * two properties of the blank-keeping variant over longer texts. First, joining its rows gives
 * back the input byte for byte. Second, each row, once passed through the terminal-safe filter,
 * fits the width unless it holds a single grapheme cluster. Widths count terminal columns per
 * grapheme cluster, so a wide character takes two columns and a combining mark takes none.
 */
#include <gtest/gtest.h>

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "support/data_file.hpp"
#include "ui/wrap.hpp"

namespace kestrel::ui {
namespace {

using Wrap = std::vector<std::string> (*)(std::string_view, std::size_t);

TEST(Wrap, EveryVariantByCase) {
  // All three variants share the Wrap signature, so one table can drive every one of them, and
  // each case picks its function.
  const Wrap keeping = wrap_keeping_blanks, paragraphs = wrap_each_paragraph, collapsing = wrap_collapsing_blanks;
  struct Case {
    const char* name;
    Wrap wrap;
    const char* text;
    std::size_t width;
    // Expected rows in order. For example, "one two three" at width 8 keeps "one two " (8 columns,
    // trailing blank included) and moves "three" to the next row. An empty input gives one empty
    // row, not none.
    std::vector<std::string> lines;
  } cases[] = {
      {"empty text", keeping, "", 10, {""}},
      {"zero width", keeping, "hello world", 0, {"hello world"}},
      {"fits", keeping, "hello world", 20, {"hello world"}},
      {"breaks between words", keeping, "one two three", 8, {"one two ", "three"}},
      {"trailing blanks stay", keeping, "ab  cd", 4, {"ab  ", "cd"}},
      {"long word split", keeping, "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"long word after a short one", keeping, "ab abcdefgh", 4, {"ab ", "abcd", "efgh"}},
      {"the remainder of a split word goes on", keeping, "abcdef gh", 4, {"abcd", "ef ", "gh"}},
      {"wide characters count two", keeping, "日本語", 4, {"日本", "語"}},
      {"a character wider than the width still gets a line", keeping, "日本語", 1, {"日", "本", "語"}},
      {"combining marks stay with their letter", keeping, "a\u0301bc", 2, {"a\u0301b", "c"}},
      {"an emoji with VS16 is one cluster of two", keeping, "a❤️b❤️", 3, {"a❤️", "b❤️"}},
      {"a ZWJ family is one cluster of two", keeping, "👨‍👩‍👧👨‍👩‍👧", 3, {"👨‍👩‍👧", "👨‍👩‍👧"}},

      {"each paragraph on its own", paragraphs, "one two\r\nthree", 4, {"one ", "two", "thre", "e"}},
      {"empty paragraphs stay", paragraphs, "a\n\nb", 4, {"a", "", "b"}},
      {"a lone carriage return stays in its line", paragraphs, "a\rb", 4, {"a\rb"}},

      {"white space collapses to single blanks", collapsing, "one two  three\tfour", 8, {"one two", "three", "four"}},
      {"a long word stands alone", collapsing, "a verylongword b", 8, {"a", "verylongword", "b"}},
      {"no text", collapsing, "", 8, {""}},
      {"only blanks", collapsing, "   ", 8, {""}},
      {"letters with accents count one", collapsing, "été à la plage", 8, {"été à la", "plage"}},
      {"wide words count their columns", collapsing, "日本語 テキスト です", 8, {"日本語", "テキスト", "です"}},
      {"emoji words count their columns", collapsing, "❤️ ok 👍🏽", 5, {"❤️ ok", "👍🏽"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing whole vectors checks the number of rows and their order as well as their text.
    // SCOPED_TRACE puts the case name on any failure.
    EXPECT_EQ(c.wrap(c.text, c.width), c.lines);
  }
}

// Widths 1 to 12 run over ASCII words, a word longer than any width and wide characters. At width
// 1, every wide character must still get a row of its own.
TEST(Wrap, KeepingBlanksLosesNothingOfALongText) {
  const std::string text = "the quick brown fox jumps over the lazy dog; supercalifragilistic 日本語のテキスト";
  for (std::size_t width = 1; width <= 12; ++width) {
    SCOPED_TRACE(width);
    std::string joined;
    for (const std::string& line : wrap_keeping_blanks(text, width)) {
      // An empty row would mean a break that carries nothing. The joined text would not show it,
      // so it is checked separately.
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(Wrap, KeepingBlanksMeasuresTextAsItIsDrawn) {
  // Control characters and line breaks are drawn as one replacement character each; counted
  // as nothing, they made rows overflow. Each file's first byte is the width.
  for (const char* file :
       {"ui/data/wrap_controls.bin", "ui/data/wrap_newlines.bin", "ui/data/wrap_carriage_return_pairs.bin"}) {
    SCOPED_TRACE(file);
    const std::string bytes = kestrel::test_files::data_text(file);
    // The cast to unsigned char keeps a first byte above 127 positive, so widths up to 255 are
    // possible.
    const std::size_t width = static_cast<unsigned char>(bytes[0]);
    const std::string text = bytes.substr(1);
    std::string joined;
    for (const std::string& line : wrap_keeping_blanks(text, width)) {
      joined += line;
      const std::string drawn = text::terminal_safe(line);
      // next_grapheme_end from 0 reaching the end means the row is one cluster, the only case
      // allowed to overflow the width.
      EXPECT_TRUE(text::display_width(drawn) <= width || text::next_grapheme_end(line, 0) == line.size())
          << drawn;
    }
    EXPECT_EQ(joined, text);
  }
  // Each \x01 is drawn as one column. At width 3, three of them fill a row, and the fourth starts
  // the next with "ab". The literal is split so that "ab" is not read as part of the \x01 hex
  // escape.
  EXPECT_EQ(wrap_keeping_blanks("\x01\x01\x01\x01" "ab", 3), (std::vector<std::string>{"\x01\x01\x01", "\x01" "ab"}));
}

}  // namespace
}  // namespace kestrel::ui
