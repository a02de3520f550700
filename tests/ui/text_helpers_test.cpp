/*
 * Checks the small text helpers behind message rows: truncation by character count, mention
 * rewriting, the clock time of a timestamp and an attachment's label, each through a table of
 * cases or direct checks.
 */
#include <gtest/gtest.h>

#include "ui/mentions.hpp"
#include "ui/message_rows.hpp"
#include "ui/truncate.hpp"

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
  // Counts are in characters, not bytes: "héllo" fits in 5 though é takes two bytes, and the "…"
  // uses one of the n, so n = 1 leaves only the "…".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.n));
    EXPECT_EQ(truncate(c.text, c.n), c.expected);
  }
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
  // Known ids take the display name if set, else the user name; unknown ids and roles keep their
  // digits, and malformed forms stay as written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rewrite_mentions(c.text, users), c.expected);
  }
}

TEST(MessageTime, ShowsTheHourInTheTimestampsOwnOffset) {
  // The hour and minute come as written in the string, with the offset not applied and any
  // fraction of a second ignored.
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
  // 5000 / 1024 is 4.88, shown as 4 because sizes round down; the extension check ignores case.
  EXPECT_EQ(attachment_label(file), "📷 cat.PNG (4 KB)");
}

}  // namespace
}  // namespace kestrel::ui
