/*
 * Tests the text the chat types derive: user and channel display names, whether an attachment is
 * an image, system-message text, the nonce as text, and presence parsing. Each test runs a table
 * of cases under SCOPED_TRACE, so a failure names its row.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "platform/json/read.hpp"
#include "types/attachment.hpp"
#include "types/channel.hpp"
#include "types/message.hpp"
#include "types/presence.hpp"
#include "types/user.hpp"

namespace kestrel::types {
namespace {

// Builds a user with id "1" and the given names, leaving the last field empty.
User user(std::string username, std::optional<std::string> global_name = std::nullopt) {
  return User{"1", std::move(username), std::move(global_name), std::nullopt};
}

// display_name returns the global name whenever one is set, even if it is empty or padded. It
// falls back to the username only when the global name is absent.
TEST(UserDisplayName, GlobalNameWhenPresentEvenEmpty) {
  EXPECT_EQ(user("bob", "").display_name(), "");
  EXPECT_EQ(user("bob").display_name(), "bob");
  EXPECT_EQ(user("bob", " Bob ").display_name(), " Bob ");
}

TEST(ChannelDisplayName, NameThenRecipients) {
  struct Case {
    const char* name;
    std::optional<std::string> channel_name;
    std::optional<std::vector<User>> recipients;
    const char* expected;
  };
  // An empty name still counts as a name. Only a missing name falls back to the recipients, whose
  // display names are joined with ", " in order. An empty list joins to "", and only missing
  // recipients give "unknown".
  const Case cases[] = {
      {"empty name wins over recipients", "", std::vector<User>{user("ann")}, ""},
      {"name", "general", std::nullopt, "general"},
      {"no name, no recipients", std::nullopt, std::nullopt, "unknown"},
      {"no name, empty recipients", std::nullopt, std::vector<User>{}, ""},
      {"recipients in order", std::nullopt, std::vector<User>{user("ann", "Ann"), user("bob")},
       "Ann, bob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Channel channel;
    channel.name = c.channel_name;
    channel.recipients = c.recipients;
    EXPECT_EQ(channel.display_name(), c.expected);
  }
}

TEST(AttachmentIsImage, ContentTypeDecidesElseTheLoweredExtension) {
  struct Case {
    std::optional<std::string> content_type;
    const char* filename;
    bool image;
  };
  // A content type, when present, decides alone: a case-sensitive "image/" prefix means an image,
  // and even an empty type rules out the filename. Without one, the text after the last dot is
  // lowered and compared with png, jpg, jpeg, gif, webp and bmp. A name with no dot never matches,
  // but ".gif" does.
  const Case cases[] = {
      {"image/png", "notes.txt", true},
      {"image/", "x", true},
      {"application/octet-stream", "photo.png", false},
      {"IMAGE/PNG", "photo.png", false},
      {"", "photo.png", false},
      {std::nullopt, "PHOTO.JPEG", true},
      {std::nullopt, "x.WebP", true},
      {std::nullopt, "a.jpg", true},
      {std::nullopt, "a.GIF", true},
      {std::nullopt, "a.bmp", true},
      {std::nullopt, ".gif", true},
      {std::nullopt, "png", false},
      {std::nullopt, "gif", false},
      {std::nullopt, "photo.png.txt", false},
      {std::nullopt, "photo.tiff", false},
      {std::nullopt, "photo.pn", false},
      {std::nullopt, "", false},
      {std::nullopt, "\xc3\x89t\xc3\xa9.PNG", true},  // Été.PNG
      {std::nullopt, "x.P\xc3\x91G", false},          // the Ñ lowers to ñ, not n
      {std::nullopt, "x.\xe2\x84\xaaPG", false},      // the Kelvin sign lowers to k
      {std::nullopt, "x.G\xc4\xb0" "F", false},       // İ lowers to i and a combining dot
      {std::nullopt, "\xe5\x86\x99\xe7\x9c\x9f.JPEG", true},  // 写真.JPEG
      {std::nullopt, "\xce\xa3.WEBP", true},               // Σ.WEBP: a final sigma before the extension
  };
  // In the non-ASCII rows, letters in the name before the dot do not affect the extension.
  // Extension letters are lowered by full Unicode rules: Ñ, the Kelvin sign and İ lower to ñ, k
  // and i plus a combining dot, and none of these gives a listed extension.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename);
    Attachment a;
    a.filename = c.filename;
    a.content_type = c.content_type;
    EXPECT_EQ(a.is_image(), c.image);
  }
}

TEST(MessageSystemText, EveryType) {
  Message m;
  m.author = user("ann", "Ann");
  struct Case {
    int type;
    std::optional<std::string> text;
  };
  // Types 0, 19 and 20 give no text. Other types name the author by display name where their text
  // does, and boosts 8 to 11 share one text. Types without their own text (13, 14, 17, 23, 25 and
  // 255 here) fall back to "(system message · type N)".
  const Case cases[] = {
      {0, std::nullopt},
      {19, std::nullopt},
      {20, std::nullopt},
      {1, "Ann added someone to the group"},
      {2, "Ann removed someone from the group"},
      {3, "Ann started a call"},
      {4, "Ann renamed the channel"},
      {5, "Ann changed the channel icon"},
      {6, "Ann pinned a message"},
      {7, "Ann joined the server"},
      {8, "Ann just boosted the server"},
      {9, "Ann just boosted the server"},
      {10, "Ann just boosted the server"},
      {11, "Ann just boosted the server"},
      {12, "Ann followed an announcement channel"},
      {13, "(system message · type 13)"},
      {14, "(system message · type 14)"},
      {17, "(system message · type 17)"},
      {18, "Ann started a thread"},
      {21, "started thread"},
      {22, "(invite reminder)"},
      {23, "(system message · type 23)"},
      {24, "auto-moderation action"},
      {25, "(system message · type 25)"},
      {255, "(system message · type 255)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    m.type = static_cast<std::uint8_t>(c.type);
    EXPECT_EQ(m.system_text(), c.text);
  }
}

TEST(MessageNonceStr, TextOfStringsAndNumbersOnly) {
  struct Case {
    const char* name;
    std::optional<boost::json::value> nonce;
    std::optional<std::string> text;
  };
  // Only strings and numbers give text. Integers appear as written, an unsigned value above the
  // signed 64-bit range appears in full, and a whole double keeps its fraction, so 3.0 stays
  // "3.0". Booleans, arrays and objects give none.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"string", boost::json::value("0a1b"), "0a1b"},
      {"empty string", boost::json::value(""), ""},
      {"integer", boost::json::value(42), "42"},
      {"negative", boost::json::value(-7), "-7"},
      {"unsigned above i64", boost::json::value(18446744073709551615ull), "18446744073709551615"},
      {"fraction", boost::json::value(1.5), "1.5"},
      {"whole double", boost::json::value(3.0), "3.0"},
      {"boolean", boost::json::value(true), std::nullopt},
      {"array", boost::json::value(boost::json::array{1}), std::nullopt},
      {"object", boost::json::value(boost::json::object{{"a", 1}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message m;
    // Each present nonce is read through json::from_value, and every case is expected to read as a
    // Nonce.
    if (c.nonce) m.nonce = json::from_value<types::Nonce>(*c.nonce).value();
    EXPECT_EQ(m.nonce_str(), c.text);
  }
}

TEST(PresenceFromStr, ExactNamesOnly) {
  struct Case {
    const char* status;
    Presence presence;
  };
  // Matching is exact and case-sensitive. Any other text, including an empty, padded or
  // capitalised name or "invisible", gives Offline.
  const Case cases[] = {
      {"online", Presence::Online}, {"idle", Presence::Idle},     {"dnd", Presence::Dnd},
      {"offline", Presence::Offline}, {"", Presence::Offline},    {"Online", Presence::Offline},
      {"ONLINE", Presence::Offline}, {"online ", Presence::Offline}, {"d nd", Presence::Offline},
      {"invisible", Presence::Offline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(Presence::from_str(c.status), c.presence);
  }
  // These checks pin Presence to one byte and Dnd to the value 2.
  EXPECT_EQ(sizeof(Presence), 1u);
  EXPECT_EQ(static_cast<int>(Presence::Dnd), 2);
}

}  // namespace
}  // namespace kestrel::types
