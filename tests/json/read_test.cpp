/*
 * Tests the JSON record readers on two paths at once: read parses text straight into a type, and
 * from_value converts an already parsed boost::json value. read_both runs both on one text, so
 * both_read and both_refuse can require equal records or equal error messages. Types list their
 * keys through a json_record function giving each field's name and kind, and records also read
 * from an array in field order. Text-path errors end with a line and column that the value path
 * lacks. The limits on depth, number range, UTF-8 and surrogates hold on both paths.
 */
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "json/read_both.hpp"
#include "support/data_file.hpp"
#include "platform/json/read.hpp"
#include "platform/json/record.hpp"
#include "platform/json/write.hpp"

namespace kestrel::json {
namespace {

using testing::both_read;
using testing::both_refuse;
using testing::read_both;

// A small nested record with a required string and an optional number, used both as Probe's list
// element and as its nested field.
struct Inner {
  std::string a;
  std::optional<std::uint32_t> b;
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Lists Inner's keys in order, and that order is also the element order of its array form.
constexpr auto json_record(const Inner*) {
  return record("Inner", field<&Inner::a>("a"), field<&Inner::b>("b"));
}

// One field of every kind the readers know, required ones first.
struct Probe {
  std::string id;
  // An unsigned 8-bit field, so 255 reads while 256 and -1 are refused.
  std::uint8_t count = 0;
  std::optional<std::int32_t> level;
  std::optional<std::uint32_t> width;
  std::optional<std::uint64_t> big;
  // A defaulted field keeps none when its key is absent, but unlike an optional it refuses an
  // explicit null.
  std::string tag = "none";
  std::vector<Inner> items;
  // Keeps any JSON value as parsed, whatever its kind.
  std::optional<boost::json::value> raw;
  std::optional<Inner> inner;
  friend bool operator==(const Probe&, const Probe&) = default;
};

// Nine fields in this order. The array form needs at least the two required ones and at most nine
// elements, so ["a"] and an eleven-element array both fail on length.
constexpr auto json_record(const Probe*) {
  return record("Probe", field<&Probe::id>("id"), field<&Probe::count>("count"),
                field<&Probe::level>("level"), field<&Probe::width>("width"),
                field<&Probe::big>("big"), defaulted_field<&Probe::tag>("tag"),
                defaulted_field<&Probe::items>("items"), field<&Probe::raw>("raw"),
                field<&Probe::inner>("inner"));
}

// A Probe with only the required fields set and the rest at their defaults, which is what a text
// holding only id and count should read as.
Probe minimal(std::string id, std::uint8_t count) {
  Probe p;
  p.id = std::move(id);
  p.count = count;
  return p;
}

// Drops the value of a result and keeps only its error, so reads of different types can share one
// status check.
template <class T>
Status to_status(Result<T> r) {
  if (r) return {};
  return std::move(r).error();
}

struct Refused {
  const char* name;
  const char* text;
  const char* message;
};

TEST(ReadRecord, RefusesWhatBreaksAKeyRuleOnBothPaths) {
  const Refused cases[] = {
      {"required missing", R"({"count":1})", "missing field `id`"},
      {"second required missing", R"({"id":"a"})", "missing field `count`"},
      {"first missing in declaration order", R"({"tag":"x","level":2})", "missing field `id`"},
      {"required null", R"({"id":"a","count":null})", "invalid type: null, expected u8"},
      {"defaulted null", R"({"id":"a","count":1,"tag":null})",
       "invalid type: null, expected a string"},
      {"defaulted list null", R"({"id":"a","count":1,"items":null})",
       "invalid type: null, expected a sequence"},
      {"id as a number", R"({"id":5,"count":1})", "invalid type: integer `5`, expected a string"},
      {"u8 too large", R"({"id":"a","count":300})", "invalid value: integer `300`, expected u8"},
      {"u8 negative", R"({"id":"a","count":-1})", "invalid value: integer `-1`, expected u8"},
      {"u8 fraction", R"({"id":"a","count":1.0})",
       "invalid type: floating point `1.0`, expected u8"},
      {"u8 exponent", R"({"id":"a","count":1e2})",
       "invalid type: floating point `100.0`, expected u8"},
      {"u8 as a string", R"({"id":"a","count":"5"})",
       "invalid type: string \"5\", expected u8"},
      {"u8 as a boolean", R"({"id":"a","count":true})",
       "invalid type: boolean `true`, expected u8"},
      {"i32 too large", R"({"id":"a","count":1,"level":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {"i32 too small", R"({"id":"a","count":1,"level":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32"},
      {"u32 too large", R"({"id":"a","count":1,"width":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"u64 negative", R"({"id":"a","count":1,"big":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"optional of the wrong type", R"({"id":"a","count":1,"width":"3"})",
       "invalid type: string \"3\", expected u32"},
      {"nested record missing a field", R"({"id":"a","count":1,"inner":{"b":1}})",
       "missing field `a`"},
      {"list element broken", R"({"id":"a","count":1,"items":[{"a":"x"},{"a":2}]})",
       "invalid type: integer `2`, expected a string"},
      {"list as an object", R"({"id":"a","count":1,"items":{}})",
       "invalid type: map, expected a sequence"},
      {"record as a number", "5", "invalid type: integer `5`, expected struct Probe"},
      {"record as a string", R"("x")", "invalid type: string \"x\", expected struct Probe"},
      {"record as null", "null", "invalid type: null, expected struct Probe"},
      {"nested record as a list", R"({"id":"a","count":1,"inner":[]})",
       "invalid length 0, expected struct Inner with 2 elements"},
      {"array too short", R"(["a"])", "invalid length 1, expected struct Probe with 9 elements"},
      {"empty array", "[]", "invalid length 0, expected struct Probe with 9 elements"},
      {"array too long", R"(["a",1,null,null,null,"t",[],null,null,"extra","more"])",
       "invalid length 11, expected struct Probe with 9 elements"},
      {"defaulted element null in an array", R"(["a",1,null,null,null,null])",
       "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // both_refuse also requires that the text path append a position after the same message.
    EXPECT_TRUE(both_refuse(read_both<Probe>(c.text), c.message));
  }
}

TEST(ReadRecord, FillsEachKeyKindOnBothPaths) {
  struct Case {
    const char* name;
    const char* text;
    Probe expected;
  };
  // An Inner with b absent, which the array form writes as ["x"] or ["x",null].
  const Inner x{"x", std::nullopt};
  const Case cases[] = {
      {"absent optional and defaulted keys", R"({"id":"a","count":7})", minimal("a", 7)},
      {"null optionals", R"({"id":"a","count":0,"level":null,"raw":null,"inner":null})",
       minimal("a", 0)},
      {"every key", R"({"inner":{"a":"x"},"raw":"r","items":[{"a":"x","b":4}],"tag":"t",
                       "big":18446744073709551615,"width":4294967295,"level":-2147483648,
                       "count":255,"id":"a"})",
       {"a", 255, INT32_MIN, UINT32_MAX, UINT64_MAX, "t", {{"x", 4}}, boost::json::value("r"),
        x}},
      {"unknown keys skipped with their values",
       R"({"x":{"id":5,"count":[1,{"y":null}]},"id":"a","embeds":[[{}],"s",1.5],"count":1,"z":null})",
       minimal("a", 1)},
      {"escaped key and text", R"({"i\u0064":"a\n\"b\" \u00e9","count":1})", minimal("a\n\"b\" é", 1)},
      {"array form with required elements only", R"(["a",3])", minimal("a", 3)},
      {"array form, every element",
       R"(["a",3,-1,2,9,"t",[["x"]],[1],["x",null]])",
       {"a", 3, -1, 2, 9, "t", {x}, boost::json::array{1}, x}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto both = read_both<Probe>(c.text);
    ASSERT_TRUE(both_read(both));
    // both_read has already shown that the paths agree, so only the text path is compared with the
    // expected record, through their written JSON.
    EXPECT_EQ(write(*both.text), write(c.expected));
  }
}

// A raw field keeps integers, negative integers, strings, doubles, booleans, arrays and objects as
// the same kinds that boost::json::parse gives.
TEST(ReadRecord, RawValueKeepsItsJsonKind) {
  const char* texts[] = {R"(7)", R"(-7)", R"("7")", R"(1.25)", R"(true)", R"([1,"a",{"b":[]}])",
                         R"({"k":{"j":null}})"};
  for (const char* raw : texts) {
    SCOPED_TRACE(raw);
    const std::string text = std::string(R"({"id":"a","count":1,"raw":)") + raw + "}";
    const auto both = read_both<Probe>(text);
    ASSERT_TRUE(both_read(both));
    EXPECT_EQ(both.text->raw, boost::json::parse(raw));
  }
}

TEST(ReadRecord, NumbersReadExactlyAsWrittenAndPastTheRangeAreRefused) {
  // The tokenizer's own doubles were off in the last place for some texts and gave NaN or
  // infinity for these; both paths now read the text itself.
  const struct {
    std::string raw;
    std::optional<double> value;  // none: refused, "number out of range"
  } cases[] = {
      {kestrel::test_files::data_text("json/data/number_6e-29.json"), 6e-29},
      {kestrel::test_files::data_text("json/data/number_0e400.json"), 0.0},
      {"-0.0e99999", -0.0},
      {"0e999999999999999999999", std::nullopt},  // the tokenizer stops at such exponents
      {"1e-400", 0.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1" + std::string(400, '0') + ".0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const auto both = read_both<Probe>(R"({"id":"a","count":1,"raw":)" + c.raw + "}");
    // A refused number fails both paths with the same message and position. For example, 1e400,
    // -1e400 and a 401-digit integer with a fraction all overflow.
    if (!c.value) {
      ASSERT_FALSE(both.text);
      ASSERT_FALSE(both.value);
      EXPECT_TRUE(both.text.error().chain().starts_with("number out of range at line 1 column "));
      EXPECT_EQ(both.value.error().chain(), both.text.error().chain()) << "json::parse refuses it alike";
      continue;
    }
    ASSERT_TRUE(both_read(both));
    ASSERT_TRUE(both.text->raw && both.text->raw->is_double());
    const double got = both.text->raw->get_double();
    EXPECT_EQ(got, *c.value);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is checked on its own; -0.0e99999 must
    // stay negative.
    EXPECT_EQ(std::signbit(got), std::signbit(*c.value));
  }
  // Out of range anywhere is refused, in a skipped field too, so the paths never differ.
  const auto skipped = read_both<Probe>(R"({"id":"a","count":1,"unknown":[1e400]})");
  ASSERT_FALSE(skipped.text);
  ASSERT_FALSE(skipped.value);
  // The number in the unknown key fills columns 32 to 36, and the column reported is 37, just past
  // it.
  EXPECT_EQ(skipped.text.error().chain(), "number out of range at line 1 column 37");
}

TEST(ReadRecord, RepeatedKeyFailsFromTextWhileAParsedValueKeepsTheLast) {
  const auto both = read_both<Probe>("{\"id\":\"a\",\"count\":1,\n  \"id\":\"b\"}");
  ASSERT_FALSE(both.text);
  EXPECT_EQ(both.text.error().chain(), "duplicate field `id` at line 2 column 6");
  // The parsed value keeps only the last id, so from_value sees b and succeeds.
  ASSERT_TRUE(both.value);
  EXPECT_EQ(both.value->id, "b");

  // Unknown keys may repeat: they are not fields of the record.
  EXPECT_TRUE(both_read(read_both<Probe>(R"({"x":1,"x":2,"id":"a","count":1})")));
}

TEST(ReadRecord, TextErrorsTellLineAndColumn) {
  const auto r = read<Probe>("{\n  \"id\": \"a\",\n  \"count\": 256\n}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().chain(), "invalid value: integer `256`, expected u8 at line 3 column 15");
}

TEST(ReadRecord, ErrorsQuoteLongOrControlTextsEscapedAndShortened) {
  // One hundred x characters are followed by an escaped ESC. The message must quote neither the
  // raw control byte nor the whole text, and must stay under 120 characters.
  const std::string text = R"({"id":"a","count":")" + std::string(100, 'x') + "\\u001b[2J\"}";
  const auto r = read<Probe>(text);
  ASSERT_FALSE(r);
  const std::string& error = r.error().chain();
  EXPECT_EQ(error.find('\x1b'), std::string::npos);
  EXPECT_LT(error.size(), 120u);
  EXPECT_TRUE(error.starts_with("invalid type: string \"xxxx")) << error;
}

TEST(ReadList, FailsOnTheFirstElementThatDoesNotRead) {
  // The second element lacks count and is reported first, so the wrong id type in the third is
  // never reached. A list also accepts array-form elements such as ["b",2].
  EXPECT_TRUE(both_refuse(
      read_both<std::vector<Probe>>(R"([{"id":"a","count":1},{"id":"b"},{"id":3,"count":1}])"),
      "missing field `count`"));
  EXPECT_TRUE(both_refuse(read_both<std::vector<Probe>>(R"({"id":"a","count":1})"),
                          "invalid type: map, expected a sequence"));
  EXPECT_TRUE(both_refuse(read_both<std::vector<Probe>>("null"),
                          "invalid type: null, expected a sequence"));
  const auto both = read_both<std::vector<Probe>>(R"([{"id":"a","count":1},["b",2]])");
  ASSERT_TRUE(both_read(both));
  EXPECT_EQ(*both.text, (std::vector<Probe>{minimal("a", 1), minimal("b", 2)}));
}

TEST(ReadText, HostileInputFailsCleanly) {
  // 100000 nested arrays, far past the limit. The same text is also placed under an unknown key
  // and in a raw field, where skipping or keeping a value must still count depth.
  const std::string deep(100000, '[');
  const std::string deep_unknown = R"({"id":"a","count":1,"x":)" + deep;
  const std::string deep_raw = R"({"id":"a","count":1,"raw":)" + deep;
  const Refused cases[] = {
      {"deep arrays", deep.c_str(), "recursion limit exceeded"},
      {"deep arrays under an unknown key", deep_unknown.c_str(), "recursion limit exceeded"},
      {"deep arrays in a raw field", deep_raw.c_str(), "recursion limit exceeded"},
      {"invalid UTF-8 in a field", "{\"id\":\"a\xff\",\"count\":1}", "invalid UTF-8"},
      {"invalid UTF-8 in an unknown key's value", "{\"x\":\"\xc3\x28\",\"id\":\"a\",\"count\":1}",
       "invalid UTF-8"},
      {"lone leading surrogate", R"({"id":"\ud800","count":1})", "lone surrogate in hex escape"},
      {"lone trailing surrogate", R"({"id":"\udc00","count":1})", "lone surrogate in hex escape"},
      {"trailing garbage", R"({"id":"a","count":1} {})", "trailing characters"},
      {"trailing comma", R"({"id":"a","count":1,})", "syntax error"},
      {"truncated", R"({"id":"a","cou)", "EOF while parsing a value"},
      {"empty", "", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text-path read and parse must both fail with the message followed by a position.
    const std::string expected = std::string(c.message) + " at line ";
    // A bare array goes to a raw value, which would keep any depth the limit allowed.
    const Status read_status = c.text[0] == '[' ? to_status(read<boost::json::value>(c.text))
                                                : to_status(read<Probe>(c.text));
    ASSERT_FALSE(read_status);
    EXPECT_TRUE(read_status.error().chain().starts_with(expected)) << read_status.error().chain();
    const auto value = parse(c.text);
    ASSERT_FALSE(value);
    EXPECT_TRUE(value.error().chain().starts_with(expected)) << value.error().chain();
  }
}

TEST(ReadText, NestingUpToTheLimitReads) {
  std::string text = R"({"id":"a","count":1,"x":)";
  // max_depth - 1 arrays nested under an unknown key inside the top object must still read on both
  // paths.
  text += std::string(max_depth - 1, '[') + std::string(max_depth - 1, ']') + "}";
  EXPECT_TRUE(both_read(read_both<Probe>(text)));
}

TEST(ReadValue, RawValueOutlivesTheArenaItWasParsedIn) {
  Probe probe;
  {
    // The arena frees all its memory at the end of this block, before probe.raw is serialized
    // below.
    boost::json::monotonic_resource arena;
    const auto v = boost::json::parse(R"({"id":"a","count":1,"raw":{"k":["long enough text"]}})",
                                      &arena);
    auto r = from_value<Probe>(v);
    ASSERT_TRUE(r);
    probe = std::move(*r);
  }
  // The raw value is still intact here, so it must own its contents rather than point into the
  // arena.
  EXPECT_EQ(boost::json::serialize(*probe.raw), R"({"k":["long enough text"]})");
}

}  // namespace
}  // namespace kestrel::json
