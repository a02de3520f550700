#include <gtest/gtest.h>

#include "ui/mentions.hpp"
#include "ui/message_rows.hpp"
#include "ui/truncate.hpp"
#include "ui/wrap.hpp"

#include "platform/text/graphemes.hpp"
#include "platform/text/terminal_safe.hpp"
#include "support/data_file.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using testing::user;

TEST(Truncate, CutsByCharactersWithAnEllipsis) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* expected;
  } cases[] = {
      {"abc", 0, ""},         {"", 0, ""},          {"abc", 3, "abc"},
      {"abcd", 3, "ab…"},     {"abcd", 1, "…"},     {"日本語x", 3, "日本…"},
      {"héllo", 5, "héllo"},  {"héllo!", 5, "héll…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.n));
    EXPECT_EQ(truncate(c.text, c.n), c.expected);
  }
}

TEST(WrapStr, WrapsWordsByDisplayWidthKeepingEveryCharacter) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty text", "", 10, {""}},
      {"zero width", "hello world", 0, {"hello world"}},
      {"fits", "hello world", 20, {"hello world"}},
      {"breaks between words", "one two three", 8, {"one two ", "three"}},
      {"trailing blanks stay", "ab  cd", 4, {"ab  ", "cd"}},
      {"long word split", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"long word after a short one", "ab abcdefgh", 4, {"ab ", "abcd", "efgh"}},
      {"the remainder of a split word goes on", "abcdef gh", 4, {"abcd", "ef ", "gh"}},
      {"wide characters count two", "日本語", 4, {"日本", "語"}},
      {"a character wider than the width still gets a line", "日本語", 1, {"日", "本", "語"}},
      {"combining marks stay with their letter", "a\u0301bc", 2, {"a\u0301b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_str(c.text, c.width), c.lines);
  }
}

TEST(WrapStr, LosesNothingOfALongText) {
  const std::string text = "the quick brown fox jumps over the lazy dog; supercalifragilistic 日本語のテキスト";
  for (std::size_t width = 1; width <= 12; ++width) {
    SCOPED_TRACE(width);
    std::string joined;
    for (const std::string& line : wrap_str(text, width)) {
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(WrapStr, MeasuresTextAsItIsDrawn) {
  // Control characters and line breaks are drawn as one replacement character each; counted
  // as nothing, they made rows overflow. Each file's first byte is the width.
  for (const char* file :
       {"ui/data/wrap_controls.bin", "ui/data/wrap_newlines.bin", "ui/data/wrap_carriage_return_pairs.bin"}) {
    SCOPED_TRACE(file);
    const std::string bytes = kestrel::test_files::data_text(file);
    const std::size_t width = static_cast<unsigned char>(bytes[0]);
    const std::string text = bytes.substr(1);
    std::string joined;
    for (const std::string& line : wrap_str(text, width)) {
      joined += line;
      const std::string drawn = text::terminal_safe(line);
      EXPECT_TRUE(text::display_width(drawn) <= width || text::next_grapheme_end(line, 0) == line.size())
          << drawn;
    }
    EXPECT_EQ(joined, text);
  }
  EXPECT_EQ(wrap_str("\x01\x01\x01\x01" "ab", 3), (std::vector<std::string>{"\x01\x01\x01", "\x01" "ab"}));
}

TEST(RewriteMentions, NamesKnownUsersAndKeepsDigitsOfOthers) {
  app::TextMap<types::User> users;
  users["123"] = user("123", "ann_user", "Ann");
  users["7"] = user("7", "bob");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"hi <@123>!", "hi @Ann!"},
      {"<@!123> and <@7>", "@Ann and @bob"},
      {"role <@&55>", "role @55"},
      {"unknown <@999>", "unknown @999"},
      {"<@>", "<@>"},
      {"<@12a>", "<@12a>"},
      {"<@!>", "<@!>"},
      {"<@<@7>", "<@@bob"},
      {"a <@ b", "a <@ b"},
      {"<@123", "<@123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rewrite_mentions(c.text, users), c.expected);
  }
}

TEST(MessageTime, ShowsTheHourInTheTimestampsOwnOffset) {
  EXPECT_EQ(message_time("2024-05-01T12:30:00+02:00"), "12:30");
  EXPECT_EQ(message_time("2024-05-01T23:59:59.123456-05:00"), "23:59");
  EXPECT_EQ(message_time("2024-05-01T07:05:00Z"), "07:05");
  EXPECT_EQ(message_time("yesterday"), "");
}

TEST(AttachmentLabel, ShowsWholeKilobytesOnly) {
  types::Attachment file;
  file.filename = "notes.txt";
  EXPECT_EQ(attachment_label(file), "📎 notes.txt");
  file.size = 1023;
  EXPECT_EQ(attachment_label(file), "📎 notes.txt");
  file.size = 2048;
  EXPECT_EQ(attachment_label(file), "📎 notes.txt (2 KB)");
  file.filename = "cat.PNG";
  file.size = 5000;
  EXPECT_EQ(attachment_label(file), "🖼 cat.PNG (4 KB)");
}

}  // namespace
}  // namespace kestrel::ui
