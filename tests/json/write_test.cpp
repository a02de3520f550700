/*
 * Checks the writers against expected text. write_sorted writes any Boost.JSON value compactly,
 * with object keys in byte order at every level and control characters escaped; it replaces
 * invalid UTF-8 so the output parses again. format_double gives the shortest text that reads back
 * to the same double. write and read, driven by a record description, round-trip a vector of
 * structs with keys in declaration order.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "platform/json/read.hpp"
#include "platform/json/record.hpp"
#include "platform/json/write.hpp"

namespace kestrel::json {
namespace {

TEST(WriteSorted, SortsKeysByBytesAtEveryLevelAndWritesCompactly) {
  const auto v = boost::json::parse(R"({
    "op": 2, "d": {"token": "t", "properties": {"os": "linux", "browser": "x"}, "intents": 0},
    "B": [{"z": 1, "a": [true, null, -3]}], "\u00e9": 1.5, "a": "x"
  })");
  // Byte order puts uppercase "B" before lowercase "a", and the multi-byte "é" after every ASCII
  // key.
  EXPECT_EQ(write_sorted(v),
            R"({"B":[{"a":[true,null,-3],"z":1}],"a":"x","d":{"intents":0,"properties":)"
            R"({"browser":"x","os":"linux"},"token":"t"},"op":2,"é":1.5})");
}

TEST(WriteSorted, WritesNumbersAndEscapes) {
  boost::json::object o;
  o["big"] = std::numeric_limits<std::uint64_t>::max();
  o["neg"] = std::numeric_limits<std::int64_t>::min();
  o["text"] = "quote \" backslash \\ newline \n tab \t bell \x07 é";
  EXPECT_EQ(write_sorted(o),
            R"({"big":18446744073709551615,"neg":-9223372036854775808,)"
            R"("text":"quote \" backslash \\ newline \n tab \t bell \u0007 é"})");
}

TEST(WriteSorted, InvalidUtf8BecomesReplacementCharactersSoTheOutputReadsBack) {
  const std::string text = write_sorted(boost::json::value("a\xff b\xc3 \xe2\x82\xac"));
  // Each malformed sequence becomes one replacement character, while the well-formed sequence at
  // the end is kept byte for byte.
  EXPECT_EQ(text, "\"a\xef\xbf\xbd b\xef\xbf\xbd \xe2\x82\xac\"");
  EXPECT_TRUE(parse(text));
}

TEST(FormatDouble, ShortestTextThatReadsBack) {
  struct Case {
    double v;
    const char* text;
  };
  // 100.0 keeps its ".0" and -0.0 keeps its sign so both still read as doubles. NaN and infinity
  // have no JSON form and become null, which is why the read-back check below skips non-finite
  // values.
  const Case cases[] = {{1.5, "1.5"},   {100.0, "100.0"},      {0.1, "0.1"},
                        {-0.0, "-0.0"}, {1e20, "1e+20"},       {1e-7, "1e-07"},
                        {2.5e300, "2.5e+300"}, {std::nan(""), "null"},
                        {std::numeric_limits<double>::infinity(), "null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_double(c.v), c.text);
    if (std::isfinite(c.v)) {
      EXPECT_EQ(boost::json::parse(c.text).to_number<double>(), c.v);
    }
  }
}

// Covers each kind of field the record handles: plain strings, optionals written as null when
// empty, a defaulted vector and an arbitrary JSON value.
struct Entry {
  std::string label;
  std::string secret;
  std::optional<std::uint32_t> port;
  std::vector<std::string> tags;
  std::optional<boost::json::value> extra;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The order of the fields here is the key order write produces, as the expected text below shows.
constexpr auto json_record(const Entry*) {
  return record("Entry", field<&Entry::label>("label"), field<&Entry::secret>("secret"),
                field<&Entry::port>("port"), defaulted_field<&Entry::tags>("tags"),
                field<&Entry::extra>("extra"));
}

TEST(WriteRecord, KeysInDeclarationOrderAndReadsBack) {
  const std::vector<Entry> entries = {
      {"zeta", "s\"1", 443, {"b", "a"}, boost::json::value{{"y", 1}, {"x", 2}}},
      {"alpha", "", std::nullopt, {}, std::nullopt},
  };
  const std::string text = write(entries);
  // Record keys keep declaration order, yet the nested extra object is written as {"x":2,"y":1},
  // sorted, although it was built with "y" first.
  EXPECT_EQ(text,
            R"([{"label":"zeta","secret":"s\"1","port":443,"tags":["b","a"],"extra":{"x":2,"y":1}},)"
            R"({"label":"alpha","secret":"","port":null,"tags":[],"extra":null}])");
  const auto back = read<std::vector<Entry>>(text);
  ASSERT_TRUE(back) << back.error().chain();
  EXPECT_EQ(*back, entries);
}

}  // namespace
}  // namespace kestrel::json
