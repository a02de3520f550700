/*
 * Tests the record readers for messages, users, channels, guilds and profiles, mostly through
 * read_both, whose result holds one record read from the JSON text (.text) and one read from the
 * value parsed from that text (.value), so each case checks both paths at once. Accepted inputs
 * are checked for their defaults and fields, and refused ones for the exact error message. A
 * randomized test damages a valid reply thousands of times and requires the two paths to agree.
 * Others cover the positional array form, the 256-character cut of names, and deep copies of
 * records.
 */
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "json/read_both.hpp"
#include "support/data_file.hpp"
#include "platform/json/write.hpp"
#include "types/record_readers.hpp"

namespace kestrel::types {
namespace {

using testing::both_read;
using testing::both_refuse;
using testing::read_both;

// Author fragment with only id and username, which the User tests show is enough for a User; it is
// spliced in as a key-value pair, not a whole object.
constexpr const char* author = R"("author":{"id":"3","username":"ann"})";

// Builds a message with only id, channel_id, author and timestamp and appends extra before the
// closing brace, so extra must start with a comma: message_with(",\"type\":7") ends in
// ...+00:00","type":7}.
std::string message_with(const std::string& extra) {
  return std::string(R"({"id":"1","channel_id":"2",)") + author + R"(,"timestamp":"2024-01-01T00:00:00+00:00")" +
         extra + "}";
}

TEST(ReadMessage, DefaultsAndRefusals) {
  // With none of the optional keys present, every defaulted field must come out at its default on
  // both paths.
  const auto plain = read_both<Message>(message_with(""));
  ASSERT_TRUE(both_read(plain));
  EXPECT_EQ(plain.text->content, "");
  EXPECT_EQ(plain.text->type, 0);
  EXPECT_TRUE(plain.text->attachments.empty());
  EXPECT_FALSE(plain.text->nonce);
  EXPECT_FALSE(plain.text->pending);
  EXPECT_FALSE(plain.text->failed);

  struct Case {
    const char* name;
    const char* extra;
    const char* message;
  };
  // Each case adds one bad key and gives the exact message expected. type is read as u8, so 300
  // and -1 fall outside 0 to 255. In the last case the expected message names only the string
  // type, not the string pending or the numeric failed.
  const Case refused[] = {
      {"content null", R"(,"content":null)", "invalid type: null, expected a string"},
      {"type 300", R"(,"type":300)", "invalid value: integer `300`, expected u8"},
      {"type -1", R"(,"type":-1)", "invalid value: integer `-1`, expected u8"},
      {"attachments null", R"(,"attachments":null)", "invalid type: null, expected a sequence"},
      {"attachment without url", R"(,"attachments":[{"id":"9","filename":"a.png"}])",
       "missing field `url`"},
      {"local marks are not keys", R"(,"pending":"yes","failed":1,"type":"0")",
       "invalid type: string \"0\", expected u8"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(both_refuse(read_both<Message>(message_with(c.extra)), c.message));
  }
}

TEST(ReadMessage, NonceIsKeptAsItsStringOrNumber) {
  using types::Nonce;
  struct Case {
    const char* extra;
    std::optional<Nonce> nonce;
  };
  // Absent and null both give no nonce. A string stays a string kind, and numbers keep their
  // literal text: 1234567890123, past 32 bits, and 6e-29 are both kept exactly as written.
  const Case cases[] = {
      {"", std::nullopt},
      {R"(,"nonce":null)", std::nullopt},
      {R"(,"nonce":"0a1b")", Nonce::string("0a1b")},
      {R"(,"nonce":1234567890123)", Nonce{Nonce::Kind::number, "1234567890123"}},
      {R"(,"nonce":6e-29)", Nonce{Nonce::Kind::number, "6e-29"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    const auto both = read_both<Message>(message_with(c.extra));
    ASSERT_TRUE(both_read(both));
    EXPECT_EQ(both.text->nonce, c.nonce);
  }
  // A nonce of "0e400" once read as NaN: it is zero, as written; one past a double's range
  // is refused.
  const auto zero = read_both<Message>(kestrel::test_files::data_text("json/data/message_nonce_0e400.json"));
  ASSERT_TRUE(both_read(zero));
  // nonce_str renders the number read from the data file.
  EXPECT_EQ(zero.text->nonce_str(), "0.0");
  // 1e400 overflows a double, so both paths refuse the whole message; only the refusal is checked,
  // not its text.
  const auto huge = read_both<Message>(message_with(R"(,"nonce":1e400)"));
  EXPECT_FALSE(huge.text);
  EXPECT_FALSE(huge.value);
}

TEST(ReadMessage, SkipsUnknownKeysWithLargeValues) {
  // Keys the reader does not hold, with nested arrays, objects and a referenced_message whose
  // author is null, must be skipped whole and must not disturb content, which comes after them.
  const auto both = read_both<Message>(message_with(
      R"(,"embeds":[{"fields":[{"name":"id","value":"x"}],"thumbnail":{"url":"u"}}],)"
      R"("flags":4,"mentions":[],"referenced_message":{"id":"0","author":null},"content":"hi")"));
  ASSERT_TRUE(both_read(both));
  EXPECT_EQ(both.text->content, "hi");
  EXPECT_EQ(both.text->id, "1");
}

TEST(ReadMessages, OneBadMessageFailsTheList) {
  const std::string good = message_with("");
  // The second element lacks timestamp; the refusal must come whatever the element's position,
  // first, middle or last.
  const std::string no_timestamp = std::string(R"({"id":"5","channel_id":"2",)") + author + "}";
  EXPECT_TRUE(both_refuse(read_both<std::vector<Message>>("[" + good + "," + no_timestamp + "," +
                                                          good + "]"),
                          "missing field `timestamp`"));
  const auto r = read_messages("[" + good + "," + no_timestamp + "]");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().chain().starts_with("missing field `timestamp` at line 1 column "));
  ASSERT_TRUE(read_messages("[" + good + "," + good + "]"));
  // Two good messages read as a list of exactly two.
  EXPECT_EQ(read_messages("[" + good + "," + good + "]")->size(), 2u);
}

// Damaged replies: whatever the text path decides, the value path decides the same for the
// value parsed from that text, with the same message (repeated keys aside, which only text sees).
TEST(ReadMessages, BothPathsAgreeOnDamagedReplies) {
  // The base reply mixes many JSON kinds, with nested arrays, an escaped é, a float, null and a
  // positional message at the end, so random edits land in varied syntax.
  const std::string reply =
      "[" + message_with(R"(,"nonce":[1,{"a":2}],"type":7,"content":"h\u00e9llo",)"
                         R"("attachments":[{"id":"9","filename":"f.png","url":"u","size":12}],)"
                         R"("embeds":[{"x":[1,2.5,{"y":null}]}])") +
      R"(,["1","2",["3","a"],"","t",null,0,[]]])";
  // Edit characters are JSON punctuation, digits, letters of the literals, a backslash and u for
  // escapes, and two bytes above 0x7F that can make the text invalid UTF-8.
  const std::string alphabet = "[]{}\",:0123456789.-eE nulltruefalse\\u\xff\xc3";
  // A fixed seed makes the 5000 damaged texts the same on every run, so a failure reproduces.
  std::mt19937 rng(7);
  int compared = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string text = reply;
    // One to three edits per text; the loop stops if erasing empties the text, since the position
    // is taken modulo its size.
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !text.empty(); --edits) {
      const std::size_t pos = rng() % text.size();
      const char c = alphabet[rng() % alphabet.size()];
      // An edit replaces one byte, erases one to three bytes (erase stops at the end), or inserts
      // one byte.
      switch (rng() % 3) {
        case 0: text[pos] = c; break;
        case 1: text.erase(pos, 1 + rng() % 3); break;
        default: text.insert(pos, 1, c);
      }
    }
    SCOPED_TRACE(text);
    const auto from_text = read_messages(text);
    const auto parsed = json::parse(text);
    // Text that does not parse as JSON must also be refused by the text reader; there is no value
    // to compare it with.
    if (!parsed) {
      ASSERT_FALSE(from_text);
      continue;
    }
    const auto from_value = messages_from(*parsed);
    // These texts are skipped before they are counted as compared.
    if (!from_text && from_text.error().chain().starts_with("duplicate field")) continue;
    ++compared;
    // Both paths must accept or refuse together. On acceptance the lists must be equal; on refusal
    // the text error must be the value error followed by " at line ".
    ASSERT_EQ(bool(from_text), bool(from_value));
    if (from_text) {
      ASSERT_EQ(*from_text, *from_value);
    } else {
      ASSERT_TRUE(from_text.error().chain().starts_with(from_value.error().chain() + " at line "));
    }
  }
  // More than a tenth of the 5000 texts must reach the comparison.
  EXPECT_GT(compared, 500);  // the damage must leave enough parseable texts to compare
}

TEST(ReadUser, KeysArrayFormAndIds) {
  // A null global_name reads as absent, the same as leaving it out.
  const auto nulled = read_both<User>(R"({"id":"1","username":"bob","global_name":null})");
  ASSERT_TRUE(both_read(nulled));
  EXPECT_FALSE(nulled.text->global_name);

  // Array form: id, then username, with the two later fields left out and read as nullopt.
  const auto pair = read_both<User>(R"(["1","bob"])");
  ASSERT_TRUE(both_read(pair));
  EXPECT_EQ(*pair.text, (User{"1", "bob", std::nullopt, std::nullopt}));

  // Ids must be strings; a numeric id is refused on both paths.
  EXPECT_TRUE(both_refuse(read_both<User>(R"({"id":1,"username":"bob"})"),
                          "invalid type: integer `1`, expected a string"));
  // Both too few and too many elements name the full count of 4.
  EXPECT_TRUE(both_refuse(read_both<User>(R"(["1"])"),
                          "invalid length 1, expected struct User with 4 elements"));
  EXPECT_TRUE(both_refuse(read_both<User>(R"(["1","b","c","d","e"])"),
                          "invalid length 5, expected struct User with 4 elements"));
  EXPECT_TRUE(both_refuse(read_both<User>(R"(true)"),
                          "invalid type: boolean `true`, expected struct User"));

  // With id repeated, the text path refuses, while the value path reads and keeps the later id
  // "2".
  const auto repeated = read_both<User>(R"({"id":"1","id":"2","username":"bob"})");
  EXPECT_FALSE(repeated.text);
  ASSERT_TRUE(repeated.value);
  EXPECT_EQ(repeated.value->id, "2");
}

TEST(ReadChannel, PresenceOfItsKeys) {
  // type is required, and an object with only id is refused.
  EXPECT_TRUE(both_refuse(read_both<Channel>(R"({"id":"1"})"), "missing field `type`"));
  // position may be negative, and a null recipients reads as absent.
  const auto both = read_both<Channel>(R"({"id":"1","type":0,"position":-3,"recipients":null})");
  ASSERT_TRUE(both_read(both));
  EXPECT_EQ(both.text->position, -3);
  EXPECT_FALSE(both.text->recipients);

  // An empty recipients array is kept as present but empty, unlike null.
  const auto empty = read_both<Channel>(R"({"id":"1","type":1,"recipients":[]})");
  ASSERT_TRUE(both_read(empty));
  ASSERT_TRUE(empty.text->recipients);
  EXPECT_TRUE(empty.text->recipients->empty());

  // Positionally the name comes before the type and may be null, but not be left out.
  const auto positional = read_both<Channel>(R"(["1",null,3])");
  ASSERT_TRUE(both_read(positional));
  EXPECT_EQ(positional.text->type, 3);
  // Even with the name given as null, two elements stop before the type.
  EXPECT_TRUE(both_refuse(read_both<Channel>(R"(["1",null])"),
                          "invalid length 2, expected struct Channel with 8 elements"));
}

// For each record, the array holding exactly its required leading elements reads, and one element
// fewer is refused with the record's full positional length. For example, Attachment's ["1","f"]
// gives "invalid length 2, expected struct Attachment with 8 elements".
TEST(ReadRecords, RequiredLeadingElementsOfTheArrayForm) {
  struct Case {
    const char* name;
    const char* just_enough;
    const char* one_short;
    const char* positional;
  };
  const Case cases[] = {
      {"Message", R"(["1","2",["3","a"],"","t"])", R"(["1","2",["3","a"],""])",
       "struct Message with 9 elements"},
      {"Attachment", R"(["1","f","u"])", R"(["1","f"])", "struct Attachment with 8 elements"},
      {"Guild", R"(["1","g"])", R"(["1"])", "struct Guild with 2 elements"},
      {"MutualGuild", R"(["1"])", R"([])", "struct MutualGuild with 2 elements"},
      {"UserProfile", R"([["1","a"]])", R"([])", "struct UserProfile with 4 elements"},
  };
  // check is generic: the record type comes from a default-constructed tag argument, so one lambda
  // serves all five records.
  auto check = [](const auto& tag, const Case& c) {
    using T = std::decay_t<decltype(tag)>;
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(both_read(read_both<T>(c.just_enough)));
    // The length in the expected message is computed by parsing one_short with Boost.JSON and
    // counting its elements.
    EXPECT_TRUE(both_refuse(read_both<T>(c.one_short),
                            std::string("invalid length ") +
                                std::to_string(boost::json::parse(c.one_short).as_array().size()) +
                                ", expected " + c.positional));
  };
  check(Message{}, cases[0]);
  check(Attachment{}, cases[1]);
  check(Guild{}, cases[2]);
  check(MutualGuild{}, cases[3]);
  check(UserProfile{}, cases[4]);

  // Records without a required field read from any shorter array.
  EXPECT_TRUE(both_read(read_both<GuildInfo>("[]")));
  // A record with no required field also reads from a one-element array.
  EXPECT_TRUE(both_read(read_both<UserProfileBody>(R"(["bio"])")));
  // An array that is too long is still refused; GuildInfo has 3 positions.
  EXPECT_TRUE(both_refuse(read_both<GuildInfo>(R"([1,2,"three",4])"),
                          "invalid length 4, expected struct GuildInfo with 3 elements"));
  // Message content must then be a string: its default applies only when left out.
  EXPECT_TRUE(both_refuse(read_both<Message>(R"(["1","2",["3","a"],null,"t"])"),
                          "invalid type: null, expected a string"));
}

TEST(ReadProfile, DefaultedBodyAndGuilds) {
  // Only user is given: user_profile defaults to an empty body and mutual_guilds to an empty list.
  const auto bare = read_user_profile(R"({"user":{"id":"1","username":"a"}})");
  ASSERT_TRUE(bare) << bare.error().chain();
  EXPECT_EQ(bare->user_profile, UserProfileBody{});
  EXPECT_TRUE(bare->mutual_guilds.empty());

  const auto full = read_user_profile(R"({"user":{"id":"1","username":"a"},"premium_since":null,
      "user_profile":{"bio":"hi","accent_color":16711680,"pronouns":null},
      "mutual_guilds":[{"id":"7","nick":"n"},{"id":"8"}]})");
  ASSERT_TRUE(full) << full.error().chain();
  EXPECT_EQ(full->user_profile.accent_color, 16711680u);
  // A guild without nick gets nullopt, and the accent colour is read as unsigned.
  EXPECT_EQ(full->mutual_guilds, (std::vector<MutualGuild>{{"7", "n"}, {"8", std::nullopt}}));

