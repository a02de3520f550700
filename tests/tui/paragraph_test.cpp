/*
 * Tests how Paragraph draws text: alignment, word wrapping, scrolling, layered styles and the
 * replacing of control characters. The drawn helper renders into a fresh buffer of the given size
 * and returns its rows as strings, so each case checks what every cell shows, blanks included.
 */
#include "platform/tui/paragraph.hpp"

#include <gtest/gtest.h>

#include "support/buffer_view.hpp"

namespace kestrel::tui {
namespace {

using test::expect_rows;

std::vector<std::string> drawn(const Paragraph& p, int width, int height) {
  Buffer buf(Rect{0, 0, width, height});
  p.render(buf.area(), buf);
  return test::rows(buf);
}

TEST(Paragraph, AlignmentAndOverWideLines) {
  struct Case {
    const char* name;
    Alignment alignment;
    std::vector<std::string> rows;
  };
  // The second line is wider than the area: whatever the alignment it starts at the left edge
  // and is cut at the right.
  const Case cases[] = {
      {"left", Alignment::Left, {"ab    ", "abcdef", "日本  "}},
      {"centre", Alignment::Center, {"  ab  ", "abcdef", " 日本 "}},
      {"right", Alignment::Right, {"    ab", "abcdef", "  日本"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Paragraph p(Text{Line("ab"), Line("abcdefgh"), Line("日本")});
    // Paragraph(p) copies the base paragraph, so each case aligns its own copy. 日本 is four columns
    // wide, so centring it in six columns leaves one blank on each side.
    EXPECT_EQ(drawn(Paragraph(p).alignment(c.alignment), 6, 3), c.rows);
  }
}

TEST(Paragraph, CentringDropsTheOddColumn) {
  // Three columns of text in six leave three blanks: one goes to the left and two to the right.
  EXPECT_EQ(drawn(Paragraph(Text{Line("abc")}).alignment(Alignment::Center), 6, 1),
            (std::vector<std::string>{" abc  "}));
}

TEST(Paragraph, ALinesOwnAlignmentWins) {
  // The first line's right alignment overrides the paragraph's centring. The second line has none
  // of its own, so it is centred: "b" in three columns sits at x 1.
  const Paragraph p(Text{Line("a").aligned(Alignment::Right), Line("b")});
  EXPECT_EQ(drawn(Paragraph(p).alignment(Alignment::Center), 3, 2), (std::vector<std::string>{"  a", " b "}));
}

TEST(Paragraph, WordWrapping) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> rows;
  };
  // Take "   indented text" at width 10: the three leading blanks stay, and "indented" does not
  // fit the seven columns left, so it is broken at the edge. In 日本語テキスト at width 5 each character
  // is two columns wide, so two fit per row and the fifth column stays blank.
  const Case cases[] = {
      {"breaks between words", "the quick brown fox", 10, {"the quick ", "brown fox ", "          "}},
      {"leading blanks are kept", "   indented text", 10, {"   indente", "d text    ", "          "}},
      {"leading blanks of a short word", "  ab cd", 5, {"  ab ", "cd   ", "     "}},
      {"a word longer than the width is broken", "abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
      {"blanks at a break are dropped", "aaaa     bbbb", 5, {"aaaa ", "bbbb ", "     "}},
      {"wide characters wrap whole", "日本語テキスト", 5, {"日本 ", "語テ ", "キス "}},
      {"empty lines stay", "a\n\nb", 3, {"a  ", "   ", "b  "}},
      {"rows past the bottom are not drawn", "one two three four", 5, {"one  ", "two  ", "three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Text::from_lines splits at newlines, so "a\n\nb" gives an empty middle line that still takes
    // a row. Only three rows are drawn, so any later rows are cut.
    const Paragraph p = Paragraph(Text::from_lines(c.text)).wrap();
    EXPECT_EQ(drawn(p, c.width, 3), c.rows);
  }
}

TEST(Paragraph, WrappedLinesAreAligned) {
  // Each wrapped row is aligned on its own, so the short last row "cc" goes to the right edge.
  const Paragraph p = Paragraph(Text::from_lines("aa bb cc")).wrap().alignment(Alignment::Right);
  EXPECT_EQ(drawn(p, 5, 2), (std::vector<std::string>{"aa bb", "   cc"}));
}

TEST(Paragraph, ScrollAndLineCount) {
  // At width 5 the text wraps to "aa bb" and "cc dd"; at width 2, into four single words.
  // scroll(1) skips the first wrapped row, so "cc dd" is drawn at the top.
  const Paragraph p = Paragraph(Text::from_lines("aa bb cc dd")).wrap().scroll(1);
  EXPECT_EQ(p.line_count(5), 2);
  EXPECT_EQ(p.line_count(2), 4);
  EXPECT_EQ(drawn(p, 5, 2), (std::vector<std::string>{"cc dd", "     "}));
}

TEST(Paragraph, StylesLayerFromParagraphToSpan) {
  const Color a = Color::hex(0x111111), b = Color::hex(0x222222), c = Color::hex(0x333333);
  const Line line({Span("x"), Span("y", fg(c))}, fg(b).bold());
  Buffer buf(Rect{0, 0, 3, 1});
  // The paragraph gives background a, the line gives foreground b and bold, and span y replaces
  // only the foreground with c. The third cell holds no text, so it has only the paragraph's
  // style.
  Paragraph(Text{line}).style(bg(a)).render(buf.area(), buf);
  const test::Legend legend = {{'l', {b, a, Modifier::Bold}}, {'s', {c, a, Modifier::Bold}},
                               {'p', {Color::reset(), a, Modifier::None}}};
  EXPECT_EQ(test::look_rows(buf, legend), (std::vector<std::string>{"lsp"}));
}

TEST(Paragraph, ControlCharactersInTextAreReplacedBeforeMeasuring) {
  // An escape takes one column as U+FFFD, so the right alignment counts it.
  EXPECT_EQ(drawn(Paragraph(Text{Line("\x1b[m")}).alignment(Alignment::Right), 4, 1),
            (std::vector<std::string>{" \uFFFD[m"}));
}

}  // namespace
}  // namespace kestrel::tui