  // Null is not the same as leaving a key out: a null user_profile or mutual_guilds is refused
  // rather than defaulted.
  EXPECT_TRUE(both_refuse(
      read_both<UserProfile>(R"({"user":{"id":"1","username":"a"},"user_profile":null})"),
      "invalid type: null, expected struct UserProfileBody"));
  EXPECT_TRUE(both_refuse(
      read_both<UserProfile>(R"({"user":{"id":"1","username":"a"},"mutual_guilds":null})"),
      "invalid type: null, expected a sequence"));
}

TEST(ReadGuilds, ListsAndCounts) {
  // An empty object reads as a default GuildInfo.
  const auto info = read_guild_info("{}");
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, GuildInfo{});
  const auto named = read_guild_info(R"({"id":"3","name":"three","approximate_member_count":5,"features":[]})");
  ASSERT_TRUE(named) << named.error().chain();
  // id and features are not held by GuildInfo; the count 5 and the name "three" land in its first
  // and third fields.
  EXPECT_EQ(*named, (GuildInfo{5, std::nullopt, "three"})) << "the name, for a server not listed yet";
  // Object and array forms may be mixed in one guild list, and the object's icon is not kept.
  const auto guilds = read_guilds(R"([{"id":"1","name":"a","icon":null},["2","b"]])");
  ASSERT_TRUE(guilds) << guilds.error().chain();
  EXPECT_EQ(*guilds, (std::vector<Guild>{{"1", "a"}, {"2", "b"}}));
  const auto not_a_list = read_guilds(R"({"id":"1","name":"a"})");
  ASSERT_FALSE(not_a_list);
  EXPECT_EQ(not_a_list.error().chain(),
            "invalid type: map, expected a sequence at line 1 column 1");
}

TEST(ReadValue, NamedReadersFromParsedValues) {
  const auto v = json::parse(message_with(R"(,"attachments":[{"id":"9","filename":"f","url":"u"}])"));
  ASSERT_TRUE(v);
  const auto m = message_from(*v);
  ASSERT_TRUE(m) << m.error().chain();
  EXPECT_EQ(m->author.username, "ann");
  ASSERT_EQ(m->attachments.size(), 1u);
  // Readers applied to inner values must agree with the same parts read inside the whole message.
  EXPECT_EQ(m->attachments[0], *attachment_from(v->at("attachments").at(0)));
  EXPECT_EQ(m->author, *user_from(v->at("author")));
  EXPECT_FALSE(channel_from(*v));  // a message lacks "type"
  // messages_from accepts a Boost.JSON array built from two copies of the message value.
  EXPECT_TRUE(messages_from(boost::json::array{*v, *v}));
  // A JSON string is not a guild.
  EXPECT_FALSE(guild_from(boost::json::value("x")));
}

// Every name the service sends is cut at 256 characters as it is read, whichever reader reads
// it and however deep it sits, attachments' file names among them, and holds a buffer of its
// cut alone, not the megabyte it was read into; shorter ones, and texts that are no names, stay
// whole.
TEST(ReadRecords, NamesAreCutAt256CharactersAndKeepOnlyTheirCut) {
  std::string long_name;  // a megabyte of one- and two-byte characters
  while (long_name.size() < (std::size_t{1} << 20)) long_name += "aé";
  std::string cut;
  // cut is the first 256 characters of long_name: 128 pairs, 384 bytes, so the cut counts
  // characters, not bytes.
  for (int i = 0; i < 256; ++i) cut += i % 2 ? "é" : "a";
  // Sizes, not texts: a failure must not print a megabyte.
  const auto expect_cut = [&](const std::optional<std::string>& name, std::string_view where) {
    ASSERT_TRUE(name) << where;
    EXPECT_TRUE(*name == cut) << where << ": " << name->size() << " bytes kept";
    // A capacity under twice the cut's 384 bytes shows the string was shrunk, not left holding the
    // megabyte it was read into.
    EXPECT_LT(name->capacity(), 2 * cut.size()) << where << ": holds a buffer of " << name->capacity();
  };
  // n is long_name as a JSON string literal, spliced into every name slot below.
  const std::string n = '"' + long_name + '"';
  const std::string user = R"({"id":"3","username":)" + n + R"(,"global_name":)" + n + "}";
  const std::string attachment = R"({"id":"9","url":"https://cdn/f","filename":)" + n + "}";
  // content also gets the long text, to show that it is not cut.
  const std::string message = R"({"id":"1","channel_id":"2","author":)" + user + R"(,"content":)" + n +
                              R"(,"timestamp":"2024-01-01T00:00:00+00:00","attachments":[)" + attachment + "]}";
  const std::string channel = R"({"id":"4","type":3,"name":)" + n + R"(,"recipients":[)" + user + "]}";

  // Each record is read by both its text reader and its value reader.
  const auto read_user_value = user_from(*json::parse(user));
  const auto by_text = read_user(user);
  ASSERT_TRUE(read_user_value && by_text);
  for (const User* u : {&*read_user_value, &*by_text}) {
    expect_cut(u->username, "user name");
    expect_cut(u->global_name, "display name");
  }
  const auto m = read_messages("[" + message + "]");
  const auto live = message_from(*json::parse(message));
  const auto alone = attachment_from(*json::parse(attachment));
  ASSERT_TRUE(m && live && alone);
  for (const Message* read : {&m->front(), &*live}) {
    expect_cut(read->author.username, "author");
    ASSERT_EQ(read->attachments.size(), 1u);
    expect_cut(read->attachments.front().filename, "file name");
    EXPECT_TRUE(read->content == long_name) << "a message's text is no name";
  }
  expect_cut(alone->filename, "file name of an attachment read alone");
  const auto c = read_channels("[" + channel + "]");
  ASSERT_TRUE(c);
  expect_cut(c->front().name, "channel name");
  expect_cut(c->front().recipients->front().username, "recipient");
  const auto g = read_guilds(R"([{"id":"1","name":)" + n + "}]");
  const auto info = read_guild_info(R"({"name":)" + n + "}");
  const auto profile = read_user_profile(R"({"user":)" + user + R"(,"mutual_guilds":[{"id":"1","nick":)" + n + "}]}");
  ASSERT_TRUE(g && info && profile);
  expect_cut(g->front().name, "server name");
  expect_cut(info->name, "server name of its counts");
  expect_cut(profile->user.global_name, "profiled user");
  expect_cut(profile->mutual_guilds.front().nick, "nickname");

  // A name of exactly 256 characters is kept as it is.
  const auto short_name = read_user(R"({"id":"3","username":")" + cut + R"("})");
  ASSERT_TRUE(short_name);
  EXPECT_EQ(short_name->username, cut);
}

TEST(Records, CopiesAreDeep) {
  // Copying a Channel copies its recipients: renaming the copy's recipient must leave the
  // original's "bob".
  Channel dm;
  dm.id = "1";
  dm.recipients = std::vector<User>{{"2", "bob", std::nullopt, std::nullopt}};
  Channel copy = dm;
  copy.recipients->front().username = "eve";
  EXPECT_EQ(dm.recipients->front().username, "bob");
}

}  // namespace
}  // namespace kestrel::types
